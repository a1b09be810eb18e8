// The Exit tab's letter groups in a real window, printing through the real report engine
// with the shipped layouts.
#include "documents/letters/letter_groups.h"
#include "documents/report_engine/output_options_dialog.h"
#include "documents/report_engine/report_system.h"
#include "letter_fixture.h"
#include "report_test_support.h"

#include "common/alert_box.h"
#include "common/filed_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tolvane {
namespace {

using testing::ChooseDestination;
using testing::PdfText;
using testing::WhenModal;

// Plays the part of the main window: it supplies the inputs, says whether the note is empty, and
// records what the groups signal. Tests change m_inputs or m_noteEmpty and then drive the real
// controls, found by their object names.
class LetterGroups : public ::testing::Test {
protected:
    void SetUp() override {
        m_inputs = testing::MainClinicLetter();
        // The folder is a prefix of the project file's name, so the closing slash belongs to it.
        m_inputs.reportFolder = QStringLiteral(TOLVANE_REPORTS_DIR) + "/";
        m_services.pdfPath = m_dir.filePath("letter.pdf");
        m_reports = std::make_unique<ReportSystem>(&m_window, ReportSystemSettings{},
                                                   m_services.services());
        // Both functions read the members at each call, so a value a test changes later is seen
        // the next time a letter is opened or printed.
        LetterServices services{[this] { return m_inputs; }, [this] { return m_noteEmpty; },
                                m_reports.get()};
        auto* layout = new QVBoxLayout(&m_window);
        // Owned by m_window as its child, so the fixture holds a plain pointer and does not delete
        // it.
        m_groups = new TLetterGroups(services, &m_window);
        layout->addWidget(m_groups);
        m_window.resize(458, 200);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        // The focus checks need an active window: without one QApplication::focusWidget() would
        // not give the expected control. A failure here ends the test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        QObject::connect(m_groups, &TLetterGroups::letterPrinted, &m_window,
                [this](const PrintedLetter& letter) { m_printed.append(letter); });
        // Writes the fractions back as the dosing boxes would, so a second letter in the same test
        // starts from "1½" instead of "1.5".
        QObject::connect(m_groups, &TLetterGroups::tabletsRewritten, &m_window,
                [this](const WeekTexts& tablets) { m_inputs.tablets = tablets; });
    }

    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value. A
    // renamed control is reported by the name that was looked for.
    template <typename T> T* find(const char* name) const {
        T* child = m_groups->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QPushButton* cvl() const { return find<QPushButton>("btnCVL"); }
    QPlainTextEdit* memCL() const { return find<QPlainTextEdit>("memCL"); }
    QCheckBox* include() const { return find<QCheckBox>("ckbCAInclInst"); }

    // Opens the completed-visit group and chooses "Meds Changed" with one option.
    void chooseOption(const char* option, const QString& box = {}) {
        ASSERT_TRUE(m_groups->btnCVClick());
        find<QRadioButton>("rbMC")->click();
        find<QCheckBox>(option)->click();
        // The box is filled after its option is clicked, since choosing an option empties the
        // boxes of the others. ckbWS has no box, so the text is ignored for it.
        if (QString(option) == "ckbHold") {
            find<QLineEdit>("edtHDays")->setText(box);
        } else if (QString(option) == "ckbTake") {
            find<QLineEdit>("edtTTabs")->setText(box);
        }
    }

    QTemporaryDir m_dir;
    QWidget m_window;
    LetterInputs m_inputs;
    // The answer to noteEditorEmpty; false stands for a progress note that already has lines.
    bool m_noteEmpty = true;
    testing::TestServices m_services;
    // Declared after m_window and m_services, which it is given, so it is destroyed before either
    // of them.
    std::unique_ptr<ReportSystem> m_reports;
    TLetterGroups* m_groups = nullptr;
    QList<PrintedLetter> m_printed;
};

// Covers the boundary and the past, January 5 itself and January 2, for each letter: four refusals
// in all.
TEST_F(LetterGroups, BothLettersNeedAFutureReturnDate) {
    for (const QDate date : {m_inputs.today, m_inputs.today.addDays(-3)}) {
        m_inputs.nextDrawDate = date;
        for (const bool missed : {false, true}) {
            AlertScript script;
            // The answer is set before the click because the warning is shown and closed inside
            // that call.
            script.answer(kIdOk);
            EXPECT_FALSE(missed ? m_groups->btnMAClick() : m_groups->btnCVClick());
            ASSERT_EQ(script.shown().size(), 1);
            EXPECT_EQ(script.shown().first().caption, "Invalid Return Date for Letter");
            EXPECT_EQ(script.shown().first().text,
                      "You must select a future Return Date to send a Letter.");
            EXPECT_EQ(script.shown().first().icon, QMessageBox::Warning);
            // A refusal must leave the buttons' state alone, so no group may have opened.
            EXPECT_FALSE(m_groups->groupOpen());
        }
    }
}

TEST_F(LetterGroups, OpeningOneGroupHidesTheOtherAndFocusesItsFirstControl) {
    QSignalSpy opened(m_groups, &TLetterGroups::groupOpened);
    QSignalSpy closed(m_groups, &TLetterGroups::groupClosed);
    ASSERT_TRUE(m_groups->btnCVClick());
    EXPECT_TRUE(m_groups->completedVisitGroup()->isVisible());
    EXPECT_FALSE(m_groups->missedAppointmentGroup()->isVisible());
    EXPECT_EQ(m_groups->completedVisitGroup()->title(), "Completed Visit Letter");
    EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("rbMC"));
    // Nothing chosen yet: neither the options nor the text, and nothing to accept.
    EXPECT_FALSE(find<QWidget>("pnlMChange")->isVisible());
    EXPECT_FALSE(memCL()->isVisible());
    EXPECT_FALSE(cvl()->isEnabled());
    EXPECT_FALSE(include()->isEnabled());

