#include "broker/qzk_winsock.h"

#include "broker/broker_error.h"
#include "broker/debug_info_window.h"
#include "broker/hourglass.h"
#include "broker/socket_layer.h"
#include "broker/wire_reply.h"
#include "broker/wire_text.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace tolvane::broker {

namespace {

constexpr size_t kReadChunk = 32767;
constexpr int kHandshakeLimitSeconds = 30;
constexpr int kFarewellLimitSeconds = 3;
constexpr std::string_view kKeepAliveName = "QZK IM HERE";
constexpr std::string_view kRetryMarker = "U411";
constexpr int kMaxSends = 4;

const char* const kUcxRequired =
    "Broker requires a UCX or single connection protocol and this port uses the callback "
    "protocol.  The application is specified to be non-backwards compatible.  Installing patch "
    "QZK*1.1*35 and activating this port number for UCX connections will correct the problem.";

void ShowDebugInfo(const QString& text) {
    TfrmDebugInfo::ShowModal(text);
}

TQZKWinsock::DebugInfoWindow& DebugWindow() {
    static TQZKWinsock::DebugInfoWindow window = ShowDebugInfo;
    return window;
}

void ShowInDebugWindow(const std::string& text) {
    const MessageCursor normal;
    DebugWindow()(QString::fromStdString(text));
}

} // namespace

// What belongs to one connection, whichever link object uses it.
struct TQZKWinsock::Channel {
    net::NativeSocket socket = net::kNoSocket;
    std::string marker;
    bool untimed = false; // debug mode: calls are never timed
    int timeLimit = kHandshakeLimitSeconds;
    // Everything received and not yet read away; the reply the last exchange handed out stays
    // at its front (its data is read in place) until the next read from the link.
    ReplyBuffer in;
    bool handedOut = false;
    // Replies of abandoned exchanges still to arrive (one may be half read in the buffer); they are
    // read away before the next reply is taken, so a call never gets another call's answer.
    int pendingReplies = 0;
    // The byte stream is out of step or closed; nothing more can be exchanged over it.
    bool broken = false;
};

