#pragma once

#include <QString>
#include <functional>

// The application's general error report. Qt has no application-wide exception hook, so every
// exception that an event handler lets through is caught before it reaches the event loop (by the
// program's QApplication::notify, or by Guarded in a handler) and handed to ReportException.
namespace tolvane::broker {

using ExceptionHandler = std::function<void(const QString& message)>;

// The handler installed now; empty when there is none.
ExceptionHandler ApplicationExceptionHandler();
void SetApplicationExceptionHandler(ExceptionHandler handler);

// Hands message to the installed handler; without one it goes to standard error.
void ReportException(const QString& message);
// The exception being handled, reported with its message; call it inside a catch block only.
void ReportCurrentException();

// Runs handler; whatever it throws is reported and goes no further.
template <typename F> void Guarded(F&& handler) {
    try {
        handler();
    } catch (...) {
        ReportCurrentException();
    }
}

// The broker's handler: the message in the "Error Encountered" window.
void ShowErrorTextHandler(const QString& message);

} // namespace tolvane::broker
