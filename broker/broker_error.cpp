/*
 * Turns numeric link error codes into text and builds the exception that carries them.
 * MakeLinkError gets the name from ErrorNameOf, which looks the code up through KnownName and
 * falls back to the decimal number. LostTheConnection reads such an error back and tells from its
 * code or action whether the link is gone. MakeLinkError returns the error; raising it is left to
 * the caller.
 */
#include "broker/broker_error.h"

#include <array>
#include <string_view>

namespace tolvane::broker {

namespace {

// Windows Sockets 1.1 names of 10035..10071, in code order.
constexpr std::array<std::string_view, 37> kWsaNames35to71 = {
    "WSAEWOULDBLOCK",     "WSAEINPROGRESS",     "WSAEALREADY",      "WSAENOTSOCK",
    "WSAEDESTADDRREQ",    "WSAEMSGSIZE",        "WSAEPROTOTYPE",    "WSAENOPROTOOPT",
    "WSAEPROTONOSUPPORT", "WSAESOCKTNOSUPPORT", "WSAEOPNOTSUPP",    "WSAEPFNOSUPPORT",
    "WSAEAFNOSUPPORT",    "WSAEADDRINUSE",      "WSAEADDRNOTAVAIL", "WSAENETDOWN",
    "WSAENETUNREACH",     "WSAENETRESET",       "WSAECONNABORTED",  "WSAECONNRESET",
    "WSAENOBUFS",         "WSAEISCONN",         "WSAENOTCONN",      "WSAESHUTDOWN",
    "WSAETOOMANYREFS",    "WSAETIMEDOUT",       "WSAECONNREFUSED",  "WSAELOOP",
    "WSAENAMETOOLONG",    "WSAEHOSTDOWN",       "WSAEHOSTUNREACH",  "WSAENOTEMPTY",
    "WSAEPROCLIM",        "WSAEUSERS",          "WSAEDQUOT",        "WSAESTALE",
    "WSAEREMOTE",
};

std::string_view KnownName(int code) {
    switch (code) {
    case 10004:
        return "WSAEINTR";
    case 10014:
        return "WSAEFAULT";
    case 10022:
        return "WSAEINVAL";
    case 10024:
        return "WSAEMFILE";
    case 10091:
        return "WSASYSNOTREADY";
    case 10092:
        return "WSAVERNOTSUPPORTED";
    case 10093:
        return "WSANOTINITIALISED";
    case 11001:
        return "WSAHOST_NOT_FOUND";
    case 11002:
        return "WSATRY_AGAIN";
    case 11003:
        return "WSANO_RECOVERY";
    case 11004:
        return "WSANO_DATA";
    case kCodeServerError:
        return "M Error - Use ^ZTER";
    case kCodeSignOnNotCompleted:
        return "Sign-on was not completed.";
    case kCodeRegistryNotCreated:
        return "BrokerConnections list could not be created";
    case kCodeServerCouldNotRead:
        return "Server unable to read input data correctly.";
    default:
        break;
    }
    if (code >= 10035 && code <= 10071) {
        // The table starts at 10035, so 10054 gives index 19, WSAECONNRESET; the check above keeps
        // the index within 0 to 36.
        return kWsaNames35to71[static_cast<size_t>(code - 10035)];
    }
    // An empty view means that the code has no name, and ErrorNameOf tests for just that.
    return {};
}

} // namespace

std::string ErrorNameOf(int code) {
    const std::string_view name = KnownName(code);
    return name.empty() ? std::to_string(code) : std::string(name);
}

bool LostTheConnection(const EBrokerError& e) {
    // The range runs from WSAENETDOWN to WSAESHUTDOWN; a timeout, 10060, lies outside it, so a
    // caller that cares about one must test for it separately.
    return (e.Code() >= 10050 && e.Code() <= 10058) || e.Action() == "connection lost";
}

EBrokerError MakeLinkError(const std::string& action, int code) {
    std::string name = ErrorNameOf(code);
    std::string message =
        "Error encountered.\r\nFunction was: " + action + "\r\nError was: " + name;
    // The message already holds its own copy of the name, so the name can be moved here.
    return EBrokerError(message, action, code, std::move(name));
}

} // namespace tolvane::broker
