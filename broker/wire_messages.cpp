/*
 * Assembles each outgoing message as one byte string: a marker and header, then length-prefixed
 * fields from the pack functions. The single-connection builders start from Header and finish with
 * kEndByte. The callback builders write no end byte and put a five-digit count ahead of the body
 * instead, so the body has to be built first. Both call builders walk the parameters in order and
 * write into them as they go, so a caller's lists can come back changed.
 */
#include "broker/wire_messages.h"

#include "broker/broker_error.h"
#include "broker/wire_pack.h"

namespace tolvane::broker {

namespace {

// Gives "[QZK]11302" for a call and "[QZK]10304" for a command. The "3" is kCountWidth, which the
// LPack fields behind the header use too, so the announced width and the packed one change
// together.
std::string Header(char kind) {
    std::string out(kSingleMarker);
    out += (kind == '2') ? "11" : "10";
    out += std::to_string(kCountWidth);
    out += '0';
    out += kind;
    return out;
}

// Works in place. A filled value is no longer empty, so building a message again from the same
// parameters changes nothing more.
void FillEmptyListValues(WireParam& param) {
    for (auto& [subscript, value] : param.mult) {
        if (value.empty()) {
            value.assign(1, kEmptyListValue);
        }
    }
}

// Each entry is a packed subscript and a packed value; entries are joined by 't' and the group is
// closed by 'f'. Under kind '2', the entries ("1", "a") and ("2", "b") give "20011001at0012001bf".
// A list without entries still carries one zero count: "2000f".
void AppendListGroup(std::string& out, char kind, WireParam& param) {
    FillEmptyListValues(param);
    out += kind;
    if (param.mult.empty()) {
        out += LPack("", kCountWidth);
    }
    bool first = true;
    for (const auto& [subscript, value] : param.mult) {
        if (!first) {
            out += 't';
        }
        first = false;
        out += LPack(subscript, kCountWidth);
        out += LPack(value, kCountWidth);
    }
    out += 'f';
}

[[noreturn]] void RaiseNeedsNewProtocol(const char* typeName) {
    const std::string text = std::string("Use of ") + typeName +
                             " parameter type requires setting the TQZKBroker "
                             "IsBackwardsCompatible property to FALSE";
    throw EBrokerError(text, text, 0, "");
}

// The five characters of "00000" + count that end one before the last: the callback call's
// header as the callback servers read it.
std::string CallbackCallHeader(size_t count) {
    const std::string digits = "00000" + std::to_string(count);
    // The five zeros leave at least six characters, so the start cannot fall below 0. A count of
    // 123 gives "00012".
    return digits.substr(digits.size() - 6, 5);
}

// Keeps the last five digits, so 123 gives "00123" where CallbackCallHeader gives "00012"; the two
// are not interchangeable.
std::string CallbackConnectHeader(size_t count) {
    const std::string digits = "00000" + std::to_string(count);
    return digits.substr(digits.size() - 5);
}

} // namespace

std::string BuildCall(std::string_view rpcVersion, std::string_view name,
                      std::vector<WireParam>& params, bool backwardCompatible) {
    std::string out = Header('2');
    out += SPack(rpcVersion);
    out += SPack(name);
    out += '5';
    bool anyGroup = false;
    for (WireParam& param : params) {
        switch (param.type) {
        case WireParamType::literal:
            out += '0' + LPack(param.value, kCountWidth) + 'f';
            break;
        case WireParamType::reference:
            out += '1' + LPack(param.value, kCountWidth) + 'f';
            break;
        case WireParamType::list:
            AppendListGroup(out, '2', param);
            break;
        case WireParamType::global:
            // The throw discards the message, but lists handled earlier in the loop keep the byte
            // 1 already put in their empty values.
            if (backwardCompatible) {
                RaiseNeedsNewProtocol("global");
            }
            AppendListGroup(out, '3', param);
            break;
        case WireParamType::empty:
            if (backwardCompatible) {
                RaiseNeedsNewProtocol("empty");
            }
            out += "4f";
            break;
        case WireParamType::stream:
            if (backwardCompatible) {
                RaiseNeedsNewProtocol("stream");
            }
            out += '5' + LPack(param.value, kCountWidth) + 'f';
            break;
        case WireParamType::undefined:
            // Goes on with the loop and so passes over anyGroup: a call with nothing but undefined
            // slots still gets the "4f" written for a call without parameters.
            continue;
        }
        anyGroup = true;
    }
    if (!anyGroup) {
        out += "4f";
    }
    out += kEndByte;
    return out;
}

std::string BuildConnectCommand(std::string_view clientAddress, std::string_view clientHostName) {
    std::string out = Header('4');
    out += SPack("TCPConnect");
    out += '5';
    out += '0' + LPack(clientAddress, kCountWidth) + 'f';
    out += '0' + LPack("0", kCountWidth) + 'f';
    out += '0' + LPack(clientHostName, kCountWidth) + 'f';
    out += kEndByte;
    return out;
}

std::string BuildDisconnectCommand() {
    return Header('4') + SPack("#BYE#") + kEndByte;
}

std::string BuildCallbackConnect(std::string_view clientAddress, int listeningPort,
                                 std::string_view clientHostName) {
    std::string text = "TCPconnect^";
    text += clientAddress;
    text += '^' + std::to_string(listeningPort) + '^';
    text += clientHostName;
    text += '^';
    const std::string body = BarPack("1.108") + CountPack(text, 5);
    return std::string(kCallbackMarker) + CallbackConnectHeader(body.size()) + body;
}

std::string BuildCallbackCall(std::string_view rpcVersion, std::string_view name,
                              std::vector<WireParam>& params) {
    std::string packedParams;
    std::string pairs;
    bool anyList = false;
    for (WireParam& param : params) {
        switch (param.type) {
        case WireParamType::literal:
            packedParams += CountPack("0" + param.value, 3);
            break;
        case WireParamType::reference:
            packedParams += CountPack("1" + param.value, 3);
            break;
        case WireParamType::list:
            anyList = true;
            param.value = ".x";
            // The count takes in the kind digit, so this is "0032.x"; the list's entries travel
            // separately, in pairs.
            packedParams += CountPack("2" + param.value, 3);
            FillEmptyListValues(param);
            for (const auto& [subscript, value] : param.mult) {
                pairs += CountPack(subscript, 3);
                pairs += CountPack(value, 3);
            }
            // Ends this list's entries. An empty value would pack to the same three bytes, so
            // FillEmptyListValues has to run before the loop.
            pairs += "000";
            break;
        default:
            break;
        }
    }
    const std::string a = CountPack("QZK;;;;", 3);
    std::string call = anyList ? "1" : "0";
    call += name;
    call += '^';
    call += CountPack(packedParams, 5);
    const std::string b = CountPack(call, 5);
    // The pairs stand outside the five-digit count of a + b, but inside the body size from which
    // the header is made.
    const std::string body = BarPack(rpcVersion) + CountPack(a + b, 5) + pairs;
    return std::string(kCallbackMarker) + CallbackCallHeader(body.size()) + body;
}

std::string BuildCallbackDisconnect() {
    // Packed twice: the inner count is 5 for the text, the outer one 10 for that count and the
    // text together.
    return std::string(kCallbackMarker) + CountPack(CountPack("#BYE#", 5), 5);
}

} // namespace tolvane::broker
