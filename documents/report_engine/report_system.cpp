/*
 * Takes a report from its project file to a preview, a printer or a PDF file. ReportProject reads
 * the file, fills a named layout with the parameters and hands the result to
 * ReportSystem::output(), which asks for the destination and calls preview(), print() or
 * savePdf(). When no printer is installed, the print paths offer a PDF file instead. A failure to
 * fill, print or save is shown in an alert by the method that meets it, which then returns failed.
 */
#include "report_system.h"

#include "common/alert_box.h"
#include "output_options_dialog.h"
#include "report_preview_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QStandardPaths>

namespace tolvane {

namespace {

// How long a report may take before its status window shows; a letter never takes so long.
constexpr int kStatusDelayMs = 700;

// Works on its own copy, as replace() edits in place: "Page %p" with 3 gives "Page 3", and a text
// without %p is unchanged.
QString WithPage(QString text, int page) {
    return text.replace(QLatin1String("%p"), QString::number(page));
}

// "Report Status": shown only when a report takes longer than a letter ever does.
class PageStatus {
public:
    // The range 0 to 0 stands for an unknown length, and the null button text leaves out the
    // cancel button, since PaintReport has no way to be stopped half way.
    PageStatus(const ReportSystemSettings& settings, const QString& text, QWidget* window)
        : m_dialog(WithPage(settings.generatingText, 1), QString(), 0, 0, window), m_text(text) {
        m_dialog.setWindowTitle(settings.statusTitle);
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(kStatusDelayMs);
        // With this range the value 0 set for each page is also the maximum, at which the dialog
        // would otherwise close itself.
        m_dialog.setAutoClose(false);
    }
    // The returned function keeps a pointer to this object, so the PageStatus must live until
    // painting ends; print() and savePdf() hold it in a local variable for that.
    std::function<void(int)> onPage() {
        return [this](int page) {
            m_dialog.setLabelText(WithPage(m_text, page));
            m_dialog.setValue(0);
        };
    }

private:
    QProgressDialog m_dialog;
    QString m_text;
};

QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

// The functions are given by position, so their order must match the fields of ReportServices. The
// file chooser returns an empty path when the user cancels, which savePdf() reports as cancelled.
ReportServices WorkstationReportServices() {
    return {
        [] { return QPrinterInfo::availablePrinterNames(); },
        [] { return QPrinterInfo::defaultPrinterName(); },
        [](QWidget* parent, const QString& suggested) {
            return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Report as PDF"),
                                                suggested, QStringLiteral("PDF files (*.pdf)"));
        },
    };
}

ReportSystem::ReportSystem(QWidget* window, ReportSystemSettings settings,
                           ReportServices services)
    : m_window(window), m_settings(std::move(settings)), m_services(std::move(services)) {}

// A service that is not set counts as no printer, which leads print() to offer a PDF file.
QStringList ReportSystem::printerNames() const {
    return m_services.printerNames ? m_services.printerNames() : QStringList();
}

QString ReportSystem::defaultPrinterName() const {
    return m_services.defaultPrinterName ? m_services.defaultPrinterName() : QString();
}

ReportOutcome ReportSystem::output(const FilledReport& report) {
    QPrinter printer(QPrinter::HighResolution);
    const QStringList printers = printerNames();
    if (!printers.isEmpty()) {
        // A default that is not in the list is passed over: with printers A and B and a default of
        // C, A is taken.
        const QString chosen = defaultPrinterName();
        printer.setPrinterName(printers.contains(chosen) ? chosen : printers.first());
    }
    // The dialog works on this very printer object, so what its setup changes is still there when
    // print() gets it.
    TOutputOptionsDialog dialog(*this, report.title, printer, m_window);
    if (dialog.exec() != QDialog::Accepted) {
        return ReportOutcome::cancelled;
    }
    switch (dialog.destination()) {
    case ReportDestination::preview: return preview(report);
    case ReportDestination::printer: return print(report, printer);
    case ReportDestination::pdfFile: return savePdf(report, m_window);
    }
    return ReportOutcome::cancelled;
}

ReportOutcome ReportSystem::preview(const FilledReport& report) {
    TReportPreviewDialog dialog(*this, report, m_window);
    dialog.exec();
    // The outcome is the same however the window is closed and whatever is printed or saved from
    // inside it.
    return ReportOutcome::produced;
}

ReportOutcome ReportSystem::print(const FilledReport& report, QPrinter& printer) {
    if (printerNames().isEmpty()) {
        return offerPdf(report, m_window);
    }
    printer.setDocName(m_settings.printJobTitle);
    // Comes after any print dialog, so the report's page size, orientation and margins replace
    // those chosen there.
    SetUpPage(printer, report.page);
    PageStatus status(m_settings, m_settings.printingText, m_window);
    // PaintReport counts at least one page even for an empty report, so 0 can only mean that
    // painting could not begin.
    if (PaintReport(report, printer, status.onPage()) == 0) {
        AlertBox(QStringLiteral("The report \"%1\" could not be sent to the printer \"%2\".")
                     .arg(report.title, printer.printerName()),
                 QStringLiteral("Printing Failed"), kMbIconError);
        return ReportOutcome::failed;
    }
    return ReportOutcome::produced;
}

ReportOutcome ReportSystem::printWithDialog(const FilledReport& report, QWidget* parent) {
    if (printerNames().isEmpty()) {
        return offerPdf(report, parent);
    }
    QPrinter printer(QPrinter::HighResolution);
    const QString chosen = defaultPrinterName();
    if (!chosen.isEmpty()) {
        printer.setPrinterName(chosen);
    }
    // The dialog only sets the printer up; print() does the painting and checks again that a
    // printer exists.
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return ReportOutcome::cancelled;
    }
    return print(report, printer);
}

