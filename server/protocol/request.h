#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::server {

// Limits of one incoming message; anything larger is refused before it is parsed.
inline constexpr std::size_t kMaxMessageBytes = 1'000'000;
inline constexpr std::size_t kMaxParams = 64;
inline constexpr std::size_t kMaxListEntries = 20'000;

enum class ParamType { Literal, Reference, List, Global, Empty, Stream };

// One parameter of a call as it came off the wire (bytes of the wire's code page).
struct Param {
    ParamType type = ParamType::Literal;
    std::string value;
    std::vector<std::pair<std::string, std::string>> mult; // list and global entries, in order
};

enum class Protocol { Single, Callback };
enum class MessageKind { Call, Connect, Disconnect };

// One complete message of either protocol.
struct Request {
    Protocol protocol = Protocol::Single;
    MessageKind kind = MessageKind::Call;
    std::string name;    // remote procedure name, or the command name
    std::string version; // RpcVersion of a call
    std::vector<Param> params;
    // Connect only: what the client says about itself (never trusted for where to connect).
    std::string clientAddress;
    std::string clientHost;
    int callbackPort = 0;
};

struct ParseResult {
    enum class Status { NeedMore, Complete, Malformed };
    Status status = Status::NeedMore;
    Request request;
    std::size_t consumed = 0; // bytes of the complete message
    std::string error;        // why a message is malformed
};

// Parses one message from the start of bytes. No I/O: NeedMore asks for more bytes.
ParseResult parseRequest(std::string_view bytes);

// Gathers bytes from a connection into messages, enforcing the size limit. It keeps its place
// in the message between reads: each token is taken once, whole, when all of it has arrived,
// so the work is linear in the bytes received however they are split.
class RequestReader {
public:
    RequestReader();
    ~RequestReader();
    RequestReader(RequestReader&&) noexcept;
    RequestReader& operator=(RequestReader&&) noexcept;

    // Adds received bytes; then call next() until it answers NeedMore.
    void feed(std::string_view bytes);
    ParseResult next();
    // No bytes of an unfinished message are held.
    bool empty() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Overwrites the values a request carried (codes among them) before it is let go.
void wipeParams(std::vector<Param>& params);
void wipeRequest(Request& request);

} // namespace tolvane::server