    // The completed-visit group is closed first, so the second half starts with neither group
    // open.
    find<QPushButton>("btnCA")->click();
    EXPECT_FALSE(m_groups->groupOpen());
    ASSERT_TRUE(m_groups->btnMAClick());
    EXPECT_TRUE(m_groups->missedAppointmentGroup()->isVisible());
    EXPECT_FALSE(m_groups->completedVisitGroup()->isVisible());
    // The appointment that was missed is the loaded one; the new one is the next draw.
    EXPECT_EQ(find<QDateEdit>("dtpMA")->date(), QDate(2009, 1, 2));
    EXPECT_EQ(find<QLabel>("lblNAppt")->text(), "01/19/2009");
    EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("dtpMA"));
    find<QPushButton>("btnMAClose")->click();

    // One opening and one closing for each letter; a repeated signal would raise the counts.
    ASSERT_EQ(opened.size(), 2);
    ASSERT_EQ(closed.size(), 2);
    EXPECT_EQ(closed[0][0].value<LetterKind>(), LetterKind::completedVisit);
    EXPECT_EQ(closed[1][0].value<LetterKind>(), LetterKind::missedAppointment);
}

// The options are check boxes, not radio buttons, so two things must hold: choosing one clears the
// others with their boxes, and a second click on the same one leaves none chosen.
TEST_F(LetterGroups, TheOptionsExcludeOneAnother) {
    ASSERT_TRUE(m_groups->btnCVClick());
    find<QRadioButton>("rbMC")->click();
    EXPECT_TRUE(find<QWidget>("pnlMChange")->isVisible());
    auto* hold = find<QCheckBox>("ckbHold");
    auto* take = find<QCheckBox>("ckbTake");
    auto* week = find<QCheckBox>("ckbWS");
    auto* days = find<QLineEdit>("edtHDays");
    auto* tabs = find<QLineEdit>("edtTTabs");

    hold->click();
    days->setText("3");
    EXPECT_TRUE(cvl()->isEnabled());
    EXPECT_EQ(cvl()->text(), "&OK");
    EXPECT_TRUE(include()->isEnabled());

    take->click();
    EXPECT_FALSE(hold->isChecked());
    // The 3 typed for the hold must be gone, or it could come back with a later choice.
    EXPECT_EQ(days->text(), "");
    tabs->setText("2");
    EXPECT_TRUE(cvl()->isEnabled());

    week->click();
    EXPECT_FALSE(take->isChecked());
    EXPECT_EQ(tabs->text(), "");
    EXPECT_TRUE(cvl()->isEnabled());

    // The weekly schedule is checked at this point. The first click moves the choice to the
    // tablets and the second removes it, so there is nothing left to accept.
    take->click();
    take->click();
    EXPECT_FALSE(cvl()->isEnabled());
    EXPECT_FALSE(include()->isEnabled());

    // Only one character of days, and digits only.
    days->clear();
    // Of the three keys, "a" is no digit, "1" is taken, and "2" finds the box full.
    QTest::keyClicks(days, "a12");
    EXPECT_EQ(days->text(), "1");

    // With a note already written, the instructions can no longer go into it.
    m_noteEmpty = false;
    // A written note blocks only the "Include in Note?" box; the letter itself can still be
    // accepted.
    hold->click();
    EXPECT_TRUE(cvl()->isEnabled());
    EXPECT_FALSE(include()->isEnabled());
}

