#pragma once

#include "broker/socket_layer.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;

namespace tolvane {

// The borderless window shown while Tolvane connects and loads the patient.
class TfrmSplashTolvane : public QWidget {
    Q_OBJECT

public:
    // programFile: the program whose version is shown (the running one by default).
    explicit TfrmSplashTolvane(const QString& programFile, QWidget* parent = nullptr);
    explicit TfrmSplashTolvane(QWidget* parent = nullptr);

    // The longest showNow waits for the window system to show the window.
    static constexpr int kExposeWaitMs = 500;

    // Shows the window and paints it before the load blocks the event loop: waits for the
    // window to be shown on the screen, kExposeWaitMs at most.
    void showNow();
    // The line that tells what the load waits for, painted at once (the waits block the event
    // loop); an empty text clears it.
    void showWaiting(const QString& text);
    QString waitingText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* const lblSplash;
    QLabel* const lblVersion;
    QPlainTextEdit* const memDisclaimer;
    QLabel* const lblWaiting;
};

// While it lives, a wait of this thread on the server that lasts longer than kShownAfter puts
// "Waiting for the server at HOST:PORT..." on the splash and keeps the splash painted until the
// server answers (or the wait fails).
class ServerWaitNotice : public broker::net::WaitObserver {
public:
    static constexpr std::chrono::milliseconds kShownAfter{1000};

    // server: "HOST:PORT" of the server waited for.
    ServerWaitNotice(TfrmSplashTolvane& splash, std::function<QString()> server);
    ~ServerWaitNotice() override;
    ServerWaitNotice(const ServerWaitNotice&) = delete;
    ServerWaitNotice& operator=(const ServerWaitNotice&) = delete;

    void waiting(std::chrono::milliseconds soFar) override;
    void waitOver() override;

private:
    TfrmSplashTolvane& m_splash;
    std::function<QString()> m_server;
    broker::net::WaitObserver* m_previous;
    bool m_shown = false;
};

} // namespace tolvane
