/*
 * Helpers that let the tests run real dialogs unattended and read the resulting PDF files. The PDF
 * readers run the poppler command-line tools and turn a tool that fails into a test failure with
 * an empty result. The dialog helpers stand in for the user's choices of destination and file.
 */
#include "report_test_support.h"

#include "documents/report_engine/output_options_dialog.h"

#include <QDialogButtonBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace tolvane::testing {

QString PdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                     path, QStringLiteral("-")});
    // Waits up to 30 seconds; a program that could not be started also ends up here.
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitStatus() != QProcess::NormalExit ||
        pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (Debian's poppler-utils) could not read " << path.toStdString()
                      << ": " << pdftotext.errorString().toStdString()
                      << pdftotext.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// A file that cannot be read gives 0, besides the failure PdfText records.
int PdfPageCount(const QString& path) {
    // pdftotext ends every page with a form feed.
    return static_cast<int>(PdfText(path).count(QLatin1Char('\f')));
}

QString PdfTitle(const QString& path) {
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path});
    if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0) {
        ADD_FAILURE() << "pdfinfo could not read " << path.toStdString();
        return {};
    }
    for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("Title:"))) {
            // Cuts off the six characters of "Title:" and the padding after them.
            return line.mid(6).trimmed();
        }
    }
    return {};
}

// The functions keep a pointer to this object and read its fields at each call, so it must outlive
// the system using them, and a test may change pdfPath between reports.
ReportServices TestServices::services() {
    return {
        [this] { return printers; },
        [this] { return printers.isEmpty() ? QString() : printers.first(); },
        [this](QWidget*, const QString&) {
            ++pdfAsked;
            return pdfPath;
        },
    };
}

void ChooseDestination(ReportDestination destination) {
    // The destination is captured by value, because the handler runs after this function has
    // returned.
    WhenModal<TOutputOptionsDialog>([destination](TOutputOptionsDialog& dialog) {
        const char* name = destination == ReportDestination::preview   ? "rbPreview"
                           : destination == ReportDestination::printer ? "rbPrinter"
                                                                       : "rbFile";
        auto* radio = dialog.findChild<QRadioButton*>(QString::fromLatin1(name));
        ASSERT_NE(radio, nullptr);
        radio->click();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
}

} // namespace tolvane::testing
