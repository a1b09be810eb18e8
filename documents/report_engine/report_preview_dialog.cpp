/*
 * Builds a modal window that shows a filled report page by page and lets the user save it, or
 * print it when the settings allow. The preview widget asks for its pages through paintRequested,
 * and PaintReport paints them from the dialog's own copy of the report onto a printer object used
 * for the preview alone. Printing and saving go back to the ReportSystem with that same copy, so
 * they start from the content on screen. The system is held by reference and must outlive the
 * dialog.
 */
#include "report_preview_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tolvane {

namespace {

QPushButton* AddButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& text,
                       const QString& tip) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

} // namespace

TReportPreviewDialog::TReportPreviewDialog(ReportSystem& system, FilledReport report,
                                           QWidget* parent)
    : QDialog(parent), m_system(system), m_report(std::move(report)),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("frmReportPreview"));
    // The title is read from m_report because report has already been moved from.
    setWindowTitle(QStringLiteral("%1 - %2").arg(system.settings().previewTitle, m_report.title));
    setModal(true);
    m_printer->setDocName(system.settings().printJobTitle);
    SetUpPage(*m_printer, m_report.page);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // Stays null when the settings rule out printing from the preview; the connection below tests
    // for that.
    QPushButton* print = nullptr;
    if (system.settings().printFromPreview) {
        print = AddButton(this, row, "btnPrint", QStringLiteral("&Print..."),
                          QStringLiteral("Print the report"));
    }
    auto* pdf = AddButton(this, row, "btnSavePdf", QStringLiteral("Save as P&DF..."),
                          QStringLiteral("Save the report as a PDF file"));
    row->addSpacing(12);
    auto* fitPage = AddButton(this, row, "btnFitPage", QStringLiteral("&Whole Page"),
                              QStringLiteral("Show the whole page"));
    auto* fitWidth = AddButton(this, row, "btnFitWidth", QStringLiteral("Page W&idth"),
                               QStringLiteral("Fit the page's width to the window"));
    auto* zoomIn = AddButton(this, row, "btnZoomIn", QStringLiteral("Zoom &In"),
                             QStringLiteral("Larger"));
    auto* zoomOut = AddButton(this, row, "btnZoomOut", QStringLiteral("Zoom &Out"),
                              QStringLiteral("Smaller"));
    row->addStretch(1);
    m_page = new QLabel(this);
    m_page->setObjectName(QStringLiteral("lblPage"));
    row->addWidget(m_page);
    row->addSpacing(12);
    auto* close = AddButton(this, row, "btnClose", QStringLiteral("&Close"),
                            QStringLiteral("Close the preview"));
    layout->addLayout(row);

    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("previewWidget"));
    layout->addWidget(m_preview, 1);
    // Must be connected before updatePreview() below, which makes the widget emit paintRequested
    // and then previewChanged.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { PaintReport(m_report, *printer); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this,
            &TReportPreviewDialog::showPageNumber);

    if (print) {
        connect(print, &QPushButton::clicked, this, &TReportPreviewDialog::btnPrintClick);
    }
    connect(pdf, &QPushButton::clicked, this, &TReportPreviewDialog::btnSavePdfClick);
    connect(fitPage, &QPushButton::clicked, m_preview, &QPrintPreviewWidget::fitInView);
    connect(fitWidth, &QPushButton::clicked, m_preview, &QPrintPreviewWidget::fitToWidth);
    // The lambdas drop the bool that clicked carries; connected directly, it would be taken as the
    // zoom factor, and false would mean 0.
    connect(zoomIn, &QPushButton::clicked, m_preview, [this] { m_preview->zoomIn(); });
    connect(zoomOut, &QPushButton::clicked, m_preview, [this] { m_preview->zoomOut(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // A page tall enough to read on the screen at hand.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // With 1024 by 768 available, the height is 691 and the width 691 * 4 / 5 + 40 = 592, below
    // the limit of 921. On a narrow screen nine tenths of its width is the limit.
    const int height = available.height() * 9 / 10;
    resize(std::min(available.width() * 9 / 10, height * 4 / 5 + 40), height);
    m_preview->fitInView();
    // Paints the pages at once, so the page count and label are filled before the window is shown.
    m_preview->updatePreview();
    close->setFocus();
}

// Defined here, where QPrinter is a complete type, as the unique_ptr to it needs; the header only
// declares that class.
TReportPreviewDialog::~TReportPreviewDialog() = default;

int TReportPreviewDialog::pageCount() const {
    return m_preview->pageCount();
}

void TReportPreviewDialog::showPageNumber() {
    const int pages = m_preview->pageCount();
    m_page->setText(pages == 1 ? QStringLiteral("1 page")
                               : QStringLiteral("Page %1 of %2")
                                     .arg(m_preview->currentPage())
                                     .arg(pages));
}

void TReportPreviewDialog::btnPrintClick() {
    // The dialog passes itself as the parent, so what opens next belongs to this modal window. A
    // separate printer is set up there, and the preview's own stays as it is.
    m_system.printWithDialog(m_report, this);
}

void TReportPreviewDialog::btnSavePdfClick() {
    m_system.savePdf(m_report, this);
}

} // namespace tolvane