// Runs each option through OK and compares the start of the memo. The expected texts use LF where
// OptionTexts writes CR LF, because toPlainText gives line breaks as LF.
TEST_F(LetterGroups, OkBuildsTheInstructionIntoTheFirstLine) {
    struct Case {
        const char* option;
        QString box;
        QString starts;
    };
    const Case cases[] = {
        {"ckbHold", "4",
         "Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on Monday, "
         "January 5, 2009 and for the next 3 days.  \n\nThen continue with the schedule "
         "below.\n"},
        {"ckbTake", "1.5",
         "Using a 5mg tablet please take 1.5 tablets on Monday, January 5, 2009.  Then continue "
         "with the schedule below.\n"},
        {"ckbWS", "", "There is a ***CHANGE*** to your weekly Warfarin (Coumadin) dosing"},
    };
    for (const Case& c : cases) {
        chooseOption(c.option, c.box);
        cvl()->click();
        EXPECT_TRUE(memCL()->isVisible()) << c.option;
        EXPECT_TRUE(find<QLabel>("lblCL")->isVisible());
        EXPECT_TRUE(memCL()->toPlainText().startsWith(c.starts))
            << c.option << ": " << memCL()->toPlainText().toStdString();
        // The same button now prints: the first press builds the text, and the next one sends the
        // letter out.
        EXPECT_EQ(cvl()->text(), "&Preview/Print");
        // Closing clears the option. Without it the next round would begin with a choice still
        // made, and clicking a checked box again would uncheck it.
        find<QPushButton>("btnCA")->click();
    }
}

TEST_F(LetterGroups, AnEmptyBoxStopsWithAWarningAndChangesNothing) {
    for (const auto& [option, caption] :
         {std::pair{"ckbHold", "Hold Interval Needed"}, {"ckbTake", "Number of Tablets Needed"}}) {
        // No box text is passed, so the days or tablets box stays empty.
        chooseOption(option);
        // A marker text: if the refused OK had touched the memo, the comparison below would show
        // it.
        memCL()->setPlainText("kept");
        AlertScript script;
        script.answer(kIdOk);
        cvl()->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown().first().caption, caption);
        EXPECT_EQ(memCL()->toPlainText(), "kept");
        // The caption has not moved on to printing, so the user can fill the box and press OK
        // again.
        EXPECT_EQ(cvl()->text(), "&OK");
        find<QPushButton>("btnCA")->click();
    }
}

