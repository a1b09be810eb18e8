#pragma once

#include "broker/broker_error.h"
#include "broker/params.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::broker {

class TQZKWinsock;

enum TShowErrorMsgs { semRaise, semQuiet };
enum TLoginMode { lmAVCodes, lmAppHandle, lmNTToken };

// Sign-on settings and the state the last sign-on left.
struct TMondrelLogin {
    QString HandleToken;
    QString AccessCode;
    QString VerifyCode;
    QString Division;
    TLoginMode Mode = lmAVCodes;
    QStringList Divisions;
    bool MultipleDivisions = false;
    QString UserNumber;
    QString FailureText;
    bool PromptDivision = false;
};

// The signed-on user: the nine lines of "ZRS GET USER INFO".
struct TMondrelUser {
    std::array<QString, 9> Fields;
    const QString& Name() const { return Fields[1]; }
    const QString& Division() const { return Fields[3]; }
    const QString& PersonId() const { return Fields[8]; }
};

// The windows the broker needs during a connect. They belong to a higher layer, which plugs
// them in here; without them the broker signs on only without a window.
struct BrokerWindows {
    // The sign-on window, called when the setup answer (setup, its lines from 1) shows that the
    // user still has to sign on and names a server. It runs the whole window sign-on ("ZRS INTRO
    // MSG", "ZRS AV CODE", verify code change, sets LogIn().FailureText on cancel) and returns
    // true when the user signed on. Unset: the sign-on fails with "Sign-on window not available".
    std::function<bool(class TQZKBroker& broker, const QStringList& setup)> signOn;
    // The division window: items as "(number) name", preselected the user's default (-1 none);
    // returns the chosen item, or empty text when the user cancelled. Unset: no choice.
    std::function<QString(const QStringList& items, int preselected)> chooseDivision;
    // A plain message box (debug instructions, a failed broker information call).
    // Unset: a message box when a widget application runs, else standard error.
    std::function<void(const QString& text)> showMessage;
    // Runs around the whole window sign-on (setup, window and division step), which it gets as
    // steps: it switches what must be switched while the windows run (the application's
    // exception handler, the foreground window) and returns what steps returned.
    // Unset: the steps run as they are.
    std::function<bool(class TQZKBroker& broker, const std::function<bool()>& steps)> windowSession;
};

// The program's way to the server: holds the server, the next remote procedure with its
// parameters and the result lines; connecting opens the link, signs on and opens an empty
// context; every call runs over the link within the call time limit.
class TQZKBroker : public QObject {
    Q_OBJECT
public:
    using CallFailureHandler = std::function<void(TQZKBroker* sender)>;
    using KeepAliveErrorHandler = std::function<void(TQZKBroker* sender, const QString& message)>;

    static constexpr int kDefaultKeepAliveMs = 81000;
    static constexpr int kMinCallTimeLimit = 30;

    explicit TQZKBroker(QObject* owner = nullptr);
    ~TQZKBroker() override;

    bool ClearParameters() const { return m_clearParameters; }
    virtual void setClearParameters(bool value);
    bool ClearResults() const { return m_clearResults; }
    virtual void setClearResults(bool value);
    // Reading: connected and signed on. Writing true connects, false disconnects.
    bool Connected() const { return m_connected; }
    virtual void setConnected(bool value);
    bool DebugMode() const { return m_debugMode; }
    void setDebugMode(bool value) { m_debugMode = value; }
    int ListenerPort() const { return m_listenerPort; }
    void setListenerPort(int value) { m_listenerPort = value; }
    const QStringList& Results() const { return m_results; }
    virtual void setResults(const QStringList& lines);
    QString RemoteProcedure() const { return m_remoteProcedure; }
    void setRemoteProcedure(const QString& name); // at most 100 characters
    QString RpcVersion() const { return m_rpcVersion; }
    void setRpcVersion(const QString& version); // at most 255 characters
    QString Server() const { return m_server; }
    virtual void setServer(const QString& server); // at most 255 characters
    bool KernelLogIn() const { return m_kernelLogIn; }
    virtual void setKernelLogIn(bool value) { m_kernelLogIn = value; }
    TShowErrorMsgs ShowErrorMsgs() const { return m_showErrorMsgs; }
    void setShowErrorMsgs(TShowErrorMsgs value) { m_showErrorMsgs = value; }
    TMondrelLogin& LogIn() { return m_logIn; }
    bool IsBackwardCompatibleConnection() const { return m_backwardCompatible; }
    void setIsBackwardCompatibleConnection(bool value) { m_backwardCompatible = value; }
    bool OldConnectionOnly() const { return m_oldConnectionOnly; }
    void setOldConnectionOnly(bool value) { m_oldConnectionOnly = value; }
    TParams& Param() { return m_params; }
    int CallTimeLimit() const { return m_callTimeLimit; }
    virtual void setCallTimeLimit(int seconds); // never below 30
    int LinkHandle() const { return m_linkHandle; }
    void setLinkHandle(int handle) { m_linkHandle = handle; }
    QString ClientVersion() const { return m_clientVersion; }
    QString ContextOption() const { return m_contextOption; }
    QString LastErrorText() const { return m_lastErrorText; }
    const TMondrelUser& UserInfo() const { return m_userInfo; }
    virtual void setUserInfo(const TMondrelUser& user) { m_userInfo = user; }
    QString SilentCodes() const { return m_silentCodes; }
    void setSilentCodes(const QString& codes); // "access;verify", at most 255 characters
    void setOnCallFailure(CallFailureHandler handler) { m_onCallFailure = std::move(handler); }
    void setOnKeepAliveError(KeepAliveErrorHandler handler) {
        m_onKeepAliveError = std::move(handler);
    }
    void setWindows(BrokerWindows windows) { m_windows = std::move(windows); }
    // A window that works for the broker (the verify code change) records its failure here and
    // hands it on as a call failure would be.
    void setLastErrorText(const QString& text) { m_lastErrorText = text; }
    const CallFailureHandler& OnCallFailure() const { return m_onCallFailure; }

