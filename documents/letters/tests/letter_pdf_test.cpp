// Both shipped letters rendered to PDF from a fixture, their text read back with pdftotext:
// what a patient takes home.
#include "documents/letters/letter_texts.h"
#include "documents/report_engine/report_system.h"
#include "letter_fixture.h"
#include "report_test_support.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace tolvane {
namespace {

using testing::MainClinicLetter;
using testing::PdfPageCount;
using testing::PdfText;

// The tests build a letter's parameters with the same functions that letter_texts_test.cpp checks
// word by word, then look at what reaches the page. render() leaves the path of its file in m_pdf,
// so a test can count the pages after it has read the text.
class LetterPdf : public ::testing::Test {
protected:
    // The letter's PDF text; the project file is the one the clinic's report folder holds.
    QString render(const QString& projectFile, const QString& report,
                   const ReportParameters& parameters) {
        ReportProject project(m_system);
        project.setProjectFile(ReportProjectPath(TOLVANE_REPORTS_DIR, projectFile));
        // EXPECT_ and ADD_FAILURE() are used here because the ASSERT_ macros return without a
        // value and don't compile in a function that returns a QString.
        EXPECT_TRUE(project.open()) << projectFile.toStdString();
        for (const ReportParameter& p : parameters) {
            project.setParameter(p.name, p.value);
        }
        auto filled = project.fill(report);
        // A failed fill() yields its message instead of a report. The test is marked as failed and
        // gets an empty text back, and m_pdf isn't set.
        if (const auto* message = std::get_if<QString>(&filled)) {
            ADD_FAILURE() << message->toStdString();
            return {};
        }
        m_pdf = m_dir.filePath(report + ".pdf");
        EXPECT_TRUE(WriteReportPdf(std::get<FilledReport>(filled), m_pdf, "ReportPrinter Report"));
        return PdfText(m_pdf);
    }

    // Every placeholder of the shipped report is one the letter sets.
    void expectKnownPlaceholders(const QString& projectFile, const QString& report,
                                 const ReportParameters& parameters) {
        // The check goes one way: a placeholder that no parameter sets fails, while a parameter
        // that the layout doesn't use passes. An ASSERT_ here leaves this helper, not the test
        // that called it.
        QFile file(ReportProjectPath(TOLVANE_REPORTS_DIR, projectFile));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto parsed = ParseReportProject(file.readAll());
        ASSERT_TRUE(std::holds_alternative<ReportProjectFile>(parsed));
        const ReportLayout* layout = std::get<ReportProjectFile>(parsed).find(report);
        ASSERT_NE(layout, nullptr);
        QStringList set;
        for (const ReportParameter& p : parameters) {
            set.append(p.name);
        }
        // The letters leave siteadr3 out when the site has no second address line, because the
        // third line then moves up to siteadr2. The layout may still name it, so it counts as
        // known.
        set.append("siteadr3");
        for (const QString& name : layout->body.parameterNames()) {
            EXPECT_TRUE(set.contains(name)) << report.toStdString() << ": " << name.toStdString();
        }
    }