namespace {

std::mutex g_channelsMutex;
std::map<int, std::unique_ptr<TQZKWinsock::Channel>>& Channels() {
    static std::map<int, std::unique_ptr<TQZKWinsock::Channel>> channels;
    return channels;
}
int g_nextHandle = 1;

int AddChannel(net::NativeSocket socket, std::string_view marker, bool untimed) {
    auto channel = std::make_unique<TQZKWinsock::Channel>();
    channel->socket = socket;
    channel->marker = marker;
    channel->untimed = untimed;
    std::lock_guard lock(g_channelsMutex);
    const int handle = g_nextHandle++;
    Channels().emplace(handle, std::move(channel));
    return handle;
}

std::unique_ptr<TQZKWinsock::Channel> RemoveChannel(int handle) {
    std::lock_guard lock(g_channelsMutex);
    auto it = Channels().find(handle);
    if (it == Channels().end()) {
        return nullptr;
    }
    auto channel = std::move(it->second);
    Channels().erase(it);
    return channel;
}

// Drops the reply the last exchange handed out; what came after it stays.
void Release(TQZKWinsock::Channel& channel) {
    if (channel.handedOut) {
        channel.in.pop();
        channel.handedOut = false;
    }
}

// Whether a reply of our own is at the front; replies owed to abandoned exchanges are dropped
// on the way.
bool OwnReplyArrived(TQZKWinsock::Channel& channel) {
    while (channel.in.complete()) {
        if (channel.pendingReplies == 0) {
            return true;
        }
        --channel.pendingReplies;
        channel.in.pop();
    }
    return false;
}

net::Deadline ExchangeDeadline(const TQZKWinsock::Channel& channel) {
    return channel.untimed ? net::Deadline{} : net::DeadlineAfter(channel.timeLimit);
}

bool Contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TQZKWinsock::TQZKWinsock() = default;

TQZKWinsock::~TQZKWinsock() {
    if (m_connected) {
        CloseLink(m_lastSocket);
    }
}

void TQZKWinsock::setDebugInfoWindow(DebugInfoWindow window) {
    DebugWindow() = window ? std::move(window) : DebugInfoWindow(ShowDebugInfo);
}

TQZKWinsock::Channel* TQZKWinsock::channel(int socket) const {
    std::lock_guard lock(g_channelsMutex);
    const auto it = Channels().find(socket);
    return it == Channels().end() ? nullptr : it->second.get();
}

std::string TQZKWinsock::LinkMarker(int socket) {
    std::lock_guard lock(g_channelsMutex);
    const auto it = Channels().find(socket);
    return it == Channels().end() ? std::string() : it->second->marker;
}

bool TQZKWinsock::DrainFlag() const {
    const Channel* c = channel(m_lastSocket);
    return c && c->pendingReplies > 0;
}

void TQZKWinsock::closeChannel(int socket) {
    const auto c = RemoveChannel(socket);
    if (!c) {
        return;
    }
    net::SetLingerZero(c->socket);
    net::CloseSocket(c->socket);
    net::StopWinsock();
}

void TQZKWinsock::RaiseLinkError(const std::string& action, int code) {
    if (code <= 0) {
        code = m_lastWinsockError;
    }
    throw MakeLinkError(action, code);
}

int TQZKWinsock::Connect(bool debugMode, const std::string& server, int callTimeLimit, int port) {
    m_connected = false;
    m_connectLimit = callTimeLimit;
    int socket = 0;
    int result = 0;
    if (OldConnectionOnly) {
        result = ConnectCallback(debugMode, server, port, socket);
    } else {
        try {
            result = ConnectSingle(debugMode, server, port, socket);
        } catch (const EBrokerError& e) {
            // Only a server that turned the new protocol away may speak the old one; one that
            // stayed silent or cannot be reached would only keep the user waiting again.
            const std::string message = e.what();
            const bool refused = Contains(message, "connection lost") ||
                                 (Contains(message, "recv") && Contains(message, "WSAECONNRESET"));
            if (!refused) {
                throw;
            }
            if (!IsBackwardsCompatible) {
                throw EBrokerError(kUcxRequired, e.Action(), e.Code(), e.ErrorName());
            }
            result = ConnectCallback(debugMode, server, port, socket);
        }
    }
    if (result == 0) {
        m_connected = true;
    }
    m_lastSocket = socket;
    return socket;
}

int TQZKWinsock::openSocket(bool debugMode, const std::string& server, int port,
                            std::string& clientAddress, std::string& clientName,
                            std::string& serverAddress) {
    m_lastWinsockError = 0;
    if (const int code = net::StartWinsock(); code != 0) {
        RaiseLinkError("WSAStartup", code);
    }
    const net::Deadline deadline =
        debugMode ? net::Deadline{} : net::DeadlineAfter(std::max(m_connectLimit, 0));
    auto fail = [this](const char* action, int code) {
        net::StopWinsock();
        RaiseLinkError(action, code);
    };
    std::string localName;
    if (const int code = net::LocalHostName(localName); code != 0) {
        fail("gethostname (local)", code);
    }
    net::HostAddress local;
    if (const int code = net::LookupIPv4(localName, local, deadline); code != 0) {
        fail("gethostbyname", code);
    }
    clientAddress = local.dotted;
    clientName = local.officialName;
    net::HostAddress remote;
    if (const int code = net::LookupIPv4(server, remote, deadline); code != 0) {
        fail("gethostbyname", code);
    }
    serverAddress = remote.dotted;
    net::NativeSocket s = net::kNoSocket;
    net::ConnectStep step = net::ConnectStep::socket;
    if (const int code = net::ConnectTcp(serverAddress, port, deadline, s, step); code != 0) {
        fail(step == net::ConnectStep::socket ? "socket" : "connect", code);
    }
    return AddChannel(s, kSingleMarker, debugMode);
}

int TQZKWinsock::ConnectSingle(bool debugMode, const std::string& server, int port, int& socket) {
    HourglassCursor cursor;
    std::string clientAddress, clientName, serverAddress;
    socket = openSocket(debugMode, server, port, clientAddress, clientName, serverAddress);
    std::string reply;
    try {
        reply = Exchange(socket, BuildConnectCommand(clientAddress, clientName));
    } catch (...) {
        closeChannel(socket);
        throw;
    }
    if (reply == "(connection lost)") {
        closeChannel(socket);
        return kCodeConnectionLost;
    }
    if (reply != "accept") {
        // Not left open: the server would keep a half-made session.
        closeChannel(socket);
        RaiseLinkError("NetCall", kCodeServerError);
    }
    return 0;
}

int TQZKWinsock::ConnectCallback(bool debugMode, const std::string& server, int port, int& socket) {
    HourglassCursor cursor;
    std::string clientAddress, clientName, serverAddress;
    const int first = openSocket(debugMode, server, port, clientAddress, clientName, serverAddress);
    socket = first;
    Channel* c = channel(first);
    c->marker = kCallbackMarker;

    int localPort = 0;
    if (const int code = net::LocalAddress(c->socket, clientAddress, localPort); code != 0) {
        closeChannel(first);
        RaiseLinkError("getsockname", code);
    }
    net::NativeSocket listening = net::kNoSocket;
    int listeningPort = 0;
    net::ListenStep step = net::ListenStep::socket;
    if (const int code = net::ListenTcp(clientAddress, 1, listening, listeningPort, step);
        code != 0) {
        closeChannel(first);
        static const char* const actions[] = {"socket (listening)", "bind", "getsockname",
                                              "listen"};
        RaiseLinkError(actions[static_cast<int>(step)], code);
    }
    auto closeListening = [&] {
        net::SetLingerZero(listening);
        net::CloseSocket(listening);
    };
    const std::string message = BuildCallbackConnect(clientAddress, listeningPort, clientName);
    if (debugMode) {
        ShowInDebugWindow("Start M job D EN^QZKTCP\r\nAddr = " + clientAddress +
                          "\r\nPort = " + std::to_string(listeningPort));
    }
    std::string reply;
    try {
        c->timeLimit = kHandshakeLimitSeconds;
        reply = Exchange(first, message);
    } catch (...) {
        closeListening();
        closeChannel(first);
        throw;
    }
    if (reply == "(connection lost)") {
        closeListening();
        closeChannel(first);
        return kCodeConnectionLost;
    }
    if (reply != "accept") {
        closeListening();
        closeChannel(first);
        RaiseLinkError("NetCall", kCodeServerError);
    }

    // The link moves to the connection the server makes back; the first one is done.
    net::StartWinsock();
    const auto firstChannel = RemoveChannel(first);
    net::StopWinsock();
    if (const int code = net::SetLingerZero(firstChannel->socket); code != 0) {
        net::CloseSocket(firstChannel->socket);
        closeListening();
        net::StopWinsock();
        RaiseLinkError("setsockopt (connect)", code);
    }
    if (const int code = net::CloseSocket(firstChannel->socket); code != 0) {
        closeListening();
        net::StopWinsock();
        RaiseLinkError("closesocket", code);
    }
    const net::Deadline deadline =
        debugMode ? net::Deadline{} : net::DeadlineAfter(kHandshakeLimitSeconds);
    const std::vector<std::string> allowed = callbackPeerAddresses(serverAddress, deadline);
    net::NativeSocket accepted = net::kNoSocket;
    for (;;) {
        std::string peer;
        if (const int code = net::Accept(listening, deadline, accepted, peer); code != 0) {
            closeListening();
            net::StopWinsock();
            RaiseLinkError("accept", code);
        }
        // Only the server we asked may take the link; anyone else is turned away.
        if (std::find(allowed.begin(), allowed.end(), peer) != allowed.end()) {
            break;
        }
        net::SetLingerZero(accepted);
        net::CloseSocket(accepted);
        if (debugMode) {
            ShowInDebugWindow("Refused a connection back from " + peer + ": only the server (" +
                              serverAddress +
                              ") and the addresses its server list entry names may connect back.");
        }
    }
    socket = AddChannel(accepted, kCallbackMarker, debugMode);
    net::SetLingerZero(listening);
    if (const int code = net::CloseSocket(listening); code != 0) {
        RaiseLinkError("closesocket (listening)", code);
    }
    return 0;
}

std::vector<std::string> TQZKWinsock::callbackPeerAddresses(const std::string& serverAddress,
                                                            const net::Deadline& deadline) const {
    std::vector<std::string> addresses{serverAddress};
    for (const std::string& peer : CallbackPeers) {
        net::HostAddress resolved;
        // A name that does not resolve allows nobody.
        if (net::LookupIPv4(peer, resolved, deadline) == 0) {
            addresses.push_back(resolved.dotted);
        }
    }
    return addresses;
}

std::string TQZKWinsock::BuildCallbackCall(const std::string& rpcVersion, const std::string& name,
                                           std::vector<WireParam>& params) {
    return broker::BuildCallbackCall(rpcVersion, name, params);
}

std::string TQZKWinsock::CallServer(int socket, const std::string& name, int callTimeLimit,
                                    std::vector<WireParam>& params, const std::string& rpcVersion,
                                    std::string& security, std::string& error) {
    return std::string(
        CallServerInPlace(socket, name, callTimeLimit, params, rpcVersion, security, error));
}

std::string_view TQZKWinsock::CallServerInPlace(int socket, const std::string& name,
                                                int callTimeLimit, std::vector<WireParam>& params,
                                                const std::string& rpcVersion,
                                                std::string& security, std::string& error) {
    Channel* c = channel(socket);
    if (c) {
        c->timeLimit = callTimeLimit;
    }
    std::optional<HourglassCursor> cursor;
    if (name != kKeepAliveName) {
        cursor.emplace();
    }
    const bool callback = c && c->marker == kCallbackMarker;
    const std::string message = callback
                                    ? BuildCallbackCall(rpcVersion, name, params)
                                    : BuildCall(rpcVersion, name, params, IsBackwardsCompatible);
    const std::string_view data = exchangeInPlace(socket, message);
    security = m_security;
    error = m_error;
    return data;
}

bool TQZKWinsock::receive(Channel& c, const net::Deadline& deadline, char* buffer, size_t capacity,
                          size_t& got, bool waitFirst) {
    const int code = net::Receive(c.socket, buffer, capacity, deadline, got, waitFirst);
    if (code == kWsaEtimedout) {
        m_lastWinsockError = code;
        return false;
    }
    if (code != 0) {
        c.broken = true;
        m_lastWinsockError = code;
        RaiseLinkError("recv", code);
    }
    if (got == 0) {
        c.broken = true;
        RaiseLinkError("connection lost", 0);
    }
    return true;
}

void TQZKWinsock::drain(Channel& c) {
    const net::Deadline deadline = net::DeadlineAfter(0);
    // Nothing has been sent yet, so whatever is complete here belongs to abandoned exchanges;
    // what has not come by the deadline is read away before the next reply is taken.
    for (;;) {
        while (c.in.complete()) {
            c.in.pop();
            c.pendingReplies = std::max(c.pendingReplies - 1, 0);
        }
        size_t got = 0;
        const std::span<char> room = c.in.room(kReadChunk);
        if (c.pendingReplies == 0 || !receive(c, deadline, room.data(), room.size(), got)) {
            return;
        }
        c.in.received(got);
    }
}

std::string_view TQZKWinsock::readReplyData(Channel& c, const std::string& message) {
    Release(c);
    const net::Deadline deadline = ExchangeDeadline(c);
    m_requestSent = false;
    // A server gone since the last exchange is found before anything is sent, so that a filing
    // can tell the user that nothing reached the server.
    if (net::PeerHasClosed(c.socket)) {
        c.broken = true;
        RaiseLinkError("connection lost", 0);
    }
    size_t sent = 0;
    if (const int code = net::SendAll(c.socket, message, deadline, sent); code != 0) {
        // Part of a request on the wire leaves the server reading a message that never ends.
        if (sent > 0) {
            c.broken = true;
        }
        m_lastWinsockError = code;
        RaiseLinkError("send", code);
    }
    m_requestSent = true;
    // Read straight into the link's buffer, in reads of at most a chunk; the reply takes a
    // round trip, so the first read waits for it first.
    for (bool first = true; !OwnReplyArrived(c); first = false) {
        size_t got = 0;
        const std::span<char> room = c.in.room(kReadChunk);
        if (!receive(c, deadline, room.data(), room.size(), got, first)) {
            ++c.pendingReplies; // the late reply is read away by the next exchange
            RaiseLinkError("recv", kWsaEtimedout);
        }
        c.in.received(got);
    }
    c.handedOut = true;
    const ReplyView reply = c.in.front();
    m_security = reply.security;
    m_error = reply.error;
    if (reply.tooLarge) {
        m_lastWinsockError = kWsaEmsgsize;
        RaiseLinkError("recv", kWsaEmsgsize);
    }
    return reply.data;
}

std::string TQZKWinsock::Exchange(int socket, const std::string& message) {
    return std::string(exchangeInPlace(socket, message));
}

std::string_view TQZKWinsock::exchangeInPlace(int socket, const std::string& message) {
    m_lastSocket = socket;
    m_lastWinsockError = 0;
    m_security.clear();
    m_error.clear();
    Channel* c = channel(socket);
    if (!c) {
        RaiseLinkError("send", kWsaEnotsock);
    }
    if (c->broken) {
        RaiseLinkError("send", kWsaEnotconn);
    }
    Release(*c);
    if (c->pendingReplies > 0) {
        drain(*c);
    }
    std::string_view data;
    for (int sends = 1;; ++sends) {
        data = readReplyData(*c, message);
        if (m_error != kRetryMarker || sends >= kMaxSends) {
            break;
        }
    }
    if (m_error == kRetryMarker) {
        RaiseLinkError("Repeated Incomplete Reads on the server", kCodeServerCouldNotRead);
    }
    if (!data.empty() && data.front() == kServerErrorByte) {
        RaiseLinkError(WireToUtf8(data.substr(1)), kCodeServerError);
    }
    return data;
}

std::string TQZKWinsock::ReadSegment(int socket) {
    Channel* c = channel(socket);
    if (!c) {
        RaiseLinkError("recv", kWsaEnotsock);
    }
    Release(*c);
    // Bytes stay in the buffer until the whole segment is there, so a timed-out read loses
    // nothing; the count byte gets a second chance a tenth of a second later.
    auto fill = [&](size_t needed, net::Deadline deadline, bool secondChance) {
        while (c->in.bytes().size() < needed) {
            size_t got = 0;
            const std::span<char> room = c->in.room(kReadChunk);
            if (!receive(*c, deadline, room.data(), room.size(), got)) {
                if (!secondChance) {
                    RaiseLinkError("recv", kWsaEtimedout);
                }
                secondChance = false;
                deadline = net::DeadlineAfter(0.1);
                continue;
            }
            c->in.received(got);
        }
    };
    fill(1, ExchangeDeadline(*c), true);
    const size_t n = static_cast<unsigned char>(c->in.bytes()[0]);
    fill(1 + n, ExchangeDeadline(*c), false);
    std::string segment(c->in.bytes().substr(1, n));
    c->in.consume(1 + n);
    return segment;
}

void TQZKWinsock::Disconnect(int socket) {
    if (!m_connected) {
        return;
    }
    HourglassCursor cursor;
    std::exception_ptr failure;
    if (socket > 0) {
        if (Channel* c = channel(socket)) {
            const std::string bye =
                c->marker == kCallbackMarker ? BuildCallbackDisconnect() : BuildDisconnectCommand();
            // Its answer is not read: a server that let a call time out does not hold the
            // user for another call limit on the way out.
            c->timeLimit = std::min(c->timeLimit, kFarewellLimitSeconds);
            try {
                Exchange(socket, bye);
            } catch (const EBrokerError&) {
                failure = std::current_exception();
            }
            closeChannel(socket);
        }
    }
    m_connected = false;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void TQZKWinsock::CloseLink(int socket) {
    if (!m_connected) {
        return;
    }
    try {
        Disconnect(socket);
    } catch (const EBrokerError&) {
        // Closing anyway: the socket is gone whatever the server made of the farewell.
    }
    m_connected = false;
}

} // namespace tolvane::broker
