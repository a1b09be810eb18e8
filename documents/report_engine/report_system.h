#pragma once

#include "report_document.h"
#include "report_project_file.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// The report engine the letters print with: a report system that asks where a report goes
// and sends it there, and a report project whose named reports are filled with named text
// parameters.
namespace tolvane {

enum class ReportDestination { preview, printer, pdfFile };

// What became of a report: shown, printed or saved; given up by the user; or not possible
// (the user has been told why).
enum class ReportOutcome { produced, cancelled, failed };

// The system's windows and texts; "%p" in the status texts stands for the page number.
struct ReportSystemSettings {
    QString outputTitle = QStringLiteral("Output Options");
    QString statusTitle = QStringLiteral("Report Status");
    QString previewTitle = QStringLiteral("Report Preview");
    QString generatingText = QStringLiteral("Generating page %p");
    QString printingText = QStringLiteral("Printing page %p");
    QString printJobTitle = QStringLiteral("ReportPrinter Report");
    ReportDestination defaultDestination = ReportDestination::printer;
    bool printFromPreview = true;
};

// What the system asks of the workstation; tests hand in their own.
struct ReportServices {
    std::function<QStringList()> printerNames;
    std::function<QString()> defaultPrinterName;
    // The PDF file to write, chosen by the user starting from suggestedPath; empty when the
    // user gave up.
    std::function<QString(QWidget* parent, const QString& suggestedPath)> choosePdfFile;
};
// The installed printers and the save dialog.
ReportServices WorkstationReportServices();

inline const QString kNoPrinterCaption = QStringLiteral("No Printer Installed");
inline const QString kReportErrorCaption = QStringLiteral("Report Not Printed");

class ReportSystem {
public:
    explicit ReportSystem(QWidget* window, ReportSystemSettings settings = {},
                          ReportServices services = WorkstationReportServices());

    // Asks where the report goes ("Output Options", modal) and sends it there.
    ReportOutcome output(const FilledReport& report);

    // The destinations, also used from the preview.
    ReportOutcome preview(const FilledReport& report);
    // To the printer as set up; with no printer installed, says so and offers a PDF file.
    ReportOutcome print(const FilledReport& report, QPrinter& printer);
    // Asks for a printer first (the print dialog), as the preview's print button does.
    ReportOutcome printWithDialog(const FilledReport& report, QWidget* parent);
    ReportOutcome savePdf(const FilledReport& report, QWidget* parent);

    const ReportSystemSettings& settings() const { return m_settings; }
    QStringList printerNames() const;
    QString defaultPrinterName() const;
    QWidget* window() const { return m_window; }

private:
    ReportOutcome offerPdf(const FilledReport& report, QWidget* parent);

    QWidget* m_window;
    ReportSystemSettings m_settings;
    ReportServices m_services;
};

// A report project bound to a report system: the operations the letters use.
class ReportProject {
public:
    explicit ReportProject(ReportSystem& system) : m_system(system) {}

    void clearParameters() { m_parameters.clear(); }
    void setProjectFile(const QString& path) { m_file = path; }
    const QString& projectFile() const { return m_file; }
    // Reads and checks the project file. False when it cannot be used; execute then says why.
    bool open();
    bool isOpen() const { return m_project.has_value(); }
    void setParameter(const QString& name, const QString& value);
    const ReportParameters& parameters() const { return m_parameters; }
    // Fills the named report and sends it out through the system. A project file that is
    // missing or broken, or a report name it does not hold, is reported in a message naming
    // the file and the report, and nothing is printed.
    ReportOutcome execute(const QString& reportName);
    // The parameters stay until they are cleared.
    void close();

    // The filled report, or the message execute would show.
    std::variant<FilledReport, QString> fill(const QString& reportName);

private:
    ReportSystem& m_system;
    QString m_file;
    std::optional<ReportProjectFile> m_project;
    // Why the last open failed: what the message says about the file.
    QString m_openProblem;
    ReportParameters m_parameters;
};

} // namespace tolvane