TEST_F(LetterGroups, NoMedChangeAndItsClosing) {
    ASSERT_TRUE(m_groups->btnCVClick());
    find<QRadioButton>("rbNoMC")->click();
    EXPECT_FALSE(find<QWidget>("pnlMChange")->isVisible());
    // Compared whole, which also shows that this instruction ends without a line break.
    EXPECT_EQ(memCL()->toPlainText(), "Please do not make any changes in your weekly dosages.  "
                                      "Continue weekly schedule as below.");
    EXPECT_EQ(cvl()->text(), "&Preview/Print");
    EXPECT_TRUE(cvl()->isEnabled());
    EXPECT_TRUE(include()->isEnabled());

    // "X" undoes the choice and empties the text; reopened, nothing is chosen.
    find<QPushButton>("btnCA")->click();
    ASSERT_TRUE(m_groups->btnCVClick());
    EXPECT_FALSE(find<QRadioButton>("rbNoMC")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("rbMC")->isChecked());
    EXPECT_FALSE(memCL()->isVisible());
    EXPECT_EQ(memCL()->toPlainText(), "");
    EXPECT_EQ(cvl()->text(), "&OK");
    EXPECT_TRUE(cvl()->isEnabled());
    // OK with nothing chosen builds nothing.
    cvl()->click();
    EXPECT_FALSE(memCL()->isVisible());

    // "X" after "Meds Changed" keeps the choice but clears its options.
    find<QRadioButton>("rbMC")->click();
    find<QCheckBox>("ckbHold")->click();
    find<QLineEdit>("edtHDays")->setText("2");
    // Builds the hold text first, so that closing has a memo, a changed caption and a filled box
    // to reset.
    cvl()->click();
    find<QPushButton>("btnCA")->click();
    ASSERT_TRUE(m_groups->btnCVClick());
    EXPECT_TRUE(find<QRadioButton>("rbMC")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("ckbHold")->isChecked());
    EXPECT_EQ(find<QLineEdit>("edtHDays")->text(), "");
    EXPECT_FALSE(memCL()->isVisible());
    EXPECT_EQ(cvl()->text(), "&OK");
}

TEST_F(LetterGroups, PrintingTheCompletedVisitLetterKeepsItsTextForTheNote) {
    chooseOption("ckbHold", "2");
    cvl()->click();
    // The hold text ends in a line break, so typing at the very end puts the added words on the
    // second line.
    QTest::keyClick(memCL(), Qt::Key_End, Qt::ControlModifier);
    memCL()->insertPlainText(QString::fromUtf8("Caf\u00e9 is fine."));
    QSignalSpy closed(m_groups, &TLetterGroups::groupClosed);

    // The destination is arranged before the click because the output dialog runs inside it.
    ChooseDestination(ReportDestination::pdfFile);
    cvl()->click();

    ASSERT_EQ(m_printed.size(), 1);
    EXPECT_EQ(m_printed[0].kind, LetterKind::completedVisit);
    // Two days give "and the next day". The line breaks are CR LF here, although the memo itself
    // gives LF, because the note and the filing take the text in that form.
    const QString expected =
        "Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on Monday, "
        "January 5, 2009 and the next day.  Then continue with the schedule below.\r\n" +
        QString::fromUtf8("Caf\u00e9 is fine.");
    EXPECT_EQ(m_printed[0].instructionText, expected);
    // The dosing boxes take the fractions the letter printed.
    EXPECT_EQ(m_inputs.tablets[1], QString::fromUtf8("1\u00bd"));
    EXPECT_EQ(m_inputs.tablets[6], QString::fromUtf8("\u00bd"));
    // The milligrams stay decimal: only the tablet texts are rewritten.
    EXPECT_EQ(m_inputs.milligrams[6], "2.5");
    EXPECT_FALSE(m_groups->groupOpen());
    EXPECT_EQ(closed.size(), 1);

    // Collapsing the white space lets a phrase be found wherever the layout wraps it.
    const QString words = PdfText(m_services.pdfPath).simplified();
    EXPECT_TRUE(words.contains(QString::fromUtf8("Caf\u00e9 is fine."))) << words.toStdString();
    EXPECT_TRUE(words.contains(QString::fromUtf8("Tablets 1 1\u00bd 1 1\u00bd 1 1\u00bd \u00bd")));
    EXPECT_TRUE(words.contains("Please contact us if you have any questions"));

    // Printed again: the text replaces the one kept.
    ASSERT_TRUE(m_groups->btnCVClick());
    // One press prints this time: after printing, unlike after "X", the button still stands at its
    // printing stage. The tablets now hold fractions, and they pass through the conversion
    // unchanged.
    memCL()->setPlainText("Second letter.");
    ChooseDestination(ReportDestination::pdfFile);
    cvl()->click();
    ASSERT_EQ(m_printed.size(), 2);
    EXPECT_EQ(m_printed[1].instructionText, "Second letter.");
}

