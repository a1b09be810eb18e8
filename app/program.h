#pragma once

#include "app/timeout_timer.h"
#include "common/call_layer.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace tolvane {

class TfrmSplashTolvane;
class TfrmTolvane;

// What the program leaves to the place it runs in; tests replace these.
struct ProgramHooks {
    // Prepares the broker once it exists (default: plugs in the sign-on windows).
    CallLayer::BrokerSetup brokerSetup;
    // Asks for the server when the command line does not name it (default: the server list).
    CallLayer::ServerChooser chooseServer;
    // Stops the event loops once the main window has closed (default: QCoreApplication::exit).
    std::function<void()> endProgram;
    // The general error report (default: the application's).
    std::function<void(const QString& message)> reportError;
};

// The program from its entry to the message loop: the splash window, the application's
// title and help file, the main window with its load, and the splash closing again.
class TolvaneProgram {
public:
    // arguments: the command line after the program name.
    TolvaneProgram(QStringList arguments, ProgramHooks hooks = {});
    ~TolvaneProgram();
    TolvaneProgram(const TolvaneProgram&) = delete;
    TolvaneProgram& operator=(const TolvaneProgram&) = delete;

    // Everything before the message loop. False when the program ends here, without the
    // main window having been shown.
    bool start();

    CallLayer& calls() { return m_calls; }
    TACTimeoutTimer& timeoutTimer() { return m_timer; }
    TfrmTolvane* mainWindow() const { return m_main.get(); }
    TfrmSplashTolvane* splash() const { return m_splash.get(); }

private:
    void closeSplash();
    void reportError(const QString& message) const;

    ProgramHooks m_hooks;
    CallLayer m_calls;
    TACTimeoutTimer m_timer;
    std::unique_ptr<TfrmSplashTolvane> m_splash;
    std::unique_ptr<TfrmTolvane> m_main;
};

} // namespace tolvane
