/*
 * Runs an idle timer that input anywhere in the application restarts, and closes the program when
 * it expires. The event filter feeds input into the restart; a tick goes to handleTimeout, which
 * asks the condition or shows the count-down, then either restarts the timer or runs the action.
 * StartTimeoutTimer must come first, because interval changes and resets are ignored until then.
 * The count-down runs a nested event loop, so input, further ticks and even destruction can happen
 * in the middle of a tick.
 */
#include "app/timeout_timer.h"

#include "app/timeout_window.h"
#include "common/window_scaling.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <limits>

namespace tolvane {

TACTimeoutTimer::TACTimeoutTimer(QObject* parent)
    : QObject(parent), m_timer(new QTimer(this)), m_emergencyExit([] { std::exit(EXIT_FAILURE); }) {
    m_timer->setObjectName(QStringLiteral("timTimeout"));
    m_timer->setSingleShot(false);
    connect(m_timer, &QTimer::timeout, this, &TACTimeoutTimer::handleTimeout);
}

TACTimeoutTimer::~TACTimeoutTimer() {
    StopTimeoutTimer();
}

void TACTimeoutTimer::StartTimeoutTimer(Action action, Condition condition) {
    if (m_created) {
        return;
    }
    m_created = true;
    m_action = std::move(action);
    m_condition = std::move(condition);
    m_interval = kInitialInterval;
    // A filter on the application object sees the events of its widgets, so no window has to
    // report input itself.
    if (!m_watching && qApp != nullptr) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
    restart();
}

void TACTimeoutTimer::SetTimeoutInterval(qint64 milliseconds) {
    if (!m_created || milliseconds <= 0) {
        return;
    }
    // QTimer takes an int, so larger values are capped: 3000000000 ms becomes 2147483647 ms, about
    // 24.8 days, where a plain cast could turn negative.
    m_interval = static_cast<int>(std::min<qint64>(milliseconds, std::numeric_limits<int>::max()));
    restart();
}

void TACTimeoutTimer::ResetTimeoutTimer() {
    if (m_created) {
        restart();
    }
}

void TACTimeoutTimer::StopTimeoutTimer() {
    m_timer->stop();
    if (m_watching && qApp != nullptr) {
        qApp->removeEventFilter(this);
    }
    m_watching = false;
    m_created = false;
    m_action = nullptr;
    m_condition = nullptr;
}

void TACTimeoutTimer::restart() {
    m_timer->stop();
    m_timer->start(m_interval);
}

bool TACTimeoutTimer::AskContinueAfterTimeout() {
    QWidget* owner = ownerWindow();
    TfrmTimeout window(owner);
    ScaleWindowToFont(window, MainWindowFont(owner), ScaleChildren::Keep);
    window.exec();
    return !window.userContinued();
}

// Picks the explicit owner, else a visible main window, else the first hidden one, else null.
QWidget* TACTimeoutTimer::ownerWindow() const {
    if (m_owner != nullptr) {
        return m_owner;
    }
    // The main window, even while it is still hidden during the load: its font counts.
    QWidget* hidden = nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (qobject_cast<QMainWindow*>(w) != nullptr) {
            if (w->isVisible()) {
                return w;
            }
            hidden = hidden != nullptr ? hidden : w;
        }
    }
    return hidden;
}

void TACTimeoutTimer::handleTimeout() {
    m_timer->stop();
    // Input in the count-down window restarts the timer; a short interval must not open a
    // second count-down over the first.
    if (m_inTick) {
        // The timer stays stopped here; the outer tick, still waiting for its answer, restarts it
        // if the user continues.
        return;
    }
    m_inTick = true;
    // The condition, the window and the action may close the main window and with it this
    // object; nothing of it is touched once it is gone.
    QPointer<TACTimeoutTimer> alive(this);
    // A copy, because StopTimeoutTimer clears the member and may be called while the condition is
    // running.
    const Condition condition = m_condition;
    // A true condition closes without asking; a missing or false one leads to the count-down.
    const bool close = (condition && condition()) ? true : AskContinueAfterTimeout();
    if (alive == nullptr) {
        return;
    }
    m_inTick = false;
    m_timedOut = close;
    if (!close) {
        // StopTimeoutTimer may have been called during the count-down; the timer must then stay
        // off.
        if (m_created) {
            restart();
        }
        return;
    }
    const Action action = m_action;
    if (!action) {
        return;
    }
    // Copied before the action runs, since the action may destroy this object and the handlers
    // below still need the function.
    const std::function<void()> emergencyExit = m_emergencyExit;
    try {
        // This runs from a timer signal, and exceptions must not travel through Qt's event loop,
        // so both handlers end here.
        action();
    } catch (const std::exception& e) {
        qCritical("Tolvane: closing after the inactivity time-out failed: %s", e.what());
        emergencyExit();
    } catch (...) {
        qCritical("Tolvane: closing after the inactivity time-out failed");
        emergencyExit();
    }
}

bool TACTimeoutTimer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyRelease:
        ResetTimeoutTimer();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // Other buttons, such as back and forward, do not count as activity.
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton) {
            ResetTimeoutTimer();
        }
        break;
    }
    case QEvent::Wheel:
        ResetTimeoutTimer();
        break;
    default:
        break;
    }
    // The base class returns false, so the input is only observed and still reaches its target.
    return QObject::eventFilter(watched, event);
}

} // namespace tolvane
