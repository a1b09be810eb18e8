/*
 * Runs remote procedure calls over a link to a server, and opens, signs on, keeps alive and closes
 * that link. Each way of executing ends in callServer, which connects first when needed, converts
 * the parameters to wire form, makes the call and then reports a failure through a handler, an
 * exception or just the stored error text. Connecting signs on with calls of its own, so
 * callServer and connectLink are re-entered while m_connecting is set. Brokers can share one
 * socket: a process-wide registry lists who uses which handle, and the last user to leave closes
 * it.
 */
#include "broker/qzk_broker.h"

#include "broker/encipher.h"
#include "broker/hourglass.h"
#include "broker/qzk_winsock.h"
#include "broker/registry_store.h"
#include "broker/server_entry.h"
#include "broker/wire_text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QScopeGuard>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

namespace tolvane::broker {

namespace {

constexpr int kMaxRemoteProcedure = 100;
// Longer texts are cut to these lengths without an error.
constexpr int kMaxShortText = 255;
const QString kKeepAliveName = QStringLiteral("QZK IM HERE");
const QString kKeepAliveVersion = QStringLiteral("1.106");
const QString kCreateContext = QStringLiteral("QZK CREATE CONTEXT");
// OpenContext looks for this text in an error message to tell a refused option from a real
// failure, so it has to match the server's wording.
const QString kNoAccessToOption = QStringLiteral("does not have access to option");

using Registry = std::vector<std::pair<QString, TQZKBroker*>>;
// Created at the first registration, freed when it becomes empty.
std::unique_ptr<Registry> g_connections;

// "0" gives false and "2" gives true; text that is not a whole number, such as "yes" or an empty
// one, gives the fallback.
bool WholeNumberTrue(const QString& text, bool fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value != 0 : fallback;
}

// Counts lines from 1, as the server's answers are described; a line past the end reads as empty,
// so callers need no size check.
QString Line(const QStringList& lines, int number) {
    return lines.value(number - 1);
}

// Counts pieces from 1: piece 2 of "12^North^500" is "North". A missing piece is empty.
QString CaretPiece(const QString& text, int n) {
    return text.section(QLatin1Char('^'), n - 1, n - 1);
}

// A whole number read as the server writes it: leading digits, a sign allowed; 0 otherwise.
long long LeadingNumber(const QString& text) {
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
        negative = t[i] == '-';
        ++i;
    }
    long long value = 0;
    // The bound stops the loop before the multiplication could overflow; digits after that point
    // are ignored.
    for (; i < t.size() && t[i].isDigit() && value < LLONG_MAX / 10 - 10; ++i) {
        value = value * 10 + t[i].digitValue();
    }
    return negative ? -value : value;
}

// The result has one element for each slot, with a default one where a slot has no record, so that
// parameter numbers on the wire match the indexes here.
std::vector<WireParam> ToWireParams(const TParams& params) {
    std::vector<WireParam> wire(static_cast<size_t>(params.Count()));
    for (int i = 0; i < params.Count(); ++i) {
        const TParamRecord* record = params.At(i);
        if (!record) {
            continue;
        }
        WireParam& out = wire[static_cast<size_t>(i)];
        // The cast relies on both enumerations listing their types in the same order.
        out.type = static_cast<WireParamType>(record->ParamType);
        out.value = ToWire(record->Value);
        out.mult.reserve(static_cast<size_t>(record->Mult.Count()));
        for (const auto& [subscript, value] : record->Mult.Entries()) {
            out.mult.emplace_back(ToWire(subscript), ToWire(value));
        }
    }
    return wire;
}

// The wire writes some changes back into the parameters: byte 1 for an empty list value, and
// ".x" as a list's value under the callback protocol.
void TakeBackWireChanges(TParams& params, const std::vector<WireParam>& wire) {
    for (int i = 0; i < params.Count() && i < static_cast<int>(wire.size()); ++i) {
        // At is used for the test because the index operator would create a record in an empty
        // slot.
        const TParamRecord* record = params.At(i);
        if (!record ||
            (record->ParamType != TParamType::list && record->ParamType != TParamType::global)) {
            continue;
        }
        TParamRecord& r = params[i];
        const WireParam& w = wire[static_cast<size_t>(i)];
        // Compared in wire form, so that an unchanged value keeps its own text and is not replaced
        // by one converted there and back.
        if (ToWire(r.Value) != w.value) {
            r.Value = FromWire(w.value);
        }
        for (int p = 0; p < r.Mult.Count() && p < static_cast<int>(w.mult.size()); ++p) {
            // Just values that were empty here and came back filled are taken over; the other list
            // values stay as the caller set them.
            if (r.Mult.Entries()[p].second.isEmpty() &&
                !w.mult[static_cast<size_t>(p)].second.empty()) {
                r.Mult.setValueAt(p, FromWire(w.mult[static_cast<size_t>(p)].second));
            }
        }
    }
}

QString MessageOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

TQZKBroker::TQZKBroker(QObject* owner)
    : QObject(owner), m_params(this), m_link(std::make_unique<TQZKWinsock>()) {
    m_clearParameters = WholeNumberTrue(
        ReadRegTextDefault(RegistryRoot::localMachine, kBrokerKey, "ClearParameters", "1"), true);
    m_clearResults = WholeNumberTrue(
        ReadRegTextDefault(RegistryRoot::localMachine, kBrokerKey, "ClearResults", "1"), true);
    m_server = ReadRegTextDefault(RegistryRoot::localMachine, kBrokerKey, "Server", "BROKERSERVER")
                   .left(kMaxShortText);
    bool ok = false;
    const int port =
        ReadRegTextDefault(RegistryRoot::localMachine, kBrokerKey, "ListenerPort", "9200")
            .trimmed()
            .toInt(&ok);
    // "70000", "0" and "abc" all end up as 9200.
    m_listenerPort = (ok && port > 0 && port <= 65535) ? port : 9200;

    m_keepAlive.setInterval(kDefaultKeepAliveMs);
    // The timer is merely wired up here; connectLink starts it once there is a link.
    connect(&m_keepAlive, &QTimer::timeout, this, &TQZKBroker::KeepAlive);
}

// Takes the broker out of the registry before it goes, so that no entry points to a destroyed
// object; the socket stays open if another broker uses it.
TQZKBroker::~TQZKBroker() {
    setConnected(false);
}

// Switching this on also empties the current parameters at once, so code that needs them later has
// to save them first, as KeepAlive and SignOn do.
void TQZKBroker::setClearParameters(bool value) {
    m_clearParameters = value;
    if (value) {
        m_params.Clear();
    }
}

void TQZKBroker::setClearResults(bool value) {
    m_clearResults = value;
    if (value) {
        m_results.clear();
    }
}

void TQZKBroker::setResults(const QStringList& lines) {
    m_results = lines;
}

void TQZKBroker::setRemoteProcedure(const QString& name) {
    m_remoteProcedure = name.left(kMaxRemoteProcedure);
}

void TQZKBroker::setRpcVersion(const QString& version) {
    m_rpcVersion = version.left(kMaxShortText);
}

void TQZKBroker::setServer(const QString& server) {
    // Cut before the comparison, so that setting the same overlong name twice does not drop the
    // connection.
    const QString value = server.left(kMaxShortText);
    if (value == m_server) {
        return;
    }
    // The open link leads to the old server; the next call connects to the new one.
    if (m_connected) {
        setConnected(false);
    }
    m_server = value;
}

void TQZKBroker::setCallTimeLimit(int seconds) {
    if (seconds != m_callTimeLimit) {
        // Limits below the minimum are raised to it.
        m_callTimeLimit = std::max(seconds, kMinCallTimeLimit);
    }
}

void TQZKBroker::setSilentCodes(const QString& codes) {
    m_silentCodes = codes.left(kMaxShortText);
}

// Adds what the sign-on recorded as a second line, so the caller sees both the failed call and the
// reason behind it.
QString TQZKBroker::failureText(const QString& message) const {
    return m_logIn.FailureText.isEmpty() ? message : message + "\n" + m_logIn.FailureText;
}

// A handler set by the application comes first, then a message box, and standard error where there
// is no GUI application object.
void TQZKBroker::showMessage(const QString& text) const {
    const MessageCursor normal;
    if (m_windows.showMessage) {
        m_windows.showMessage(text);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox::information(nullptr, QString(), text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
}

// Returns a copy, so a caller can walk it while brokers register, leave or free the registry.
std::vector<std::pair<QString, TQZKBroker*>> TQZKBroker::Connections() {
    return g_connections ? *g_connections : Registry{};
}

void TQZKBroker::registerConnection() {
    try {
        if (!g_connections) {
            g_connections = std::make_unique<Registry>();
        }
        // The handle is stored as decimal text. Several entries may carry the same one, which is
        // how disconnectLink sees that a socket is shared.
        g_connections->emplace_back(QString::number(m_linkHandle), this);
    } catch (const std::bad_alloc&) {
        m_link->RaiseLinkError("store connection", kCodeRegistryNotCreated);
    }
}

void TQZKBroker::unregisterConnection() {
    if (!g_connections) {
        return;
    }
    auto& list = *g_connections;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const auto& entry) { return entry.second == this; }),
               list.end());
    if (list.empty()) {
        g_connections.reset();
    }
}

