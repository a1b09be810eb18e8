#pragma once

#include "documents/report_engine/report_system.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// What the tests of the report engine and the letters share: the text of a PDF file, the
// workstation services they hand in, and answering the engine's modal windows.
namespace tolvane::testing {

// The text of a PDF file, as pdftotext reads it with its layout kept; pages are separated by
// a form feed. Fails the test when the file cannot be read.
QString PdfText(const QString& path);
int PdfPageCount(const QString& path);
// The document title pdfinfo reads.
QString PdfTitle(const QString& path);

// Services with the given printers installed and a save dialog that answers pdfPath (empty:
// the user gives up). The number of times the save dialog was asked is counted.
struct TestServices {
    QStringList printers;
    QString pdfPath;
    int pdfAsked = 0;
    ReportServices services();
};

// Runs step on the next modal window of type T once it is open (inside its modal loop);
// fails the test when none opens.
template <typename T> void WhenModal(std::function<void(T&)> step) {
    auto tries = std::make_shared<int>(0);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [tries, poll, step = std::move(step)] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            step(*window);
            *poll = nullptr;
            return;
        }
        if (++*tries > 500) {
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " window opened";
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, qApp, [poll] {
            if (*poll) {
                (*poll)();
            }
        });
    };
    QTimer::singleShot(0, qApp, [poll] { (*poll)(); });
}

// Answers "Output Options" with the destination and OK.
void ChooseDestination(ReportDestination destination);

} // namespace tolvane::testing
