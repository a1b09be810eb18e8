// The patient letters from the Exit tab of the real main window, on demo patients, printed
// through the report engine with the layouts of the clinic's report folder.
#include "common/alert_box.h"
#include "documents/letters/letter_groups.h"
#include "documents/letters/letter_texts.h"
#include "documents/report_engine/output_options_dialog.h"
#include "flowsheet/exit/exit_tab.h"
#include "record_window.h"
#include "report_test_support.h"

#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// Clicks the letter buttons of the Exit tab in a real RecordWindow and checks what they leave
// behind: focus, shown panels, the visit's letter fields and the words of the printed PDF. The
// first test needs no window and compares a VisitLetter with plain dosings. The others share a
// fixture: open() brings up the patient's window, and the answers to the dialogs are set up before
// the click that prints, since the dialogs run inside that click. The box names below follow the
// day index of the dosing arrays, Sunday first.
const char* const kTabletBoxes[kDaysOfWeek] = {"edtCTSun", "edtCTMon", "edtCTTue", "edtCTWed",
                                               "edtCTThu", "edtCTFri", "edtCTSat"};

TEST(VisitLetter, TheScheduleChangedSinceTheLetterPrinted) {
    DailyDosing dosing;
    dosing.milligrams = {"5", "5", "5", "5", "5", "5", "2.5"};
    dosing.pillStrengthText = "5";
    VisitLetter letter;
    EXPECT_FALSE(letter.scheduleChangedSince(dosing)) << "no letter, nothing to reprint";
    // The letter remembers the milligrams and the pill strength and nothing else of the dosing, so
    // these two decide whether it is out of date.
    letter.schedule = LetterSchedule{dosing.milligrams, "5"};
    EXPECT_FALSE(letter.scheduleChangedSince(dosing));
    // Each case starts from a fresh copy, so that one field alone differs. Here it is Saturday,
    // index 6, going from 2.5 to 5 mg.
    DailyDosing changed = dosing;
    changed.milligrams[6] = "5";
    EXPECT_TRUE(letter.scheduleChangedSince(changed));
    changed = dosing;
    // With the same milligrams another strength still makes the printed tablets wrong: 5 mg is one
    // tablet of 5 but two of 2.5.
    changed.pillStrengthText = "2.5";
    EXPECT_TRUE(letter.scheduleChangedSince(changed));
    changed = dosing;
    // These are the old milligrams divided by the strength of 5, so 5 gives 1 and 2.5 gives 0.5.
    // Filling them in must not ask for a new letter.
    changed.tablets = {"1", "1", "1", "1", "1", "1", "0.5"};
    EXPECT_FALSE(letter.scheduleChangedSince(changed)) << "the tablets follow the milligrams";
}

class LettersSite : public ::testing::Test {
protected:
    // The patient's window on the Exit tab, shown and active.
    std::unique_ptr<RecordWindow> open(const QString& patient) {
        auto w = std::make_unique<RecordWindow>(site, patient);
        // EXPECT and not ASSERT, because an ASSERT can only stand in a function that returns void.
        // A failed load is noted and the caller still gets its window.
        EXPECT_EQ(w->ended, RecordWindow::Ended::no);
        w->find<QTabWidget>("pcMain")->setCurrentWidget(w->find<QWidget>("tsExit"));
        w->window->show();
        // The focus checks of the tests need an active window, and activation may arrive late,
        // hence the wait after the request.
        QApplication::setActiveWindow(w->window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(w->window.get()));
        return w;
    }

    // Answers the save dialog of the PDF destination with path.
    static void SaveAs(const QString& path) {
        WhenModal<QFileDialog>([path](QFileDialog& dialog) {
            dialog.selectFile(path);
            // QFileDialog keeps accept() protected, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(&dialog, "accept");
        });
    }

    // Every text is in the PDF file's words.
    static void ExpectInPdf(const QString& pdf, const QStringList& expected) {
        // Line breaks and runs of spaces become single spaces, so an expected sentence is found
        // even where the letter wraps it. Expected texts must therefore be single-spaced
        // themselves.
        const QString words = PdfText(pdf).simplified();
        for (const QString& each : expected) {
            EXPECT_TRUE(words.contains(each)) << each.toStdString() << "\n"
                                              << words.toStdString();
        }
    }

    DemoSite site;
    // Holds the printed PDFs and is removed with them when the test's fixture goes.
    QTemporaryDir dir;
};