// Both error texts are cleared even when the state does not change. As callServer comes through
// here before each call, code that records a failure text has to do so after its last call.
void TQZKBroker::setConnected(bool value) {
    m_lastErrorText.clear();
    m_logIn.FailureText.clear();
    if (value == m_connected) {
        return;
    }
    if (value) {
        connectLink();
    } else {
        disconnectLink();
    }
}

QString TQZKBroker::debugInstructions() const {
    return QStringLiteral("Control of debugging has been moved from the client to the server.");
}

QString TCCOWQZKBroker::debugInstructions() const {
    return QStringLiteral("Control of debugging FOR UCX OR NON-CALLBACK CONNECTIONS has been "
                          "moved from the client to the server.");
}

void TQZKBroker::startAgentProgram() {
    // The client agent is optional here: run it only when the setting names one that exists.
    const QString folder = ReadRegText(RegistryRoot::localMachine, kBrokerKey, "BrokerDr");
    if (folder.isEmpty()) {
        return;
    }
    const QFileInfo program(QDir(folder).filePath("Pordix.Exe"));
    if (program.isFile() && program.isExecutable()) {
        // Started detached and not waited for; connecting goes on whether or not it runs.
        QProcess::startDetached(program.absoluteFilePath(), {});
    }
}

// Either joins a link whose handle was given beforehand, without signing on again, or opens one,
// signs on and opens an empty context. m_connected becomes true at the very end, so until then
// m_connecting is what lets the sign-on's own calls through.
void TQZKBroker::connectLink() {
    // The sign-on's calls come back here through callServer; without this return they would start
    // a second connect inside the first.
    if (m_connecting) {
        return;
    }
    m_connecting = true;
    bool openedHere = false;
    bool registered = false;
    try {
        if (m_linkHandle != 0) {
            registerConnection();
            registered = true;
            m_keepAlive.start();
        } else {
            startAgentProgram();
            if (m_debugMode && !m_oldConnectionOnly) {
                showMessage(
                    debugInstructions() +
                    " To start a Debug session, do the following:\r\n\r\n"
                    "1. On the server, set initial breakpoints where desired.\r\n"
                    "2. DO DEBUG^QZKTCPM.\r\n"
                    "3. Enter a unique Listener port number (i.e., a port number not in general "
                    "use).\r\n"
                    "4. Connect the client application using the port number entered in Step "
                    "#3.");
            }
            // The link's options are set before Connect, which gets just the remaining ones as
            // arguments.
            m_link->IsBackwardsCompatible = m_backwardCompatible;
            m_link->OldConnectionOnly = m_oldConnectionOnly;
            m_link->CallbackPeers.clear();
            for (const QString& peer : CallbackPeersOf(m_server, m_listenerPort)) {
                m_link->CallbackPeers.push_back(ToWire(peer));
            }
            m_linkHandle =
                m_link->Connect(m_debugMode, ToWire(m_server), m_callTimeLimit, m_listenerPort);
            // Set after Connect has returned, so a failure inside Connect itself does not lead to
            // closing a link that was not opened.
            openedHere = true;
            SignOn();
            m_keepAlive.start();
            // Has to come before OpenContext: its helper broker uses the same handle and, on
            // leaving, closes the socket unless it finds another entry for it.
            registerConnection();
            registered = true;
            OpenContext(QString());
        }
        m_connected = true;
        m_connecting = false;
    } catch (const EBrokerError& e) {
        // A link this connect opened is closed whatever failed, so that no socket, registry
        // entry or keep-alive outlives the failed connect.
        m_keepAlive.stop();
        if (registered) {
            unregisterConnection();
        }
        // A joined link is left open here, because another broker may still be using it.
        if (openedHere || e.Code() == kCodeSignOnNotCompleted) {
            m_link->CloseLink(m_linkHandle);
        }
        m_linkHandle = 0;
        m_connected = false;
        m_connecting = false;
        m_lastErrorText = failureText(MessageOf(e));
        // The handler takes precedence over raising. With neither, the connect fails quietly and
        // callers have to look at the connected state or the error text.
        if (m_onCallFailure) {
            m_onCallFailure(this);
        } else if (m_showErrorMsgs == semRaise) {
            throw;
        }
    } catch (...) {
        // Other exceptions get the same clean-up but go on to the caller unchanged, without the
        // handler or a stored error text.
        m_keepAlive.stop();
        if (registered) {
            unregisterConnection();
        }
        if (openedHere) {
            m_link->CloseLink(m_linkHandle);
        }
        m_linkHandle = 0;
        m_connected = false;
        m_connecting = false;
        throw;
    }
}

