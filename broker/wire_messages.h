#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The messages the client sends, as bytes. Both link protocols are here: the single-connection
// protocol ("[QZK]") and the older callback protocol ("{QZK}").
namespace tolvane::broker {

inline constexpr std::string_view kSingleMarker = "[QZK]";
inline constexpr std::string_view kCallbackMarker = "{QZK}";
inline constexpr char kEndByte = '\x04';
// Sent in place of an empty list value; the server reads it back as empty.
inline constexpr char kEmptyListValue = '\x01';

// In the wire order of the parameter kinds.
enum class WireParamType { literal, reference, list, global, empty, stream, undefined };

// One call parameter in wire bytes. Slots that were never given a type are `undefined`.
struct WireParam {
    WireParamType type = WireParamType::undefined;
    std::string value;
    std::vector<std::pair<std::string, std::string>> mult; // in insertion order
};

// The call message of the single-connection protocol. An empty list value is replaced by byte 1
// in params itself. Throws std::length_error on a packing overflow, and EBrokerError for a global,
// empty or stream parameter when backwardCompatible is set; nothing is sent then.
std::string BuildCall(std::string_view rpcVersion, std::string_view name,
                      std::vector<WireParam>& params, bool backwardCompatible);

// "TCPConnect" with the client's address and host name.
std::string BuildConnectCommand(std::string_view clientAddress, std::string_view clientHostName);
// "#BYE#" of the single-connection protocol.
std::string BuildDisconnectCommand();

// The callback protocol's connect message, naming the port the client listens on.
std::string BuildCallbackConnect(std::string_view clientAddress, int listeningPort,
                                 std::string_view clientHostName);
// The callback protocol's call. A list parameter's value becomes ".x" and its empty list values
// byte 1, in params itself.
std::string BuildCallbackCall(std::string_view rpcVersion, std::string_view name,
                              std::vector<WireParam>& params);
// "{QZK}0001000005#BYE#".
std::string BuildCallbackDisconnect();

} // namespace tolvane::broker
