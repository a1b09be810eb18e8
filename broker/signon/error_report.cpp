#include "broker/signon/error_report.h"

#include "broker/signon/error_window.h"

#include <cstdio>
#include <exception>

namespace tolvane::broker {

namespace {

ExceptionHandler& Installed() {
    static ExceptionHandler handler;
    return handler;
}

} // namespace

ExceptionHandler ApplicationExceptionHandler() {
    return Installed();
}

void SetApplicationExceptionHandler(ExceptionHandler handler) {
    Installed() = std::move(handler);
}

void ReportException(const QString& message) {
    // A copy, so that a handler that installs another one does not pull itself away.
    const ExceptionHandler handler = Installed();
    if (handler) {
        handler(message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

void ReportCurrentException() {
    QString message;
    try {
        throw;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("An unexpected error occurred.");
    }
    try {
        ReportException(message);
    } catch (...) {
        // The report itself must not throw into the event loop.
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
}

void ShowErrorTextHandler(const QString& message) {
    ShowErrorText(message);
}

} // namespace tolvane::broker