void TQZKBroker::disconnectLink() {
    m_connected = false;
    m_keepAlive.stop();
    // The broker's own entry goes first, so that a match found below is another broker's. With two
    // brokers on handle 412, the first to leave keeps the socket open and the second closes it.
    unregisterConnection();
    const QString socket = QString::number(m_linkHandle);
    const auto all = Connections();
    const bool shared = std::any_of(all.begin(), all.end(),
                                    [&](const auto& entry) { return entry.first == socket; });
    if (!shared) {
        m_link->CloseLink(m_linkHandle);
        m_linkHandle = 0;
    }
}

QString TQZKBroker::ExecuteRaw() {
    return FromWire(callServer());
}

// The common path of all executing methods. The returned view does not own its bytes, so
// ExecuteRaw and ExecuteLines turn it into text of their own at once.
std::string_view TQZKBroker::callServer() {
    m_lastErrorText.clear();
    setConnected(true);
    // While a connect is in progress the call goes ahead although m_connected is still false; the
    // sign-on depends on that.
    if (!m_connected && !m_connecting) {
        // The failed connect has been reported already; there is no link to call over.
        return {};
    }
    // The keep-alive rests during the call, and starting it again afterwards counts a full
    // interval from the call's end. A timer that was not running is not started.
    const bool pausedTimer = m_keepAlive.isActive();
    if (pausedTimer) {
        m_keepAlive.stop();
    }
    std::vector<WireParam> wire = ToWireParams(m_params);
    std::string_view data;
    std::unique_ptr<EBrokerError> failure;
    bool dropped = false;
    try {
        std::string security, error;
        data = m_link->CallServerInPlace(m_linkHandle, ToWire(m_remoteProcedure), m_callTimeLimit,
                                         wire, ToWire(m_rpcVersion), security, error);
        TakeBackWireChanges(m_params, wire);
        // A security text from the server is treated as a failure with code 0, although the call
        // itself returned normally.
        if (!security.empty()) {
            failure = std::make_unique<EBrokerError>(WireToUtf8(security), "Error Returned", 0,
                                                     std::string());
        }
    } catch (const EBrokerError& e) {
        TakeBackWireChanges(m_params, wire);
        // Kept for later, so that parameters and timer are put in order before a handler or the
        // caller sees the failure.
        failure = std::make_unique<EBrokerError>(e);
        data = {};
        // Disconnecting has stopped the timer for good, and dropped keeps the code below from
        // starting it again without a link.
        if (LostTheConnection(e)) {
            setConnected(false);
            dropped = true;
        }
    } catch (...) {
        if (m_clearParameters) {
            m_params.Clear();
        }
        if (pausedTimer) {
            m_keepAlive.start();
        }
        throw;
    }
    if (m_clearParameters) {
        m_params.Clear();
    }
    if (pausedTimer && !dropped) {
        m_keepAlive.start();
    }
    if (!failure) {
        return data;
    }
    // Set this late because a disconnect above would have cleared it.
    m_lastErrorText = failureText(MessageOf(*failure));
    // The handler comes first, then raising; otherwise the caller gets whatever data came back,
    // which is empty if the call threw.
    if (m_onCallFailure) {
        m_onCallFailure(this);
        return {};
    }
    if (m_showErrorMsgs == semRaise) {
        throw EBrokerError(*failure);
    }
    return data;
}

