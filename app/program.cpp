#include "app/program.h"

#include "app/about_box.h"
#include "app/help_window.h"
#include "app/splash_window.h"
#include "app/tolvane_application.h"
#include "common/alert_box.h"
#include "flowsheet/main_window.h"

#include <QApplication>
#include <QVariant>
#include <exception>

namespace tolvane {

namespace {
// The application property the help viewer and the sign-on windows read and switch.
const char* const kHelpFileProperty = "helpFile";
} // namespace

QString ApplicationHelpFile() {
    return qApp != nullptr ? qApp->property(kHelpFileProperty).toString() : QString();
}

void SetApplicationHelpFile(const QString& file) {
    if (qApp != nullptr) {
        qApp->setProperty(kHelpFileProperty, file);
    }
}

TolvaneProgram::TolvaneProgram(QStringList arguments, ProgramHooks hooks)
    : m_hooks(std::move(hooks)), m_calls(std::move(arguments)) {
    if (m_hooks.brokerSetup) {
        m_calls.setBrokerSetup(m_hooks.brokerSetup);
    }
    if (m_hooks.chooseServer) {
        m_calls.setServerChooser(m_hooks.chooseServer);
    }
}

TolvaneProgram::~TolvaneProgram() {
    m_timer.StopTimeoutTimer();
    m_timer.setOwnerWindow(nullptr);
}

void TolvaneProgram::reportError(const QString& message) const {
    if (m_hooks.reportError) {
        m_hooks.reportError(message);
    } else if (auto* app = qobject_cast<TolvaneApplication*>(QCoreApplication::instance())) {
        app->reportError(message);
    } else {
        AlertBox(message, kErrorReportCaption, kMbIconError);
    }
}

void TolvaneProgram::closeSplash() {
    if (m_splash != nullptr && m_splash->isVisible()) {
        m_splash->close();
    }
}

bool TolvaneProgram::start() {
    m_splash = std::make_unique<TfrmSplashTolvane>();
    m_splash->showNow();

    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tolvane"));
    SetApplicationHelpFile(kTolvaneHelpFile);

    MainWindowServices services;
    services.startTimeout = [this](std::function<void()> action, std::function<bool()> condition) {
        m_timer.StartTimeoutTimer(std::move(action), std::move(condition));
    };
    services.setTimeoutInterval = [this](qint64 ms) { m_timer.SetTimeoutInterval(ms); };
    services.stopTimeout = [this] { m_timer.StopTimeoutTimer(); };
    services.showAbout = [](QWidget* parent) { ShowAbout(parent); };
    services.showHelpContents = [](QWidget* parent) {
        ShowHelpContents(ApplicationHelpFile(), parent);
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
        loaded = m_main->FormCreate();
    } catch (const std::exception& e) {
        // The load has nobody to hand the failure to yet: it is shown here, and ends the run.
        reportError(QString::fromUtf8(e.what()));
    }
    if (!loaded) {
        m_timer.StopTimeoutTimer();
        closeSplash();
        return false;
    }
    closeSplash();
    m_main->show();
    return true;
}

} // namespace tolvane