TEST_F(LettersSite, ALetterWaitsForAFutureReturnDate) {
    auto w = open("101");
    // Today is the edge case: a return date has to lie after it, so both letters are refused.
    w->find<QDateEdit>("dtpNextApp")->setDate(kDemoToday);
    for (const char* button : {"btnCV", "btnMA"}) {
        // A new script for each button, so that the count of one box below belongs to this click
        // alone.
        AlertScript script;
        script.answer(kIdOk);
        w->find<QPushButton>(button)->click();
        ASSERT_EQ(script.shown().size(), 1) << button;
        EXPECT_EQ(script.shown().first().caption, "Invalid Return Date for Letter");
        // The focus goes to the field the user has to correct, and the letter's own controls stay
        // closed.
        EXPECT_EQ(w->window->focusWidget(), w->find<QWidget>("dtpNextApp")) << button;
        EXPECT_TRUE(w->find<QWidget>("pnlLettNote")->isVisible());
        EXPECT_FALSE(w->find<QWidget>("gbxCA")->isVisible());
    }
}

TEST_F(LettersSite, TheCompletedVisitLetterOpensInTheDialogAreaInPlaceOfTheButtons) {
    auto w = open("101");
    w->find<QDateEdit>("dtpNextApp")->setDate(kDemoToday.addDays(14));
    QTest::mouseClick(w->find<QPushButton>("btnCV"), Qt::LeftButton);
    auto* group = w->find<QGroupBox>("gbxCA");
    ASSERT_TRUE(group->isVisible());
    EXPECT_TRUE(w->window->ExitTab().dialogArea()->isAncestorOf(group));
    EXPECT_FALSE(w->find<QWidget>("pnlLettNote")->isVisible());
    // The keyboard user lands on the first choice of the letter without leaving the dialog area.
    EXPECT_EQ(QApplication::focusWidget(), w->find<QWidget>("rbMC"));

    w->find<QRadioButton>("rbNoMC")->click();
    w->find<QPushButton>("btnCA")->click();
    EXPECT_FALSE(group->isVisible());
    EXPECT_TRUE(w->find<QWidget>("pnlLettNote")->isVisible());
    EXPECT_EQ(w->window->focusWidget(), w->find<QWidget>("btnCV"));
    // A choice was already made when the letter was given up. It must leave no text, or the visit
    // would look as if a letter had been printed.
    EXPECT_FALSE(w->window->CurrentVisit().letter.instructionText.has_value());
}

TEST_F(LettersSite, TheCompletedVisitLetterPrintsTheVisitsScheduleAndKeepsItsText) {
    auto w = open("101");
    // A copy taken before printing, against which the visit is compared afterwards to show that
    // the letter changed none of its numbers.
    const DailyDosing dosing = w->window->CurrentVisit().newEntry.dosing;
    // Fourteen days from the demo day is the Tuesday, March 24, 2026 that the PDF must name as the
    // next check.
    w->find<QDateEdit>("dtpNextApp")->setDate(kDemoToday.addDays(14));
    w->find<QPushButton>("btnCV")->click();
    w->find<QRadioButton>("rbNoMC")->click();
    const QString pdf = dir.filePath("andersen.pdf");
    // Both answers have to be waiting before btnCVL is clicked: first the destination, then the
    // file name that the PDF destination asks for.
    ChooseDestination(ReportDestination::pdfFile);
    SaveAs(pdf);
    w->find<QPushButton>("btnCVL")->click();

    // A reference, since the checks at the end look at the same visit again after its dosing was
    // edited.
    const Visit& visit = w->window->CurrentVisit();
    ASSERT_TRUE(visit.letter.instructionText.has_value());
    // The stored text is compared exactly, with its double space, which the simplified words of
    // the PDF could not show.
    EXPECT_EQ(*visit.letter.instructionText,
              "Please do not make any changes in your weekly dosages.  Continue weekly schedule "
              "as below.");
    // Code 3 is what the missed appointment letter gives a visit; this letter must not set it.
    EXPECT_NE(visit.visitCode, 3);
    EXPECT_EQ(w->window->focusWidget(), w->find<QWidget>("btnCV"));

    // The schedule is the visit's: its milligrams as they are filed, its tablets with their
    // fractions, which the dosing boxes show too while the visit's dosing keeps its numbers.
    QString tablets = "Tablets";
    QString milligrams = "Milligrams";
    bool anyFraction = false;
    for (int day = 0; day < kDaysOfWeek; ++day) {
        const QString printed = TabletFractionText(dosing.tablets[static_cast<size_t>(day)]);
        // A whole number prints as it is, so a difference means a fraction was printed. Without at
        // least one, the test would pass without ever trying the conversion.
        anyFraction = anyFraction || printed != dosing.tablets[static_cast<size_t>(day)];
        tablets += " " + printed;
        milligrams += " " + dosing.milligrams[static_cast<size_t>(day)];
        EXPECT_EQ(w->find<QLineEdit>(kTabletBoxes[day])->text(), printed);
    }
    EXPECT_TRUE(anyFraction) << "the demo patient's dosing has half tablets";
    EXPECT_EQ(visit.newEntry.dosing.tablets, dosing.tablets);
    EXPECT_EQ(visit.newEntry.dosing.milligrams, dosing.milligrams);
    EXPECT_FALSE(visit.letter.scheduleChangedSince(visit.newEntry.dosing));
    ExpectInPdf(pdf, {"Dear " + w->record.salutationName + ":", "418 Cedar Lane",
                      "Your last INR was " + w->header->lastInrText(), tablets, milligrams,
                      "(using a " + dosing.pillStrengthText + " mg tablet):",
                      "Your next INR check is on Tuesday, March 24, 2026.",
                      "Prepared by " + w->patient.userFullName});

    // Opening the dosing and closing it again is no change (and the fractions read back as
    // numbers); a new Sunday dose makes the letter's schedule an old one.
    auto* change = w->find<QPushButton>("btnDD");
    change->click();
    // While the dosing is open the box shows the plain number again, for example 0.5, and not the
    // printed fraction.
    EXPECT_EQ(w->find<QLineEdit>(kTabletBoxes[0])->text(), dosing.tablets[0]);
    change->click();
    EXPECT_EQ(change->text(), "Change &daily dosing");
    EXPECT_FALSE(visit.letter.scheduleChangedSince(visit.newEntry.dosing));
    change->click();
    auto* sunday = w->find<QLineEdit>("edtCMSun");
    // The typed dose has to replace the old one; without the selection the digits would be added
    // to it.
    sunday->selectAll();
    QTest::keyClicks(sunday, "10");
    change->click();
    EXPECT_TRUE(visit.letter.scheduleChangedSince(visit.newEntry.dosing));
}

