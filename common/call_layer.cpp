/*
 * Carries the windows' remote calls over one broker that is created on first need.
 * OpenServerSession settles server and port, connects and opens the first context, which becomes
 * the base. Each later call loads its arguments, returns to the base context if another is
 * current, and then runs in callBroker, which also writes the log. Ordinary calls and filings
 * share this path and differ in failure: without a connection an ordinary call ends with empty
 * results, while a filing throws.
 */
#include "common/call_layer.h"

#include "broker/broker_error.h"
#include "broker/filing_call.h"
#include "broker/hourglass.h"
#include "broker/qzk_broker.h"
#include "common/alert_box.h"
#include "common/call_history_window.h"

#include <cstdlib>

namespace tolvane {

using broker::EBrokerError;
using broker::TCCOWQZKBroker;

// Arguments that match nothing are skipped, "DEBUG=1" among them, because its "=" makes it a name
// and value. "S=" stores an empty server, which OpenServerSession treats like none given.
SessionArguments ReadSessionArguments(const QStringList& arguments) {
    SessionArguments session;
    for (const QString& argument : arguments) {
        if (argument.compare(QLatin1String("DEBUG"), Qt::CaseInsensitive) == 0) {
            session.debug = true;
        } else if (argument.compare(QLatin1String("SHOWRPCS"), Qt::CaseInsensitive) == 0) {
            session.showCalls = true;
        } else if (argument.contains('=')) {
            const QString name = argument.section('=', 0, 0).toUpper();
            const QString value = argument.section('=', 1, 1);
            if (name == QLatin1String("S") || name == QLatin1String("SERVER")) {
                session.server = value;
            } else if (name == QLatin1String("P") || name == QLatin1String("PORT")) {
                session.port = value;
            }
        }
    }
    return session;
}

// "9300" gives 9300, and "" or "abc" gives the default. "0" and "-1" are whole numbers and come
// back unchanged, so the caller has to check the range.
int ListenerPortNumber(const QString& port) {
    bool ok = false;
    const int number = port.toInt(&ok);
    return ok ? number : kDefaultListenerPort;
}

CallLayer::CallLayer(QStringList arguments)
    : m_arguments(std::move(arguments)), m_endProgram([] { std::exit(EXIT_FAILURE); }) {}

// Defined here, where the broker's type is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
CallLayer::~CallLayer() = default;

TCCOWQZKBroker& CallLayer::Broker() {
    if (!m_broker) {
        m_broker = m_makeBroker ? m_makeBroker() : std::make_unique<TCCOWQZKBroker>();
        m_broker->setKernelLogIn(true);
        m_broker->LogIn().Mode = broker::lmAppHandle;
        m_broker->setClearParameters(true);
        m_broker->setClearResults(true);
        m_broker->setDebugMode(false);
        // Runs after the defaults above, so the setup can override them. m_broker is already set,
        // so a setup that calls Broker() gets this same object. A factory or setup installed after
        // the first use has no effect.
        if (m_brokerSetup) {
            m_brokerSetup(*m_broker);
        }
    }
    return *m_broker;
}

bool CallLayer::OpenServerSession(const QString& context) {
    const SessionArguments session = ReadSessionArguments(m_arguments);
    if (session.showCalls) {
        m_showCalls = true;
    }
    QString server = session.server;
    QString port = session.port;
    // One missing value is enough to ask the chooser, which receives the other as given. Without a
    // chooser, only the missing value is taken from the broker.
    if (server.isEmpty() || port.isEmpty()) {
        if (m_chooseServer) {
            if (m_chooseServer(server, port) == 2) {
                return false;
            }
        } else {
            if (server.isEmpty()) {
                server = Broker().Server();
            }
            if (port.isEmpty()) {
                port = QString::number(Broker().ListenerPort());
            }
        }
    }
    try {
        TCCOWQZKBroker& broker = Broker();
        broker.setServer(server);
        const int portNumber = ListenerPortNumber(port);
        // Zero or a negative number leaves the broker's own port in place.
        if (portNumber > 0) {
            broker.setListenerPort(portNumber);
        }
        broker.setDebugMode(session.debug);
        broker.setConnected(true);
        // The connection is checked again after the context opens, since it may have gone in the
        // meantime.
        const bool opened = SetContext(context) && broker.Connected();
        // Set only now, so connecting and opening the context run under the limit the broker had
        // before.
        broker.setCallTimeLimit(kSessionCallTimeLimit);
        return opened;
    } catch (const EBrokerError& e) {
        // A cancelled sign-on is the user's choice, not a failure to report.
        if (e.Code() != broker::kCodeSignOnNotCompleted) {
            AlertBox(QString::fromStdString(e.what()), QStringLiteral("Error"), kMbIconError);
        }
        return false;
    }
}

// Only the first success sets the base. With base A, opening B makes B current until the next
// call, which returns to A. A failed opening empties the current context, so the next call opens
// the base again.
bool CallLayer::SetContext(const QString& context) {
    const bool opened = Broker().OpenContext(context);
    if (opened) {
        m_currentContext = context;
        if (m_baseContext.isEmpty()) {
            m_baseContext = context;
        }
    } else {
        m_currentContext.clear();
    }
    return opened;
}

// Before any context has opened both names are empty and equal, so nothing is sent. After a
// failure the names differ, and the next call tries again.
void CallLayer::restoreBaseContext() {
    if (m_currentContext == m_baseContext) {
        return;
    }
    if (Broker().OpenContext(m_baseContext)) {
        m_currentContext = m_baseContext;
    } else {
        m_currentContext.clear();
    }
}

void CallLayer::SetParam(const QString& procedure, const CallArgs& arguments) {
    // Checked before Broker(), so a call without a name neither creates a broker nor disturbs the
    // last call's results.
    if (procedure.isEmpty()) {
        throw ECallArgumentError(kNoRpcName.toStdString());
    }
    TCCOWQZKBroker& broker = Broker();
    broker.setClearParameters(true);
    broker.setRemoteProcedure(procedure);
    LoadCallArguments(broker.Param(), arguments);
}

void CallLayer::call(const QString& procedure, const CallArgs& arguments, CallKind kind) {
    const broker::HourglassCursor busy;
    // Comes before the context is restored, so that an argument that cannot be sent throws before
    // anything goes to the server.
    SetParam(procedure, arguments);
    if (kind == CallKind::filing && !Broker().Connected()) {
        // Not even the context is restored: nothing goes out for a filing without its link.
        Broker().Param().Clear();
        // Emptied so that a caller who catches the error cannot take the previous call's answer
        // for this one's.
        Broker().setResults({});
        throw broker::ConnectionLostError();
    }
    restoreBaseContext();
    callBroker(kind);
}

void CallLayer::CallRemote(const QString& procedure, const CallArgs& arguments) {
    call(procedure, arguments, CallKind::ordinary);
}

QString CallLayer::CallRemoteLine(const QString& procedure, const CallArgs& arguments) {
    CallRemote(procedure, arguments);
    return firstResultLine();
}

void CallLayer::CallFiling(const QString& procedure, const CallArgs& arguments) {
    call(procedure, arguments, CallKind::filing);
}

QString CallLayer::CallFilingLine(const QString& procedure, const CallArgs& arguments) {
    CallFiling(procedure, arguments);
    return firstResultLine();
}

QString CallLayer::firstResultLine() {
    const QStringList& results = Broker().Results();
    return results.isEmpty() ? QString() : results.front();
}

// Does not go through Broker(), so asking for the error never creates one.
QString CallLayer::LastErrorText() const {
    return m_broker ? m_broker->LastErrorText() : QString();
}

const QStringList& CallLayer::Results() {
    return Broker().Results();
}

// Only a first line of exactly "1" counts; without a connection the line is empty and the answer
// is false.
bool CallLayer::UserHasKey(const QString& key) {
    return CallRemoteLine(QStringLiteral("QLWU HASKEY"), {key}) == QLatin1String("1");
}

void CallLayer::callBroker(CallKind kind) {
    TCCOWQZKBroker& broker = Broker();
    if (m_showCalls && m_statusText) {
        m_statusText(broker.RemoteProcedure());
    }
    // Tested here as well as in call(), because restoring the context in between can lose the
    // connection. An ordinary call returns quietly and is not logged.
    if (!broker.Connected()) {
        broker.setResults({});
        if (kind == CallKind::filing) {
            throw broker::ConnectionLostError();
        }
        return;
    }
    m_log.MakeRoom();
    // Built before the call runs, while the broker still holds the procedure and parameters as
    // they will be sent.
    QStringList entry =
        CallLogEntryHead(broker.RemoteProcedure(), m_currentContext, m_baseContext, broker.Param());
    try {
        if (kind == CallKind::filing) {
            broker::ExecuteFiling(broker);
        } else {
            broker.Execute();
        }
    } catch (const EBrokerError& e) {
        if (e.Code() != broker::kCodeServerError) {
            // Other failures go to the caller without a box, and the entry is dropped unlogged.
            throw;
        }
        if (kind == CallKind::filing && broker.Connected()) {
            // An error on the server is no answer: the filing failed, and its caller says
            // what was filed before it. Logged as any call is.
            AppendCallLogResults(entry, {});
            m_log.Append(std::move(entry));
            throw;
        }
        AlertBox(kServerErrorPrefix + QString::fromStdString(e.Action()), kServerErrorCaption,
                 kMbOk);
        if (!broker.Connected()) {
            // The default ends the process here. If a replacement returns, a filing throws and an
            // ordinary call goes on to be logged.
            if (m_endProgram) {
                m_endProgram();
            }
            if (kind == CallKind::filing) {
                throw broker::ConnectionLostError(&e);
            }
        }
    }
    // An ordinary call whose server error was shown also arrives here and is logged with whatever
    // results the broker holds.
    AppendCallLogResults(entry, broker.Results());
    m_log.Append(std::move(entry));
    if (m_showCalls && m_statusText) {
        m_statusText(QString());
    }
}

void CallLayer::ShowCallHistory(QWidget* parent) {
    TfrmBroker window(*this, parent);
    // Blocks until the viewer closes; its done() sets the log limit on this object.
    window.exec();
}

} // namespace tolvane