    QTemporaryDir m_dir;
    QWidget m_window;
    // Members are built in the order they are declared, so m_window has to stay above m_system,
    // which takes its address.
    ReportSystem m_system{&m_window};
    QString m_pdf;
};

// Collapses the blanks pdftotext puts between columns.
QString Words(const QString& text) {
    // simplified() also turns line breaks into single blanks, so an expected sentence matches even
    // where the page wraps it. Expected texts must therefore be written with single blanks.
    return text.simplified();
}

// The texts are looked up one by one, so neither their order on the page nor how often they occur
// is checked. A failure prints the text as pdftotext gave it.
void ExpectWords(const QString& text, std::initializer_list<const char*> expected) {
    const QString words = Words(text);
    for (const char* each : expected) {
        EXPECT_TRUE(words.contains(QString::fromUtf8(each))) << each << "\n" << text.toStdString();
    }
}

TEST_F(LetterPdf, TheCompletedVisitLetterPrintsTheScheduleAndTheInstructions) {
    const LetterInputs in = MainClinicLetter();
    // std::get throws if OptionTexts() answers with a warning, which ends the test there. The
    // instruction brings its own line end, so the added sentence starts on a new line.
    const auto texts = std::get<LetterTexts>(OptionTexts(LetterOption::take, "2", "5", in.today));
    const QString addText = texts.instruction + "Eat your greens as usual.";
    const ReportParameters parameters = CompletedVisitParameters(in, addText, texts.closing);
    expectKnownPlaceholders(kCompletedVisitProject, kCompletedVisitReport, parameters);

    const QString text = render(kCompletedVisitProject, kCompletedVisitReport, parameters);
    ExpectWords(text, {
             "NERITH MEDICAL CENTER",
             "Nerith Anticoagulation Clinic",
             "1200 Harbor Road",
             "Building 4, Room 210",
             "Nerith, OR 97301",
             "Toll-free 1-800-555-0199",
             "FAX: (503) 555-0191",
             "January 05, 2009",
             "42 Alder Lane",
             "Nerith, OR 97301",
             "Dear Ms. Ren\u00e9e O\u2019Hara:",
             "Your last INR was 2.4 taken on Friday, January 2, 2009.",
             "Using a 5mg tablet please take 2 tablets on Monday, January 5, 2009. Then continue "
             "with the schedule below.",
             "Eat your greens as usual.",
             "Your weekly Warfarin (Coumadin) dose is (using a 5 mg tablet):",
             "Your next INR check is on Monday, January 19, 2009.",
             "or if you\u2019ve had changes in your other medications",
             "(503) 555-0190 or call Toll-free: 1-800-555-0199.",
             "Alice Novak, PharmD",
             "Anticoagulation Clinic Coordinator",
             "Prepared by Alice Novak",
         });
    const QString words = Words(text);
    // The schedule reads across, Sunday first: the tablets with their fractions and the
    // milligrams that are filed.
    EXPECT_TRUE(words.contains(
        "Sunday Monday Tuesday Wednesday Thursday Friday Saturday"))
        << text.toStdString();
    // With a 5 mg tablet the two rows must agree: 1½ tablets are 7.5 mg on Monday, and ½ tablet is
    // 2.5 mg on Saturday.
    EXPECT_TRUE(words.contains(QString::fromUtf8("Tablets 1 1\u00bd 1 1\u00bd 1 1\u00bd \u00bd")))
        << text.toStdString();
    EXPECT_TRUE(words.contains("Milligrams 5 7.5 5 7.5 5 7.5 2.5")) << text.toStdString();
    EXPECT_EQ(PdfPageCount(m_pdf), 1);
}

TEST_F(LetterPdf, ALongInstructionStillFitsOnePage) {
    LetterInputs in = MainClinicLetter();
    // Mode 3 with a time set gives a long appointment phrase, the time and the part of the day
    // together.
    in.appointmentTimeMode = "3";
    in.appointmentTime = QTime(14, 30);
    const auto texts = std::get<LetterTexts>(OptionTexts(LetterOption::hold, "4", "5", in.today));
    QString addText = texts.instruction;
    for (int i = 1; i <= 5; ++i) {
        addText += QStringLiteral("\r\nLine %1 of what the clinician added, long enough to fill "
                                  "most of the width of the letter's page.")
                       .arg(i);
    }
    const QString words = Words(render(kCompletedVisitProject, kCompletedVisitReport,
                                       CompletedVisitParameters(in, addText, texts.closing)));
    // A hold of 4 days counts today, which leaves the next 3.
    EXPECT_TRUE(words.contains("for the next 3 days. Then continue with the schedule below."));
    // The last added line is the one looked for, since text cut off at the bottom would lose it
    // first.
    EXPECT_TRUE(words.contains("Line 5 of what the clinician added"));
    EXPECT_TRUE(words.contains("Monday, January 19, 2009 at 02:30 PM in the afternoon."));
    EXPECT_TRUE(words.contains("Prepared by Alice Novak"));
    EXPECT_EQ(PdfPageCount(m_pdf), 1);
}

TEST_F(LetterPdf, TheMissedAppointmentLetterNamesBothAppointments) {
    LetterInputs in = MainClinicLetter();
    // An empty second line must not leave a gap: street and city are expected next to each other
    // below.
    in.siteAddress = {"80 Orchard Street", "", "East Nerith, OR 97306"};
    in.tollFree.clear();
    const ReportParameters parameters = MissedAppointmentParameters(
        in, QDate(2009, 1, 2),
        QString::fromUtf8("Please bring all your pill bottles.\r\nCall us if you\u2019re unwell."));
    expectKnownPlaceholders(kMissedAppointmentProject, kMissedAppointmentReport, parameters);

    const QString text = render(kMissedAppointmentProject, kMissedAppointmentReport, parameters);
    ExpectWords(text, {
             "NERITH MEDICAL CENTER",
             "80 Orchard Street East Nerith, OR 97306",
             "January 05, 2009",
             "Dear Ms. Ren\u00e9e O\u2019Hara:",
             "you missed your appointment at the anticoagulation clinic on Friday, January 2, "
             "2009.",
             "Monday, January 19, 2009.",
             "Please bring all your pill bottles.",
             "Call us if you\u2019re unwell.",
             "please call the Nerith Anticoagulation Clinic at (503) 555-0190.",
             "Alice Novak, PharmD",
         });
    // Clearing the number must take its label away too, or the letter would ask the patient to
    // call a number that isn't there.
    EXPECT_FALSE(text.contains("Toll-free")) << text.toStdString();
    EXPECT_EQ(PdfPageCount(m_pdf), 1);
}

} // namespace
} // namespace tolvane
