/*
 * Starts the font setup before QApplication's constructor and drops it once that returns. Later,
 * notify() catches exceptions leaving event handlers and hands their text to reportError(), which
 * tries the installed report, then the broker's handler, then a plain box.
 */
#include "app/tolvane_application.h"

#include "app/font_setup.h"
#include "broker/signon/error_report.h"
#include "common/alert_box.h"

#include <exception>
#include <optional>

namespace tolvane {

namespace {

// Begun just before QApplication's constructor, ended in ours.
std::optional<FontSetupAhead>& FontSetup() {
    static std::optional<FontSetupAhead> setup;
    return setup;
}

// Returns argv unchanged; as part of the base initializer's argument, it runs before
// QApplication's constructor is entered.
char** BeginningFontSetup(char** argv) {
    FontSetup().emplace();
    return argv;
}

} // namespace

TolvaneApplication::TolvaneApplication(int& argc, char** argv)
    : QApplication(argc, BeginningFontSetup(argv)) {
    FontSetup().reset();
}

void TolvaneApplication::reportError(const QString& message) const {
    if (m_report) {
        m_report(message);
    } else if (broker::ApplicationExceptionHandler()) {
        // After a window sign-on the broker's handler shows it in its error window.
        broker::ReportException(message);
    } else {
        AlertBox(message, kErrorReportCaption, kMbIconError);
    }
}

bool TolvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(QStringLiteral("An unexpected error occurred in Tolvane."));
    }
    // Reached only after a catch: an event whose handler threw counts as not handled.
    return false;
}

} // namespace tolvane
