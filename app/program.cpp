/*
 * Starts the program and ties its parts together. start() shows the splash, hands the main window
 * its services as callbacks, loads it and then swaps the splash for it. Hooks given to the
 * constructor replace the sign-on setup, the server choice, error reporting and the way the
 * program ends; without them the defaults here apply.
 */
#include "app/program.h"

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/splash_window.h"
#include "app/tolvane_application.h"
#include "broker/qzk_broker.h"
#include "broker/serverlist/server_list.h"
#include "broker/signon/help_file.h"
#include "broker/signon/signon_windows.h"
#include "common/alert_box.h"
#include "flowsheet/main_window.h"

#include <QApplication>
#include <QScreen>
#include <exception>

namespace tolvane {

namespace {

// The main window keeps its designed size, cut to the screen, in the middle of the screen.
void PlaceOnScreen(QWidget& window) {
    QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    // Only ever shrinks: a 2200 x 900 window on a 1920 x 1040 area becomes 1920 x 900.
    window.resize(window.size().boundedTo(area.size()));
    QRect frame = window.frameGeometry();
    frame.moveCenter(area.center());
    window.move(frame.topLeft());
}

} // namespace

// The hooks are moved into the member first, so the body must read m_hooks, not the emptied
// parameter.
TolvaneProgram::TolvaneProgram(QStringList arguments, ProgramHooks hooks)
    : m_hooks(std::move(hooks)), m_calls(std::move(arguments)) {
    if (m_hooks.brokerSetup) {
        m_calls.setBrokerSetup(m_hooks.brokerSetup);
    } else {
        m_calls.setBrokerSetup(
            [](broker::TCCOWQZKBroker& broker) { broker::InstallSignonWindows(broker); });
    }
    m_calls.setServerChooser(m_hooks.chooseServer
                                 ? m_hooks.chooseServer
                                 : CallLayer::ServerChooser(&broker::ChooseServer));
}

// Stops the timer and takes the main window from it before the members are destroyed.
TolvaneProgram::~TolvaneProgram() {
    m_timer.StopTimeoutTimer();
    m_timer.setOwnerWindow(nullptr);
}

// Tries the hook, then the application object, then a plain alert box.
void TolvaneProgram::reportError(const QString& message) const {
    if (m_hooks.reportError) {
        m_hooks.reportError(message);
    } else if (auto* app = qobject_cast<TolvaneApplication*>(QCoreApplication::instance())) {
        app->reportError(message);
    } else {
        AlertBox(message, kErrorReportCaption, kMbIconError);
    }
}

// Can be called repeatedly; the splash is only closed, and its object stays until the program
// object goes or start() runs again.
void TolvaneProgram::closeSplash() {
    if (m_splash != nullptr && m_splash->isVisible()) {
        m_splash->close();
    }
}

bool TolvaneProgram::start() {
    m_splash = std::make_unique<TfrmSplashTolvane>();
    m_splash->showNow();

    // The program's name for the desktop; no display name, which would be added to every caption.
    QCoreApplication::setApplicationName(QStringLiteral("Tolvane"));
    broker::SetCurrentHelpFile(kTolvaneHelpFile);

    // Most of these callbacks capture this, so the program object must outlive the main window's
    // use of them.
    MainWindowServices services;
    services.startTimeout = [this](std::function<void()> action, std::function<bool()> condition) {
        m_timer.StartTimeoutTimer(std::move(action), std::move(condition));
    };
    services.setTimeoutInterval = [this](qint64 ms) { m_timer.SetTimeoutInterval(ms); };
    services.stopTimeout = [this] { m_timer.StopTimeoutTimer(); };
    services.showAbout = [](QWidget* parent) { ShowAbout(parent); };
    services.showHelpContents = [](QWidget* parent) {
        ShowHelpContents(broker::CurrentHelpFile(), parent);
    };
    services.closeSplash = [this] { closeSplash(); };
    services.endProgram =
        m_hooks.endProgram ? m_hooks.endProgram : [] { QCoreApplication::exit(0); };
    services.reportError = [this](const QString& message) { reportError(message); };
    services.today = [] { return QDate::currentDate(); };

    m_main = std::make_unique<TfrmTolvane>(m_calls, std::move(services));
    m_timer.setOwnerWindow(m_main.get());
    bool loaded = false;
    try {
        // Lives only inside the try block, so it is gone before an error is reported or the splash
        // closes. The callback asks the broker for its server and port when called, not now.
        const ServerWaitNotice waitNotice(*m_splash, [this] {
            broker::TCCOWQZKBroker& broker = m_calls.Broker();
            return broker.Server() + ':' + QString::number(broker.ListenerPort());
        });
        loaded = m_main->FormCreate();
    } catch (const std::exception& e) {
        // The load has nobody to hand the failure to yet: it is shown here, and ends the run.
        reportError(QString::fromUtf8(e.what()));
    }
    // A refused load and an exception both end here, since loaded stays false when FormCreate
    // throws.
    if (!loaded) {
        m_timer.StopTimeoutTimer();
        closeSplash();
        return false;
    }
    closeSplash();
    PlaceOnScreen(*m_main);
    m_main->show();
    return true;
}

} // namespace tolvane