QString TQZKBroker::ExecuteText() {
    return ExecuteRaw();
}

// Replaces the content of lines; if the call raises, lines stays as it was.
void TQZKBroker::ExecuteLines(QStringList& lines) {
    lines = LinesFromWire(callServer());
}

// With clearing switched off the answers add up: two lines kept and three received make five. The
// call fills a local list first, so one that raises adds nothing to the results.
void TQZKBroker::Execute() {
    if (m_clearResults) {
        m_results.clear();
    }
    QStringList lines;
    ExecuteLines(lines);
    if (m_results.isEmpty()) {
        m_results = std::move(lines);
    } else {
        m_results.append(lines);
    }
}

// Makes the call through a helper broker on the same link, so the parameters, results and
// procedure name set here for the next call are not touched. Returns true when the server answers
// "1".
bool TQZKBroker::OpenContext(const QString& option) {
    setConnected(true);
    TQZKBroker context(this);
    // With a handle already set, the helper joins the link and does not sign on again.
    context.setLinkHandle(m_linkHandle);
    context.setShowErrorMsgs(m_showErrorMsgs);
    context.setServer(m_server);
    context.setListenerPort(m_listenerPort);
    context.setDebugMode(m_debugMode);
    bool result = false;
    try {
        context.setRemoteProcedure(kCreateContext);
        context.Param()[0].ParamType = TParamType::literal;
        context.Param()[0].Value = EncipherCode(option);
        result = context.ExecuteText() == "1";
        m_contextOption = result ? option : QString();
    } catch (const EBrokerError& e) {
        m_contextOption.clear();
        // A refused option is an ordinary answer and gives false; other errors go on to the caller
        // after their text has been copied from the helper.
        if (!MessageOf(e).contains(kNoAccessToOption)) {
            if (!context.LastErrorText().isEmpty()) {
                m_lastErrorText = context.LastErrorText();
            }
            throw;
        }
    }
    // When errors are not raised, the helper's stored text is the only trace of a failure, and the
    // helper is about to go.
    if (!context.LastErrorText().isEmpty()) {
        m_lastErrorText = context.LastErrorText();
    }
    return result;
}

