// The report engine's operations and windows, on real dialogs, with PDF files read back by
// pdftotext.
#include "documents/report_engine/output_options_dialog.h"
#include "documents/report_engine/report_preview_dialog.h"
#include "report_test_support.h"

#include "common/alert_box.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace tolvane {
namespace {

using testing::ChooseDestination;
using testing::PdfPageCount;
using testing::PdfText;
using testing::WhenModal;

// TollFree appears only inside its own section, so the line "Toll-free" shows in the output only
// when that parameter is set.
const char* const kProject = R"(<?xml version="1.0" encoding="UTF-8"?>
<reportProject>
  <report name="Greeting" title="Greeting Letter">
    <body><![CDATA[<p>Dear {{X}}:</p><p>Take {{SUNT}} tablets.</p>
{{#TollFree}}<p>Toll-free: {{TollFree}}</p>{{/TollFree}}]]></body>
  </report>
</reportProject>
)";

// Gives each test a fresh folder, a valid project file and a project bound to a system with
// scripted services. The order of the members matters: the project refers to the system, and the
// system's services refer to m_services and write into m_dir, so the users are declared last and
// destroyed first.
class ReportOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath("Letters.rav");
        write(m_file, kProject);
        m_services.pdfPath = m_dir.filePath("out.pdf");
        // No printer names are put into m_services, so tests on this system run as on a
        // workstation without a printer.
        m_system = std::make_unique<ReportSystem>(&m_window, ReportSystemSettings{},
                                                  m_services.services());
        m_project = std::make_unique<ReportProject>(*m_system);
    }

    // The bytes reach the disk when the QFile goes out of scope and closes. A failed ASSERT_TRUE
    // leaves this helper only, not its caller.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Opens the project with the greeting's parameters set.
    void prepare(const QString& file) {
        // Parameters outlive close and open, so tests that call this in a loop need the list
        // emptied first.
        m_project->clearParameters();
        m_project->setProjectFile(file);
        // The result is not checked here: with a bad file, execute is expected to give the reason.
        m_project->open();
        // The accent, the curly apostrophe and the angle brackets check encoding and escaping
        // together.
        m_project->setParameter("X", QString::fromUtf8("Ms. Ren\u00e9e O\u2019Hara <Jr.>"));
        m_project->setParameter("SUNT", QString::fromUtf8("1\u00bd"));
    }

    QTemporaryDir m_dir;
    QString m_file;
    QWidget m_window;
    testing::TestServices m_services;
    std::unique_ptr<ReportSystem> m_system;
    std::unique_ptr<ReportProject> m_project;
};

TEST_F(ReportOutput, APdfFileHoldsTheFilledTextsOnOnePage) {
    prepare(m_file);
    // Has to be set up before execute, which does not return until the modal Output Options dialog
    // is answered.
    ChooseDestination(ReportDestination::pdfFile);
    EXPECT_EQ(m_project->execute("Greeting"), ReportOutcome::produced);
    m_project->close();

    EXPECT_EQ(m_services.pdfAsked, 1);
    const QString text = PdfText(m_services.pdfPath);
    // "<Jr.>" can be read back only if it was escaped; as markup it would be taken for a tag.
    EXPECT_TRUE(text.contains(QString::fromUtf8("Dear Ms. Ren\u00e9e O\u2019Hara <Jr.>:")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Take 1\u00bd tablets."))) << text.toStdString();
    // TollFree was never set, so its whole section is left out, label included.
    EXPECT_FALSE(text.contains("Toll-free")) << text.toStdString();
    EXPECT_EQ(PdfPageCount(m_services.pdfPath), 1);
    // The PDF's title comes from the system's printJobTitle setting, not from the report's own
    // title "Greeting Letter".
    EXPECT_EQ(testing::PdfTitle(m_services.pdfPath), "ReportPrinter Report");
}

TEST_F(ReportOutput, ParametersStayUntilCleared) {
    prepare(m_file);
    m_project->setParameter("TollFree", "1-800-555-0199");
    // Closing and opening again without setting anything shows that the values belong to the
    // project object, not to the opened file.
    m_project->close();
    m_project->setProjectFile(m_file);
    m_project->open();
    ChooseDestination(ReportDestination::pdfFile);
    ASSERT_EQ(m_project->execute("Greeting"), ReportOutcome::produced);
    EXPECT_TRUE(PdfText(m_services.pdfPath).contains("Toll-free: 1-800-555-0199"));

    // The project stays open here, so only the parameters change between the two runs, and the
    // second PDF goes to the same path.
    m_project->clearParameters();
    m_project->setParameter("X", "Mr. Li");
    ChooseDestination(ReportDestination::pdfFile);
    ASSERT_EQ(m_project->execute("Greeting"), ReportOutcome::produced);
    const QString text = PdfText(m_services.pdfPath);
    EXPECT_FALSE(text.contains("Toll-free")) << text.toStdString();
    // With SUNT unset, the body has two blanks between "Take" and "tablets"; HTML layout joins
    // them into one.
    EXPECT_TRUE(text.contains("Take tablets.")) << text.toStdString();
}

TEST_F(ReportOutput, AMissingOrBrokenFileOrAnUnknownReportIsNamedAndNothingPrints) {
    const QString broken = m_dir.filePath("Broken.rav");
    write(broken, "<reportProject>\n<report name=\"Greeting\"><body>{{X</body></report>"
                  "</reportProject>");
    const QString notXml = m_dir.filePath("Garbled.rav");
    write(notXml, "\x01\x02 binary junk");
    const QString folder = m_dir.filePath("reports");
    QDir().mkpath(folder);
    struct Case {
        QString file;
        QString report;
        QStringList says;
    };
    const Case cases[] = {
        {m_dir.filePath("Missing.rav"), "Greeting", {"was not found", "Missing.rav"}},
        {folder, "Greeting", {"was not found"}},
        {broken, "Greeting", {"is damaged", "Broken.rav", "line 2", "\"{{\" is not closed"}},
        {notXml, "Greeting", {"is damaged", "Garbled.rav"}},
        {m_file, "rptNoShow", {"holds no report named \"rptNoShow\"", "\"Greeting\""}},
    };
    for (const Case& c : cases) {
        // A new script for each case, so the count of one box below covers that case alone.
        AlertScript script;
        script.answer(kIdOk);
        prepare(c.file);
        // No destination is chosen beforehand, so execute has to fail before the modal Output
        // Options dialog opens.
        EXPECT_EQ(m_project->execute(c.report), ReportOutcome::failed) << c.file.toStdString();
        ASSERT_EQ(script.shown().size(), 1) << c.file.toStdString();
        const AlertShown& box = script.shown().first();
        EXPECT_EQ(box.caption, kReportErrorCaption);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(c.file))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("The report \"" + c.report + "\" was not printed"))
            << box.text.toStdString();
        for (const QString& part : c.says) {
            EXPECT_TRUE(box.text.contains(part)) << box.text.toStdString();
        }
    }
    EXPECT_EQ(m_services.pdfAsked, 0);
}

TEST_F(ReportOutput, OutputOptionsStartAtThePrinterWhenOneIsInstalled) {
    QPrinter printer;
    {
        TOutputOptionsDialog dialog(*m_system, "Greeting Letter", printer, &m_window);
        EXPECT_EQ(dialog.windowTitle(), "Output Options");
        // The settings ask for the printer by default, but with none installed the dialog falls
        // back to the preview and disables the setup button.
        EXPECT_EQ(dialog.destination(), ReportDestination::preview);
        EXPECT_FALSE(dialog.findChild<QPushButton*>("btnPrinterSetup")->isEnabled());
    }
    // Declared before the system, because the services handed over read this object whenever they
    // are called.
    testing::TestServices withPrinter;
    withPrinter.printers = {"Clinic LaserJet"};
    ReportSystem system(&m_window, {}, withPrinter.services());
    TOutputOptionsDialog dialog(system, "Greeting Letter", printer, &m_window);
    EXPECT_EQ(dialog.destination(), ReportDestination::printer);
    EXPECT_TRUE(dialog.findChild<QPushButton*>("btnPrinterSetup")->isEnabled());
}

TEST_F(ReportOutput, WithoutAPrinterPrintingSaysSoAndOffersAPdfFile) {
    for (const int answer : {kIdYes, kIdNo}) {
        // The first round, answered Yes, writes this file; if it stayed, the check after No would
        // find it.
        QFile::remove(m_services.pdfPath);
        AlertScript script;
        script.answer(answer);
        prepare(m_file);
        ChooseDestination(ReportDestination::printer);
        const ReportOutcome outcome = m_project->execute("Greeting");
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown().first().caption, kNoPrinterCaption);
        EXPECT_TRUE(script.shown().first().text.contains("No printer is installed"));
        if (answer == kIdYes) {
            EXPECT_EQ(outcome, ReportOutcome::produced);
            EXPECT_TRUE(PdfText(m_services.pdfPath).contains("Take"));
        } else {
            // Declining the offer counts as the user giving up, not as a failure.
            EXPECT_EQ(outcome, ReportOutcome::cancelled);
            EXPECT_FALSE(QFile::exists(m_services.pdfPath));
        }
    }
}

TEST_F(ReportOutput, ThePreviewIsModalAndPrintsOrSavesFromItself) {
    prepare(m_file);
    ChooseDestination(ReportDestination::preview);
    // Set inside the handler, since a preview that never opened would leave the checks in it unrun
    // and unnoticed.
    bool previewed = false;
    AlertScript script;
    script.answer(kIdNo);
    // The handler runs while execute is waiting, so it has to close the preview itself at the end
    // for execute to return.
    WhenModal<TReportPreviewDialog>([&](TReportPreviewDialog& preview) {
        previewed = true;
        EXPECT_TRUE(preview.windowTitle().startsWith("Report Preview"));
        EXPECT_TRUE(preview.isModal());
        EXPECT_EQ(preview.pageCount(), 1);
        // No printer: the offer of a PDF file, declined; then saved on purpose.
        preview.findChild<QPushButton*>("btnPrint")->click();
        preview.findChild<QPushButton*>("btnSavePdf")->click();
        preview.findChild<QPushButton*>("btnClose")->click();
    });
    // Declining the PDF offer in the preview does not turn the result into cancelled: the report
    // was shown.
    EXPECT_EQ(m_project->execute("Greeting"), ReportOutcome::produced);
    EXPECT_TRUE(previewed);
    EXPECT_EQ(script.shown().size(), 1);
    // One request, from the save button: answering No to the offer must not open the file choice.
    EXPECT_EQ(m_services.pdfAsked, 1);
    EXPECT_TRUE(PdfText(m_services.pdfPath).contains("Take"));
}

TEST_F(ReportOutput, GivingUpOrAFileThatCannotBeWrittenPrintsNothing) {
    prepare(m_file);
    WhenModal<TOutputOptionsDialog>([](TOutputOptionsDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(m_project->execute("Greeting"), ReportOutcome::cancelled);

    // An empty path is how the file choice says that the user gave up.
    m_services.pdfPath.clear();
    ChooseDestination(ReportDestination::pdfFile);
    EXPECT_EQ(m_project->execute("Greeting"), ReportOutcome::cancelled);

    // The folder does not exist, so writing must fail. The name has no extension, and the message
    // is expected to show it with ".pdf" added.
    m_services.pdfPath = m_dir.filePath("no such folder/letter");
    AlertScript script;
    script.answer(kIdOk);
    ChooseDestination(ReportDestination::pdfFile);
    EXPECT_EQ(m_project->execute("Greeting"), ReportOutcome::failed);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown().first().caption, "PDF Not Saved");
    EXPECT_TRUE(script.shown().first().text.contains("letter.pdf"));
}

} // namespace
} // namespace tolvane