TEST_F(LetterGroups, ALetterNotProducedKeepsNoText) {
    chooseOption("ckbWS");
    cvl()->click();
    // Must be set up before the click, which does not return until the dialog is closed.
    WhenModal<TOutputOptionsDialog>([](TOutputOptionsDialog& dialog) { dialog.reject(); });
    cvl()->click();
    EXPECT_TRUE(m_printed.isEmpty());
    // Giving up at the dialog still closes the group; only letterPrinted is withheld, so nothing
    // reaches the note or the filing.
    EXPECT_FALSE(m_groups->groupOpen());

    // No report folder with the layouts: the engine names the file, nothing is kept.
    m_inputs.reportFolder = m_dir.filePath("nowhere") + "/";
    ASSERT_TRUE(m_groups->btnCVClick());
    AlertScript script;
    script.answer(kIdOk);
    cvl()->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown().first().caption, kReportErrorCaption);
    // The message must name both the project file and the report, so that the user can tell which
    // layout was not found.
    EXPECT_TRUE(script.shown().first().text.contains("CVisit.rav"));
    EXPECT_TRUE(script.shown().first().text.contains("\"VComp\""));
    EXPECT_TRUE(m_printed.isEmpty());
}

TEST_F(LetterGroups, ATextTheFilingCannotHoldIsRefusedBeforePrinting) {
    chooseOption("ckbWS");
    cvl()->click();
    // The arrow lies outside the code page of the filing, whereas the é in the printing test lies
    // within it.
    memCL()->insertPlainText(QString::fromUtf8(" Dose \u2192 lower."));
    AlertScript script;
    script.answer(kIdOk);
    cvl()->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown().first().caption, kFiledTextCaption);
    EXPECT_TRUE(script.shown().first().text.contains("\"Edit/Add Text\""));
    // The group stays open with its text, so the character can be replaced and the letter printed
    // again.
    EXPECT_TRUE(m_groups->groupOpen());
    EXPECT_TRUE(m_printed.isEmpty());
    // No PDF file was asked for, which shows that the refusal came before any output began.
    EXPECT_EQ(m_services.pdfAsked, 0);
}

TEST_F(LetterGroups, AScheduleWithABlankDayIsRefusedBeforePrinting) {
    // Index 2 is Tuesday, as the week starts on Sunday. One blank milligram text is enough, even
    // with the tablets filled in.
    m_inputs.milligrams[2].clear();
    chooseOption("ckbWS");
    cvl()->click();
    AlertScript script;
    script.answer(kIdOk);
    // OK accepted the option above without looking at the schedule; the check belongs to this
    // second press, the one that prints.
    cvl()->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown().first().caption, "Weekly Dosing Incomplete");
    EXPECT_TRUE(m_groups->groupOpen());
    EXPECT_TRUE(m_printed.isEmpty());
    EXPECT_EQ(m_services.pdfAsked, 0);
}