    // Runs the call; Results receives the reply lines (after emptying when ClearResults).
    virtual void Execute();
    // lines is replaced by the reply lines; Results stays as it is.
    virtual void ExecuteLines(QStringList& lines);
    // The reply as it came; the other three are built on it.
    virtual QString ExecuteRaw();
    virtual QString ExecuteText();
    // Opens the application context option; false when the server refuses it.
    virtual bool OpenContext(const QString& option);
    // The keep-alive call "QZK IM HERE", leaving the broker's own call state as it was.
    virtual void KeepAlive();

    // Signs the user on over the open link; raises 20004 when the user is not signed on.
    void SignOn();
    bool SilentSignOn();
    void FetchUserInfo();
    bool SelectDivision();
    bool SetDivision(const QString& number);
    void FetchBrokerInfo();

    int KeepAliveInterval() const { return m_keepAlive.interval(); }
    bool KeepAliveActive() const { return m_keepAlive.isActive(); }
    TQZKWinsock& Link() { return *m_link; }

    // Brokers in the process-wide connection registry, with their link handles as text.
    static std::vector<std::pair<QString, TQZKBroker*>> Connections();

protected:
    // The callback protocol debug text differs between the broker kinds.
    virtual QString debugInstructions() const;
    // Whether a failed sign-on without window falls back to the window and the division is
    // left to the window sign-on.
    virtual bool usesWindowFallback() const { return false; }

private:
    void connectLink();
    void disconnectLink();
    void registerConnection();
    void unregisterConnection();
    bool windowSignOn();
    bool windowSignOnSteps();
    bool silentDivisionStep();
    // The division window on the lines of "ZRS DIVISION GET", then "ZRS DIVISION SET".
    bool chooseDivision(const QStringList& lines);
    void startAgentProgram();
    void showMessage(const QString& text) const;
    QStringList callForLines(const QString& name);
    // ExecuteRaw's work, with the reply still in wire bytes where the link received them: valid
    // until the link's next exchange, so the callers convert it at once.
    std::string_view callServer();
    QString failureText(const QString& message) const;

    bool m_clearParameters = true;
    bool m_clearResults = true;
    bool m_connected = false;
    bool m_connecting = false;
    bool m_debugMode = false;
    int m_listenerPort = 9200;
    QStringList m_results;
    QString m_remoteProcedure;
    QString m_rpcVersion = QStringLiteral("0");
    QString m_server = QStringLiteral("BROKERSERVER");
    bool m_kernelLogIn = true;
    TShowErrorMsgs m_showErrorMsgs = semRaise;
    TMondrelLogin m_logIn;
    bool m_backwardCompatible = true;
    bool m_oldConnectionOnly = false;
    TParams m_params;
    int m_callTimeLimit = kMinCallTimeLimit;
    int m_linkHandle = 0;
    QString m_clientVersion = QStringLiteral("QZK*1.1*40");
    QString m_contextOption;
    QString m_lastErrorText;
    TMondrelUser m_userInfo;
    QString m_silentCodes;
    CallFailureHandler m_onCallFailure;
    KeepAliveErrorHandler m_onKeepAliveError;
    BrokerWindows m_windows;
    QTimer m_keepAlive;
    std::unique_ptr<TQZKWinsock> m_link;
};

// The program's broker: falls back to the sign-on window when a sign-on without window fails.
// It can share the signed-on user with other programs through a context manager; none is
// attached in this program, so that part is left out.
class TCCOWQZKBroker : public TQZKBroker {
    Q_OBJECT
public:
    explicit TCCOWQZKBroker(QObject* owner = nullptr) : TQZKBroker(owner) {}

protected:
    QString debugInstructions() const override;
    bool usesWindowFallback() const override { return true; }
};

// The broker's encipherment of codes and option names, over the shared code table.
QString EncipherCode(const QString& text);

} // namespace tolvane::broker
