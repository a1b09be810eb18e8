#pragma once

#include "broker/wire_messages.h"
#include "broker/wire_pack.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::broker {

// The link to the server: connect and disconnect handshakes of both protocols, and one
// exchange of a message for its reply within the call time limit. Works on wire bytes.
//
// A link is named by a positive handle (the broker's LinkHandle). Several link objects may use
// one handle (brokers that share a connection); what belongs to the connection itself - the
// protocol, unread bytes, replies of abandoned exchanges still to come - is kept per handle, so
// that whichever object makes the next exchange stays in step with the server.
class TQZKWinsock {
public:
    // Shown modally before the callback protocol's connect is sent in debug mode, so that a
    // developer can start the server job by hand.
    using DebugInfoWindow = std::function<void(const QString& text)>;

    TQZKWinsock();
    virtual ~TQZKWinsock();
    TQZKWinsock(const TQZKWinsock&) = delete;
    TQZKWinsock& operator=(const TQZKWinsock&) = delete;

    int CountWidth() const { return kCountWidth; }
    // Copied from the broker before each connect.
    bool IsBackwardsCompatible = true;
    bool OldConnectionOnly = false;
    // Under the callback protocol, the server may connect back from its own address and from
    // these (dotted addresses or host names), say a server with several network interfaces;
    // a connection from anywhere else is refused and shown in the debug window in debug mode.
    std::vector<std::string> CallbackPeers;

    bool IsConnected() const { return m_connected; }
    // The link last used has replies of abandoned exchanges that the next exchange reads away.
    bool DrainFlag() const;
    const std::string& SecuritySegment() const { return m_security; }
    // Whether the last exchange's message went out whole, so that the server may have acted on
    // it even though no reply came.
    bool RequestSent() const { return m_requestSent; }
    const std::string& ErrorSegment() const { return m_error; }

    // Chooses the protocol and connects; returns the link handle (also when the server
    // answered "(connection lost)": that link is closed and its first call fails).
    int Connect(bool debugMode, const std::string& server, int callTimeLimit, int port);
    // 0 when the link is ready, 10002 when the server answered "(connection lost)".
    int ConnectSingle(bool debugMode, const std::string& server, int port, int& socket);
    virtual int ConnectCallback(bool debugMode, const std::string& server, int port, int& socket);

    std::string CallServer(int socket, const std::string& name, int callTimeLimit,
                           std::vector<WireParam>& params, const std::string& rpcVersion,
                           std::string& security, std::string& error);
    // The same with the data read where it lies in the link's buffer, so that a large reply is
    // not copied: valid only until the next exchange or read over the link.
    std::string_view CallServerInPlace(int socket, const std::string& name, int callTimeLimit,
                                       std::vector<WireParam>& params,
                                       const std::string& rpcVersion, std::string& security,
                                       std::string& error);
    virtual std::string BuildCallbackCall(const std::string& rpcVersion, const std::string& name,
                                          std::vector<WireParam>& params);
    // Sends message (again on "U411", at most four sends) and returns the reply's data.
    std::string Exchange(int socket, const std::string& message);
    // One counted segment from the link, between replies.
    std::string ReadSegment(int socket);
    void Disconnect(int socket);
    // Disconnect, swallowing its failure; the socket is closed in every case.
    void CloseLink(int socket);
    [[noreturn]] void RaiseLinkError(const std::string& action, int code);

    // The protocol marker of an open link, empty when the handle names none.
    static std::string LinkMarker(int socket);
    // An empty window puts back the standard one (TfrmDebugInfo).
    static void setDebugInfoWindow(DebugInfoWindow window);

    // The state of one connection; opaque outside the link.
    struct Channel;

private:
    Channel* channel(int socket) const;
    // The server's own address and those of CallbackPeers.
    std::vector<std::string> callbackPeerAddresses(
        const std::string& serverAddress,
        const std::optional<std::chrono::steady_clock::time_point>& deadline) const;
    int openSocket(bool debugMode, const std::string& server, int port, std::string& clientAddress,
                   std::string& clientName, std::string& serverAddress);
    std::string_view exchangeInPlace(int socket, const std::string& message);
    std::string_view readReplyData(Channel& channel, const std::string& message);
    void drain(Channel& channel);
    bool receive(Channel& channel,
                 const std::optional<std::chrono::steady_clock::time_point>& deadline, char* buffer,
                 size_t capacity, size_t& got, bool waitFirst = false);
    void closeChannel(int socket);

    bool m_connected = false;
    bool m_requestSent = false;
    int m_lastSocket = 0;
    int m_connectLimit = 30;
    int m_lastWinsockError = 0;
    std::string m_security;
    std::string m_error;
};

} // namespace tolvane::broker
