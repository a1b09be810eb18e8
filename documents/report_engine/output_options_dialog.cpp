/*
 * Builds a modal dialog that asks where a report should go: screen preview, printer or PDF file.
 * The radio buttons hold the choice, and destination() reads it from them on request; OK and
 * Cancel merely close the dialog with their result. Printer setup works directly on the QPrinter
 * passed in, so the settings accepted there reach the caller through that object. The printer list
 * of the report system decides whether setup is available and which text stands beside the printer
 * choice.
 */
#include "output_options_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolvane {

// A QPrinter cannot be copied, so m_printer refers to the caller's object, which must outlive the
// dialog.
TOutputOptionsDialog::TOutputOptionsDialog(ReportSystem& system, const QString& reportTitle,
                                           QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_system(system), m_printer(printer) {
    setObjectName(QStringLiteral("frmOutputOptions"));
    setWindowTitle(system.settings().outputTitle);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* report = new QLabel(QStringLiteral("Report: %1").arg(reportTitle), this);
    report->setObjectName(QStringLiteral("lblReport"));
    // Plain text keeps Qt from reading a title that contains tags as rich text.
    report->setTextFormat(Qt::PlainText);
    layout->addWidget(report);

    auto* group = new QGroupBox(QStringLiteral("Send the report to"), this);
    auto* grid = new QGridLayout(group);
    // The three radio buttons share the group box as parent, which makes them exclusive without a
    // QButtonGroup.
    m_preview = new QRadioButton(QStringLiteral("Pre&view on screen"), group);
    m_preview->setObjectName(QStringLiteral("rbPreview"));
    m_printerButton = new QRadioButton(QStringLiteral("P&rinter"), group);
    m_printerButton->setObjectName(QStringLiteral("rbPrinter"));
    m_printerName = new QLabel(group);
    m_printerName->setObjectName(QStringLiteral("lblPrinter"));
    m_printerName->setTextFormat(Qt::PlainText);
    m_setup = new QPushButton(QStringLiteral("Printer &Setup..."), group);
    m_setup->setObjectName(QStringLiteral("btnPrinterSetup"));
    m_file = new QRadioButton(QStringLiteral("P&DF file"), group);
    m_file->setObjectName(QStringLiteral("rbFile"));
    grid->addWidget(m_preview, 0, 0, 1, 3);
    grid->addWidget(m_printerButton, 1, 0);
    grid->addWidget(m_printerName, 1, 1);
    grid->addWidget(m_setup, 1, 2);
    grid->addWidget(m_file, 2, 0, 1, 3);
    // The name column takes the spare width, which keeps the setup button at the right edge.
    grid->setColumnStretch(1, 1);
    layout->addWidget(group);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_setup, &QPushButton::clicked, this, &TOutputOptionsDialog::btnPrinterSetupClick);

    const bool havePrinter = !system.printerNames().isEmpty();
    m_setup->setEnabled(havePrinter);
    showPrinterName();
    // The printer is the usual destination; without one the preview is the nearest.
    switch (system.settings().defaultDestination) {
    case ReportDestination::printer:
        (havePrinter ? m_printerButton : m_preview)->setChecked(true);
        break;
    case ReportDestination::preview: m_preview->setChecked(true); break;
    case ReportDestination::pdfFile: m_file->setChecked(true); break;
    }
}

ReportDestination TOutputOptionsDialog::destination() const {
    if (m_printerButton->isChecked()) {
        return ReportDestination::printer;
    }
    // Preview is also the answer if no button is checked.
    return m_file->isChecked() ? ReportDestination::pdfFile : ReportDestination::preview;
}

void TOutputOptionsDialog::showPrinterName() {
    if (m_system.printerNames().isEmpty()) {
        m_printerName->setText(QStringLiteral("(no printer is installed)"));
    } else {
        m_printerName->setText(m_printer.printerName());
    }
}

// setOptions replaces the whole default set of the print dialog, so its print-to-file choice is
// switched off along with the others not named.
void TOutputOptionsDialog::btnPrinterSetupClick() {
    QPrintDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    // A PDF file is a destination of its own.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    // Accepting the setup also selects the printer as destination; cancelling leaves the earlier
    // choice as it was.
    if (dialog.exec() == QDialog::Accepted) {
        m_printerButton->setChecked(true);
    }
    // The user may have picked another printer, so the label is read again from m_printer.
    showPrinterName();
}

} // namespace tolvane
