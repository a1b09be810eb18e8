#pragma once

#include <stdexcept>
#include <string>

namespace tolvane::broker {

// The broker's own error codes; WinSock numbers are used as they are.
inline constexpr int kCodeConnectionLost = 10002; // connect answer "(connection lost)", not raised
inline constexpr int kCodeServerError = 20002;
inline constexpr int kCodeSignOnNotCompleted = 20004;
inline constexpr int kCodeRegistryNotCreated = 20005;
inline constexpr int kCodeServerCouldNotRead = 20008;

inline constexpr int kWsaEintr = 10004;
inline constexpr int kWsaEnotsock = 10038;
inline constexpr int kWsaEmsgsize = 10040;
inline constexpr int kWsaEnotconn = 10057;
inline constexpr int kWsaEtimedout = 10060;

// Failure of the server link. Texts are UTF-8; what() is the full message.
class EBrokerError : public std::runtime_error {
public:
    EBrokerError(const std::string& message, std::string action, int code, std::string errorName)
        : std::runtime_error(message), m_action(std::move(action)), m_code(code),
          m_errorName(std::move(errorName)) {}

    // What failed: usually a socket function's name, or the text the server sent.
    const std::string& Action() const { return m_action; }
    int Code() const { return m_code; }
    const std::string& ErrorName() const { return m_errorName; }

private:
    std::string m_action;
    int m_code;
    std::string m_errorName;
};

// The WinSock symbolic name of code, the broker's name for its own codes, or the code in decimal.
std::string ErrorNameOf(int code);

// Whether a call's failure means that the connection is gone: a network error of the
// 10050-10058 kind, or the server closing the connection ("connection lost").
bool LostTheConnection(const EBrokerError& e);

// The link failure message: "Error encountered.\r\nFunction was: ACTION\r\nError was: NAME".
EBrokerError MakeLinkError(const std::string& action, int code);

} // namespace tolvane::broker