// Borrows the broker's own call settings and puts them back on each way out. It executes as text
// rather than through Execute, so the stored results stay as they are.
void TQZKBroker::KeepAlive() {
    const bool savedClear = m_clearParameters;
    TParams savedParams;
    // Copied before clearing is switched on below, which empties the list.
    savedParams.Assign(m_params);
    const QString savedName = m_remoteProcedure;
    const QString savedVersion = m_rpcVersion;
    auto restore = [&] {
        m_clearParameters = savedClear;
        m_params.Assign(savedParams);
        setRemoteProcedure(savedName);
        m_rpcVersion = savedVersion;
    };
    m_remoteProcedure = kKeepAliveName;
    setClearParameters(true);
    m_rpcVersion = kKeepAliveVersion;
    try {
        ExecuteText();
    } catch (const EBrokerError& e) {
        // Restored before the handler runs, so that the handler finds the caller's own settings.
        restore();
        if (m_onKeepAliveError) {
            m_onKeepAliveError(this, MessageOf(e));
            return;
        }
        throw;
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Returns the whole stored results. Line numbers fit the new answer when clearing of results is
// on, as SignOn arranges, or when nothing was stored before.
QStringList TQZKBroker::callForLines(const QString& name) {
    setRemoteProcedure(name);
    Execute();
    return m_results;
}

void TQZKBroker::FetchBrokerInfo() {
    FetchUserInfo();
    try {
        const QStringList lines = callForLines("QZK GET BROKER INFO");
        if (!lines.isEmpty()) {
            bool ok = false;
            const long long seconds = lines.first().trimmed().toLongLong(&ok);
            // A time-out of 180 seconds gives an interval of 81000 ms. Up to 14 seconds, or with
            // no number, the interval stays as it was; very large ones are capped to what the
            // timer takes.
            if (ok && seconds > 14) {
                // 45 per cent of the server's time-out keeps an idle connection open.
                m_keepAlive.setInterval(
                    static_cast<int>(std::min<long long>(seconds * 450, INT_MAX)));
            }
        }
    } catch (const EBrokerError& e) {
        showMessage("A problem was encountered getting Broker information.  " + MessageOf(e));
    }
}

void TQZKBroker::FetchUserInfo() {
    try {
        const QStringList lines = callForLines("ZRS GET USER INFO");
        if (!lines.isEmpty()) {
            // Line i fills field i, and lines missing from a shorter answer empty their fields; a
            // wholly empty answer leaves the old data.
            for (int i = 0; i < 9; ++i) {
                m_userInfo.Fields[static_cast<size_t>(i)] = lines.value(i);
            }
        }
    } catch (const std::exception&) {
        // The user's data is a convenience; the sign-on stands without it.
    }
}

bool TQZKBroker::SetDivision(const QString& number) {
    m_params[0].ParamType = TParamType::literal;
    m_params[0].Value = number;
    const QStringList lines = callForLines("ZRS DIVISION SET");
    if (Line(lines, 1) == "1") {
        // Keeps the stored user data in step without asking the server again.
        m_userInfo.Fields[3] = number;
        return true;
    }
    m_logIn.FailureText = "Invalid Division";
    return false;
}

bool TQZKBroker::SelectDivision() {
    return chooseDivision(callForLines("ZRS DIVISION GET"));
}

bool TQZKBroker::chooseDivision(const QStringList& lines) {
    const long long count = LeadingNumber(Line(lines, 1));
    if (count <= 0) {
        return true;
    }
    QStringList items;
    int preselected = -1;
    // Bounded by the lines really received as well as by the count the server gave.
    for (long long i = 2; i <= count + 1 && i <= lines.size(); ++i) {
        const QString& line = lines[static_cast<int>(i - 1)];
        items << "(" + CaretPiece(line, 3) + ") " + CaretPiece(line, 2);
        if (CaretPiece(line, 4) == "1") {
            preselected = static_cast<int>(items.size() - 1);
        }
    }
    QString chosen;
    if (m_windows.chooseDivision) {
        const MessageCursor normal;
        chosen = m_windows.chooseDivision(items, preselected);
    }
    // Also the outcome when no chooser has been set.
    if (chosen.isEmpty()) {
        return false;
    }
    // Takes the number back out of the chosen text: "(500) North" gives "500".
    const int open = static_cast<int>(chosen.indexOf('('));
    const int close = static_cast<int>(chosen.indexOf(')', open + 1));
    const QString number =
        (open >= 0 && close > open) ? chosen.mid(open + 1, close - open - 1) : QString();
    SetDivision(number); // a refusal leaves its failure text, but the user is signed on
    return true;
}

// Settles the division without the sign-on window and leaves the server's list in LogIn for the
// caller. Asking the user comes first if wanted, then a division set in advance; with neither, the
// sign-on fails.
bool TQZKBroker::silentDivisionStep() {
    const QStringList lines = callForLines("ZRS DIVISION GET");
    if (LeadingNumber(Line(lines, 1)) <= 0) {
        return true;
    }
    m_logIn.Divisions = lines;
    m_logIn.MultipleDivisions = true;
    if (m_logIn.PromptDivision) {
        if (!chooseDivision(m_logIn.Divisions)) {
            m_logIn.FailureText = "Invalid Division";
            return false;
        }
        return true;
    }
    if (!m_logIn.Division.isEmpty()) {
        return SetDivision(m_logIn.Division);
    }
    m_logIn.FailureText = "No Division Selected";
    return false;
}

// Signs on with the codes or the handle in LogIn. Standard exceptions end as false with a failure
// text, so that SignOn can still turn to the window.
bool TQZKBroker::SilentSignOn() {
    try {
        const QStringList setup = callForLines("ZRS SIGNON SETUP");
        // A "1" in the sixth line settles the sign-on without sending any codes.
        if (setup.size() > 5 && setup[5] == "1") {
            FetchUserInfo();
            return true;
        }
        QStringList answer;
        bool ok = false;
        switch (m_logIn.Mode) {
        case lmAVCodes:
            m_params[0].ParamType = TParamType::literal;
            m_params[0].Value = EncipherCode(m_logIn.AccessCode + ";" + m_logIn.VerifyCode);
            answer = callForLines("ZRS AV CODE");
            // Compared as text: "57" sorts after "0" and passes, while "0", "-1" and an empty line
            // do not.
            ok = Line(answer, 1).compare(QLatin1String("0")) > 0;
            break;
        case lmAppHandle: {
            m_params[0].ParamType = TParamType::literal;
            m_params[0].Value = m_logIn.HandleToken;
            answer = callForLines("ZRS AV CODE");
            const QString first = Line(answer, 1);
            ok = !first.isEmpty() && first[0] >= '1' && first[0] <= '9';
            break;
        }
        case lmNTToken:
            break;
        }
        if (ok) {
            m_logIn.UserNumber = Line(answer, 1);
        } else if (Line(answer, 3) == "1") {
            m_logIn.FailureText = "Expired Verify Code";
        } else if (Line(answer, 1) == "0") {
            m_logIn.FailureText = "Invalid Access/Verify Codes";
        } else {
            m_logIn.FailureText = Line(answer, 4);
        }
        if (ok && !usesWindowFallback()) {
            ok = silentDivisionStep();
        }
        if (ok) {
            FetchUserInfo();
        }
        return ok;
    } catch (const std::exception& e) {
        // Why it failed is worth keeping for the connect's error text.
        if (m_logIn.FailureText.isEmpty()) {
            m_logIn.FailureText = MessageOf(e);
        }
        return false;
    }
}

// Lets the application wrap the sign-on steps in a session of its own; the steps then run when
// that session calls the function it is given.
bool TQZKBroker::windowSignOn() {
    if (m_windows.windowSession) {
        return m_windows.windowSession(*this, [this] { return windowSignOnSteps(); });
    }
    return windowSignOnSteps();
}

bool TQZKBroker::windowSignOnSteps() {
    QStringList setup;
    try {
        setup = callForLines("ZRS SIGNON SETUP");
    } catch (const std::exception& e) {
        if (m_logIn.FailureText.isEmpty()) {
            m_logIn.FailureText = MessageOf(e);
        }
        return false;
    }
    bool ok = false;
    if (setup.size() > 5 && setup[5] == "1") {
        ok = true;
    } else if (!Line(setup, 1).isEmpty()) {
        if (m_windows.signOn) {
            const MessageCursor normal;
            ok = m_windows.signOn(*this, setup);
        } else {
            m_logIn.FailureText = "Sign-on window not available";
        }
    }
    if (ok) {
        FetchBrokerInfo();
        if (!SelectDivision()) {
            // Written after the division calls, since each call clears the failure text.
            m_logIn.FailureText = "Failed to select Division";
            ok = false;
        }
    }
    return ok;
}

// Tries the silent sign-on first unless the window is asked for, and goes on to the window if that
// failed and falling back is allowed. It runs inside connectLink and uses this broker's own
// parameters and settings, hence the saving around it.
void TQZKBroker::SignOn() {
    const QString savedName = m_remoteProcedure;
    const QString savedVersion = m_rpcVersion;
    TParams savedParams;
    savedParams.Assign(m_params);
    const bool savedClearParameters = m_clearParameters;
    const bool savedClearResults = m_clearResults;
    const bool savedKernelLogIn = m_kernelLogIn;
    const TMondrelLogin savedLogIn = m_logIn;
    // Put back on every way out, also when one of the sign-on's calls raises. Of LogIn only the
    // settings the sign-on overwrites go back; what it learnt (failure text, user, divisions)
    // stays for the caller.
    const auto restore = qScopeGuard([&] {
        // Goes before the parameters are put back, because switching clearing on would empty them
        // again.
        setClearParameters(savedClearParameters);
        setClearResults(savedClearResults);
        m_params.Assign(savedParams);
        setRemoteProcedure(savedName);
        m_rpcVersion = savedVersion;
        m_kernelLogIn = savedKernelLogIn;
        m_logIn.AccessCode = savedLogIn.AccessCode;
        m_logIn.VerifyCode = savedLogIn.VerifyCode;
        m_logIn.Mode = savedLogIn.Mode;
        m_logIn.HandleToken = savedLogIn.HandleToken;
    });
    setClearParameters(true);
    setClearResults(true);

    // Silent codes, written as access code, semicolon, verify code, override the log-in settings
    // and begin without the window; the guard above restores what they replace.
    if (!m_silentCodes.isEmpty()) {
        m_logIn.AccessCode = m_silentCodes.section(';', 0, 0);
        m_logIn.VerifyCode = m_silentCodes.section(';', 1, 1);
        m_logIn.Mode = lmAVCodes;
        m_kernelLogIn = false;
    }
    bool ok = false;
    if (!m_kernelLogIn) {
        ok = SilentSignOn();
        if (!ok && usesWindowFallback()) {
            m_kernelLogIn = true;
            m_logIn.Mode = lmAVCodes;
        }
    }
    if (!ok && m_kernelLogIn) {
        ok = windowSignOn();
    }
    if (ok) {
        FetchBrokerInfo();
    } else {
        m_link->CloseLink(m_linkHandle);
    }
    if (!ok) {
        // connectLink recognises this code and adds the failure text to the message.
        m_link->RaiseLinkError("", kCodeSignOnNotCompleted);
    }
}

// Enciphers the text in its wire form. The converted bytes live until the end of the statement,
// long enough for the view passed on.
QString EncipherCode(const QString& text) {
    return FromWire(EncipherCode(std::string_view(ToWire(text))));
}

} // namespace tolvane::broker