TEST_F(LettersSite, TheMissedAppointmentLetterPrintsForThePatientAndMarksTheVisit) {
    auto w = open("101");
    ASSERT_TRUE(w->record.header.nextAppointment.has_value());
    // Kept before the return date is changed, because the letter names the appointment that was
    // missed and not the new one.
    const QDate missed = w->record.header.nextAppointment->date;
    // Seven days from the demo day is the Tuesday, March 17, 2026 expected in the PDF.
    w->find<QDateEdit>("dtpNextApp")->setDate(kDemoToday.addDays(7));
    w->find<QPushButton>("btnMA")->click();
    ASSERT_TRUE(w->find<QWidget>("gbxMA")->isVisible());
    EXPECT_TRUE(w->window->ExitTab().dialogArea()->isAncestorOf(w->find<QWidget>("gbxMA")));
    EXPECT_FALSE(w->find<QWidget>("pnlLettNote")->isVisible());
    EXPECT_EQ(w->find<QDateEdit>("dtpMA")->date(), missed);
    w->find<QPlainTextEdit>("memMA")->setPlainText("Please call us to confirm.\nBring your pills.");

    // Given up at "Output Options": a missed appointment still, but no letter text.
    WhenModal<TOutputOptionsDialog>([](TOutputOptionsDialog& dialog) { dialog.reject(); });
    w->find<QPushButton>("btnMAPreview")->click();
    // The visit counts as missed before any output is chosen, so giving up the printing does not
    // take the code back.
    EXPECT_EQ(w->window->CurrentVisit().visitCode, 3);
    EXPECT_FALSE(w->window->CurrentVisit().letter.instructionText.has_value());
    EXPECT_EQ(w->window->focusWidget(), w->find<QWidget>("btnMA"));
    EXPECT_TRUE(w->find<QWidget>("pnlLettNote")->isVisible());

    // The first attempt closed the group, so it is opened again. The text is not typed a second
    // time: the one entered above has to be still there.
    w->find<QPushButton>("btnMA")->click();
    const QString pdf = dir.filePath("andersen.pdf");
    ChooseDestination(ReportDestination::pdfFile);
    SaveAs(pdf);
    w->find<QPushButton>("btnMAPreview")->click();
    const Visit& visit = w->window->CurrentVisit();
    ASSERT_TRUE(visit.letter.instructionText.has_value());
    // The editor's single line feed is stored as a carriage return and line feed.
    EXPECT_EQ(*visit.letter.instructionText, "Please call us to confirm.\r\nBring your pills.");

    // The patient's and the clinic's values as the server holds them.
    ExpectInPdf(pdf, {"NERITH MEDICAL CENTER", "1200 Harbor Road",
                      "Dear " + w->record.salutationName + ":", "418 Cedar Lane",
                      "Nerith, OR 97301",
                      "missed your appointment at the anticoagulation clinic on " +
                          QLocale(QLocale::English).toString(missed, "dddd, MMMM d, yyyy") + ".",
                      "Tuesday, March 17, 2026.", "Bring your pills.", "Alice Novak, PharmD"});
}

} // namespace
