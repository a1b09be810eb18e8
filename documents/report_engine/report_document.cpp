#include "report_document.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

namespace tolvane {

FilledReport FillReport(const QString& projectFile, const ReportLayout& layout,
                        const ReportParameters& parameters) {
    return {projectFile, layout.name, layout.title, layout.page, layout.style,
            layout.body.fill(parameters)};
}

std::unique_ptr<QTextDocument> ReportDocument(const FilledReport& report) {
    auto doc = std::make_unique<QTextDocument>();
    // A layout that names no font still prints in a letter's size, whatever the screen's is.
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(11);
    // No ligatures: a PDF's text then reads back as typed ("fi", not one glyph for both), for
    // searching, copying and screen readers.
    font.setStyleStrategy(QFont::PreferNoShaping);
    doc->setDefaultFont(font);
    doc->setDocumentMargin(0);
    doc->setDefaultStyleSheet(report.style);
    doc->setHtml(report.html);
    return doc;
}

void SetUpPage(QPagedPaintDevice& device, const ReportPage& page) {
    device.setPageLayout(QPageLayout(QPageSize(page.size),
                                     page.landscape ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait,
                                     page.marginsMm, QPageLayout::Millimeter));
}

int PaintReport(const FilledReport& report, QPagedPaintDevice& device,
                const std::function<void(int page)>& onPage) {
    QPainter painter;
    if (!painter.begin(&device)) {
        return 0;
    }
    // Laid out on the device itself, so that point sizes and lengths are the device's.
    const auto doc = ReportDocument(report);
    doc->documentLayout()->setPaintDevice(&device);
    const QSizeF page(device.width(), device.height());
    doc->setPageSize(page);
    const int pages = std::max(1, doc->pageCount());
    for (int i = 0; i < pages; ++i) {
        if (onPage) {
            onPage(i + 1);
        }
        if (i > 0) {
            device.newPage();
        }
        painter.save();
        const QRectF clip(0, i * page.height(), page.width(), page.height());
        painter.translate(0, -clip.top());
        // The layout draws whole blocks; a block that runs onto the next page is cut here.
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        context.palette.setColor(QPalette::Text, Qt::black);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return pages;
}

bool WriteReportPdf(const FilledReport& report, const QString& path, const QString& title,
                    const std::function<void(int page)>& onPage) {
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Tolvane"));
    writer.setResolution(600);
    SetUpPage(writer, report.page);
    return PaintReport(report, writer, onPage) > 0;
}

} // namespace tolvane
