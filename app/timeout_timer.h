#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;

namespace tolvane {

// The inactivity timer: closes the program when this program has seen no key release, mouse
// button or wheel input for the interval, after a count-down the user can stop. One object per
// run, handed to the main window, which supplies the action and the condition.
class TACTimeoutTimer : public QObject {
    Q_OBJECT

public:
    using Action = std::function<void()>;
    using Condition = std::function<bool()>;

    static constexpr int kInitialInterval = 120000;

    explicit TACTimeoutTimer(QObject* parent = nullptr);
    ~TACTimeoutTimer() override;

    // Creates the timer unless it exists (then nothing happens), keeps the action and the
    // condition, sets 120000 ms, starts watching the input and starts the timer.
    void StartTimeoutTimer(Action action, Condition condition);
    // Keeps the interval and restarts the timer with it; nothing when the timer does not exist.
    // An interval of zero or less is not a time-out and is ignored.
    void SetTimeoutInterval(qint64 milliseconds);
    // Starts the full interval again (input was seen).
    void ResetTimeoutTimer();
    // Stops the timer and the input watch and forgets the action and the condition.
    void StopTimeoutTimer();
    // Shows the count-down window modally; true when the program is to close.
    bool AskContinueAfterTimeout();
    // True when the last time-out decided to close the program.
    bool TimedOut() const { return m_timedOut; }

    // The count-down window is centred over this window (default: the program's main window).
    void setOwnerWindow(QWidget* owner) { m_owner = owner; }
    // Ends the program at once when the action fails; tests replace it.
    void setEmergencyExit(std::function<void()> exit) { m_emergencyExit = std::move(exit); }

    bool isCreated() const { return m_created; }
    int interval() const { return m_interval; }
    // The idle timer, so tests can see and fire it without waiting.
    QTimer* idleTimer() const { return m_timer; }

    // A tick: the interval has passed without input.
    void handleTimeout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restart();
    QWidget* ownerWindow() const;

    QTimer* const m_timer;
    Action m_action;
    Condition m_condition;
    QPointer<QWidget> m_owner;
    std::function<void()> m_emergencyExit;
    int m_interval = kInitialInterval;
    bool m_created = false;
    bool m_watching = false;
    bool m_inTick = false;
    bool m_timedOut = false;
};

} // namespace tolvane
