#pragma once

#include "report_system.h"

#include <QDialog>

class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;

namespace tolvane {

// "Output Options": where a report goes (preview, printer with its setup, or a PDF file).
class TOutputOptionsDialog : public QDialog {
    Q_OBJECT

public:
    // printer is the one a print goes to; its setup changes it.
    TOutputOptionsDialog(ReportSystem& system, const QString& reportTitle, QPrinter& printer,
                         QWidget* parent);

    ReportDestination destination() const;

    // "Printer Setup...": the print dialog of the chosen printer, without printing.
    void btnPrinterSetupClick();

private:
    void showPrinterName();

    ReportSystem& m_system;
    QPrinter& m_printer;
    QRadioButton* m_preview;
    QRadioButton* m_printerButton;
    QRadioButton* m_file;
    QLabel* m_printerName;
    QPushButton* m_setup;
};

} // namespace tolvane
