#pragma once

#include "common/call_arguments.h"
#include "common/call_log.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace tolvane {

namespace broker {
class TCCOWQZKBroker;
}

// What the command line says about the server session.
struct SessionArguments {
    QString server;
    QString port;
    bool debug = false;     // DEBUG
    bool showCalls = false; // SHOWRPCS
};

inline constexpr int kDefaultListenerPort = 9200;
inline constexpr int kSessionCallTimeLimit = 300;

// DEBUG and SHOWRPCS in any case; S or SERVER and P or PORT (names in any case, the value up to
// any second "="); the last of each wins.
SessionArguments ReadSessionArguments(const QStringList& arguments);
// The port as a whole number; 9200 when it is not one.
int ListenerPortNumber(const QString& port);

inline const QString kServerErrorCaption = QStringLiteral("Server Error");
inline const QString kServerErrorPrefix =
    QStringLiteral("An error occurred on the server.\r\n\r\n");

// The windows' way to the server: owns the program's one broker, connects and signs on,
// restores the base application context before every call, runs a procedure with an argument
// list, shows errors of the server itself to the user, and logs the recent calls.
class CallLayer {
public:
    // Asks which server to use when the command line does not name it; returns 1 (OK) with
    // server and port filled, or 2 (Cancel).
    using ServerChooser = std::function<int(QString& server, QString& port)>;
    // Runs once, right after the broker is created: plugs in the sign-on windows (or, in tests,
    // codes for a sign-on without window).
    using BrokerSetup = std::function<void(broker::TCCOWQZKBroker& broker)>;
    // Makes the broker object (tests put in one that injects faults).
    using BrokerFactory = std::function<std::unique_ptr<broker::TCCOWQZKBroker>()>;

    // arguments: the program's command line after the program name.
    explicit CallLayer(QStringList arguments = {});
    ~CallLayer();
    CallLayer(const CallLayer&) = delete;
    CallLayer& operator=(const CallLayer&) = delete;

    const QStringList& arguments() const { return m_arguments; }

    // Without a chooser the broker's own settings (server and listener port) are used.
    void setServerChooser(ServerChooser chooser) { m_chooseServer = std::move(chooser); }
    void setBrokerSetup(BrokerSetup setup) { m_brokerSetup = std::move(setup); }
    void setBrokerFactory(BrokerFactory factory) { m_makeBroker = std::move(factory); }
    // Ends the program at once (a server error that took the connection with it).
    void setProgramEnd(std::function<void()> end) { m_endProgram = std::move(end); }
    // Receives the procedure name before each call and an empty text after it, with SHOWRPCS.
    void setStatusText(std::function<void(const QString&)> status) {
        m_statusText = std::move(status);
    }

    // Connects, signs on and opens the application context; true when all of it succeeded and
    // the broker is still connected. Shows "Error" for a failure other than a cancelled sign-on;
    // a cancelled server choice returns false without a message.
    bool OpenServerSession(const QString& context);

    // Runs the procedure; its answer stays in the broker's results until the next call.
    void CallRemote(const QString& procedure, const CallArgs& arguments = {});
    // The first answer line, empty when there is none.
    QString CallRemoteLine(const QString& procedure, const CallArgs& arguments = {});
    // The same for a filing (broker/filing_call.h): never unsent in silence. When the broker is
    // not connected, or the connection breaks during the call, it throws broker::EBrokerError
    // with "The connection to the server was lost; nothing was filed". An error on the server
    // is thrown too (code 20002, without the "Server Error" box), since a filing it stopped
    // has no answer to read; other failures are handled as for CallRemote.
    void CallFiling(const QString& procedure, const CallArgs& arguments = {});
    QString CallFilingLine(const QString& procedure, const CallArgs& arguments = {});
    // The broker's answer lines of the last call.
    const QStringList& Results();
    // True when the signed-on user holds the security key.
    bool UserHasKey(const QString& key);

    int CallLogCount() const { return m_log.Count(); }
    int CallLogLimit() const { return m_log.Limit(); }
    void SetCallLogLimit(int limit) { m_log.SetLimit(limit); }
    void LoadCallLogEntry(QStringList& lines, int index) const { m_log.LoadEntry(lines, index); }
    // The call history viewer, modal over parent.
    void ShowCallHistory(QWidget* parent);

    // The program's broker, created on first use.
    broker::TCCOWQZKBroker& Broker();
    bool HasBroker() const { return m_broker != nullptr; }
    // The broker's message of its last failure; empty when there is no broker.
    QString LastErrorText() const;
    bool ShowCalls() const { return m_showCalls; }
    const QString& BaseContext() const { return m_baseContext; }
    const QString& CurrentContext() const { return m_currentContext; }

    // Opens the application context; on success it becomes current (and base, when there is
    // none yet).
    bool SetContext(const QString& context);

    // Fills the broker for a call: no procedure name throws "No RPC Name"; parameters cleared,
    // the procedure set and the arguments loaded.
    void SetParam(const QString& procedure, const CallArgs& arguments);

private:
    enum class CallKind { ordinary, filing };

    void restoreBaseContext();
    void call(const QString& procedure, const CallArgs& arguments, CallKind kind);
    void callBroker(CallKind kind);
    QString firstResultLine();

    QStringList m_arguments;
    ServerChooser m_chooseServer;
    BrokerSetup m_brokerSetup;
    BrokerFactory m_makeBroker;
    std::function<void()> m_endProgram;
    std::function<void(const QString&)> m_statusText;
    std::unique_ptr<broker::TCCOWQZKBroker> m_broker;
    QString m_baseContext;
    QString m_currentContext;
    bool m_showCalls = false;
    CallLog m_log;
};

} // namespace tolvane