// Recording the missed visit and keeping the letter text are separate results, and the second half
// of the test pulls them apart.
TEST_F(LetterGroups, TheMissedAppointmentLetterMarksTheVisitMissed) {
    QSignalSpy missed(m_groups, &TLetterGroups::missedAppointmentRecorded);
    ASSERT_TRUE(m_groups->btnMAClick());
    auto* memo = find<QPlainTextEdit>("memMA");
    memo->setPlainText("Please call us to confirm.\nBring your pill bottles.");
    ChooseDestination(ReportDestination::pdfFile);
    find<QPushButton>("btnMAPreview")->click();

    EXPECT_EQ(missed.size(), 1);
    ASSERT_EQ(m_printed.size(), 1);
    EXPECT_EQ(m_printed[0].kind, LetterKind::missedAppointment);
    // The LF set into the memo comes out as CR LF, as for the other letter.
    EXPECT_EQ(m_printed[0].instructionText,
              "Please call us to confirm.\r\nBring your pill bottles.");
    EXPECT_FALSE(m_groups->groupOpen());
    const QString words = PdfText(m_services.pdfPath).simplified();
    EXPECT_TRUE(words.contains("on Friday, January 2, 2009.")) << words.toStdString();
    EXPECT_TRUE(words.contains("Bring your pill bottles."));

    // Given up at "Output Options": still a missed appointment, but no letter text.
    ASSERT_TRUE(m_groups->btnMAClick());
    WhenModal<TOutputOptionsDialog>([](TOutputOptionsDialog& dialog) { dialog.reject(); });
    find<QPushButton>("btnMAPreview")->click();
    // The visit is recorded again although no letter came out, while the list of printed letters
    // stays at one.
    EXPECT_EQ(missed.size(), 2);
    EXPECT_EQ(m_printed.size(), 1);
}

TEST_F(LetterGroups, MoreThanFiveInstructionLinesWarnsAndStillBreaksTheLine) {
    ASSERT_TRUE(m_groups->btnMAClick());
    auto* memo = find<QPlainTextEdit>("memMA");
    memo->setFocus();
    memo->setPlainText("1\n2\n3\n4\n5");
    // setPlainText leaves the cursor at the start, and the line break has to go in at the end.
    memo->moveCursor(QTextCursor::End);
    // With five lines the key passes without a warning, although it opens an empty sixth line. No
    // answer is prepared for an alert here.
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->toPlainText(), "1\n2\n3\n4\n5\n");
    QTest::keyClicks(memo, "6");
    AlertScript script;
    script.answer(kIdOk);
    QTest::keyClick(memo, Qt::Key_Return);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown().first().caption, "Line Limit Exceded");
    EXPECT_EQ(script.shown().first().text,
              "Space on letter will not accept more than 5 lines of text.");
    // The warning informs but does not block: the break after the 6 is still made.
    EXPECT_EQ(memo->toPlainText(), "1\n2\n3\n4\n5\n6\n");
}

// Leaves the memo three times: empty, filled while a note exists, and filled with the note empty.
// Only the last may enable the box.
TEST_F(LetterGroups, LeavingTheInstructionsOffersThemForTheNote) {
    ASSERT_TRUE(m_groups->btnMAClick());
    auto* memo = find<QPlainTextEdit>("memMA");
    auto* include = find<QCheckBox>("ckbMAInclInst");
    memo->setFocus();
    // The focus is moved with the Tab reason to imitate leaving the memo by keyboard.
    find<QPushButton>("btnMAPreview")->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(include->isEnabled());

    m_noteEmpty = false;
    memo->setFocus();
    memo->setPlainText("Call us.");
    find<QPushButton>("btnMAPreview")->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(include->isEnabled());

    m_noteEmpty = true;
    // The memo is entered and left again because the offer is decided on leaving; changing
    // m_noteEmpty alone has no effect on the box.
    memo->setFocus();
    find<QPushButton>("btnMAPreview")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(include->isEnabled());
    // The focus lands on the newly enabled box and not on the button it was sent to, so the user
    // meets the offer before printing.
    EXPECT_EQ(QApplication::focusWidget(), include);
    include->click();
    EXPECT_TRUE(m_groups->instructionsInNote());
}

} // namespace
} // namespace tolvane
