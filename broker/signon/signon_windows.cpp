#include "broker/signon/signon_windows.h"

#include "broker/qzk_broker.h"
#include "broker/signon/division_window.h"
#include "broker/signon/error_report.h"
#include "broker/signon/signon_prompt.h"
#include "broker/signon/signon_window.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace tolvane::broker {

namespace {

// What the window sign-on switches while it runs, put back when it ends however it ends.
class WindowSession {
public:
    WindowSession()
        : m_previous(ApplicationExceptionHandler()), m_foreground(QApplication::activeWindow()) {
        SetApplicationExceptionHandler(ShowErrorTextHandler);
    }
    ~WindowSession() {
        if (m_foreground) {
            if (m_foreground->isMinimized()) {
                m_foreground->showNormal();
            }
            m_foreground->raise();
            m_foreground->activateWindow();
        }
        // Without a handler of the program's own, the broker's stays for the rest of the run.
        if (m_previous) {
            SetApplicationExceptionHandler(m_previous);
        }
    }
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

private:
    ExceptionHandler m_previous;
    QPointer<QWidget> m_foreground;
};

} // namespace

void InstallSignonWindows(TQZKBroker& broker) {
    BrokerWindows windows;
    windows.signOn = &RunSignonWindow;
    windows.chooseDivision = [](const QStringList& items, int preselected) {
        return ChooseDivision(nullptr, items, preselected);
    };
    windows.showMessage = [](const QString& text) {
        SignonMessage(nullptr, QMessageBox::Information, text);
    };
    windows.windowSession = [](TQZKBroker&, const std::function<bool()>& steps) {
        const WindowSession session;
        return steps();
    };
    broker.setWindows(std::move(windows));
}

} // namespace tolvane::broker
