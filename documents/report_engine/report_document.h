#pragma once

#include "report_project_file.h"

#include <QPagedPaintDevice>
#include <QString>
#include <functional>
#include <memory>

class QTextDocument;

// A report filled with its parameters, and its painting on pages: the same for the preview,
// the printer and a PDF file.
namespace tolvane {

struct FilledReport {
    QString projectFile;
    QString name;
    QString title;
    ReportPage page;
    QString style;
    QString html; // the body with its parameters filled
};

FilledReport FillReport(const QString& projectFile, const ReportLayout& layout,
                        const ReportParameters& parameters);

// The report as a text document, not yet laid out on a page.
std::unique_ptr<QTextDocument> ReportDocument(const FilledReport& report);

// Gives the device the report's page: size, orientation and margins.
void SetUpPage(QPagedPaintDevice& device, const ReportPage& page);

// Paints the report on the device's pages as they are set up, calling onPage with each
// page's number (from 1) before it is painted. The number of pages; 0 when the device cannot
// be painted on (a file that cannot be written).
int PaintReport(const FilledReport& report, QPagedPaintDevice& device,
                const std::function<void(int page)>& onPage = {});

// The report as a PDF file whose document title is title. False when the file cannot be
// written.
bool WriteReportPdf(const FilledReport& report, const QString& path, const QString& title,
                    const std::function<void(int page)>& onPage = {});

} // namespace tolvane
