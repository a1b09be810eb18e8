#pragma once

#include "report_system.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;

namespace tolvane {

// "Report Preview": the report's pages as they will print, modal, with printing and saving
// as a PDF file from it.
class TReportPreviewDialog : public QDialog {
    Q_OBJECT

public:
    TReportPreviewDialog(ReportSystem& system, FilledReport report, QWidget* parent);
    ~TReportPreviewDialog() override;

    int pageCount() const;
    QPrintPreviewWidget* previewWidget() const { return m_preview; }

    void btnPrintClick();
    void btnSavePdfClick();

private:
    void showPageNumber();

    ReportSystem& m_system;
    FilledReport m_report;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview;
    QLabel* m_page;
};

} // namespace tolvane