ReportOutcome ReportSystem::offerPdf(const FilledReport& report, QWidget* parent) {
    const int answer =
        AlertBox(QStringLiteral("No printer is installed on this workstation, so \"%1\" cannot "
                                "be printed.\r\nDo you want to save it as a PDF file instead?")
                     .arg(report.title),
                 kNoPrinterCaption, kMbYesNo | kMbIconQuestion);
    if (answer != kIdYes) {
        return ReportOutcome::cancelled;
    }
    return savePdf(report, parent);
}

ReportOutcome ReportSystem::savePdf(const FilledReport& report, QWidget* parent) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder).filePath(report.title + QStringLiteral(".pdf"));
    QString path = m_services.choosePdfFile ? m_services.choosePdfFile(parent, suggested)
                                            : QString();
    if (path.isEmpty()) {
        return ReportOutcome::cancelled;
    }
    // "letter" becomes "letter.pdf", while "letter.txt" or "visit.2" already has a suffix and is
    // kept.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
    }
    PageStatus status(m_settings, m_settings.generatingText, m_window);
    // The folder test comes first, so that no writer is created for a path that names a folder.
    if (QFileInfo(path).isDir() ||
        !WriteReportPdf(report, path, m_settings.printJobTitle, status.onPage())) {
        AlertBox(QStringLiteral("The PDF file could not be written:\r\n%1\r\n\r\nPlease choose "
                                "a folder you may write to.")
                     .arg(ShownPath(path)),
                 QStringLiteral("PDF Not Saved"), kMbIconError);
        return ReportOutcome::failed;
    }
    return ReportOutcome::produced;
}

bool ReportProject::open() {
    // Cleared first, so that a failed open leaves no earlier project for fill() to use.
    m_project.reset();
    m_openProblem.clear();
    const QString shown = ShownPath(m_file);
    QFile file(m_file);
    if (m_file.isEmpty() || !QFileInfo::exists(m_file) || QFileInfo(m_file).isDir()) {
        m_openProblem =
            QStringLiteral("The report project file was not found:\r\n%1").arg(shown);
        return false;
    }
    if (QFileInfo(m_file).size() > kMaxReportProjectBytes) {
        m_openProblem = QStringLiteral("The report project file is damaged:\r\n%1\r\n(it is "
                                       "larger than a report project file can be)")
                            .arg(shown);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_openProblem = QStringLiteral("The report project file could not be read:\r\n%1\r\n(%2)")
                            .arg(shown, file.errorString());
        return false;
    }
    // One byte over the limit is asked for: should the file have grown since its size was checked,
    // the parser gets 1048577 bytes and refuses them instead of reading a cut-off project.
    auto parsed = ParseReportProject(file.read(kMaxReportProjectBytes + 1));
    if (const auto* error = std::get_if<ReportFileError>(&parsed)) {
        m_openProblem = QStringLiteral("The report project file is damaged:\r\n%1\r\n(%2)")
                            .arg(shown, error->text());
        return false;
    }
    m_project = std::get<ReportProjectFile>(std::move(parsed));
    return true;
}

// Setting the same name twice replaces the value and adds no second entry; case counts. Parameters
// stay set from one report to the next, and close() keeps them too.
void ReportProject::setParameter(const QString& name, const QString& value) {
    for (ReportParameter& p : m_parameters) {
        if (p.name == name) {
            p.value = value;
            return;
        }
    }
    m_parameters.append({name, value});
}

std::variant<FilledReport, QString> ReportProject::fill(const QString& reportName) {
    // An open project is used again without a new look at the file. After a failed open m_project
    // is still empty, so the next call tries once more.
    if (!m_project) {
        open();
    }
    const QString tail =
        QStringLiteral("\r\n\r\nThe report \"%1\" was not printed. Please tell your site "
                       "administrator.")
            .arg(reportName);
    if (!m_project) {
        return m_openProblem + tail;
    }
    const ReportLayout* layout = m_project->find(reportName);
    if (!layout) {
        // The three texts go into one arg() call, so that a %1 inside a path or name is not taken
        // for a placeholder.
        return QStringLiteral("The report project file\r\n%1\r\nholds no report named \"%2\" "
                              "(it holds %3).")
                   .arg(ShownPath(m_file), reportName,
                        QStringLiteral("\"") + m_project->names().join(QStringLiteral("\", \"")) +
                            QStringLiteral("\"")) +
               tail;
    }
    return FillReport(m_file, *layout, m_parameters);
}

ReportOutcome ReportProject::execute(const QString& reportName) {
    auto filled = fill(reportName);
    // The string alternative is the finished message for the user, so the output dialog is not
    // reached in that case.
    if (const auto* message = std::get_if<QString>(&filled)) {
        AlertBox(*message, kReportErrorCaption, kMbIconError);
        return ReportOutcome::failed;
    }
    return m_system.output(std::get<FilledReport>(filled));
}

// Makes the next fill() read the file again, which is how changes to it are picked up.
void ReportProject::close() {
    m_project.reset();
    m_openProblem.clear();
}

} // namespace tolvane
