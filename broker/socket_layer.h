#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <winsock2.h>
#endif

// Blocking TCP for the server link, with every wait bounded by a deadline. Failures are
// WinSock error numbers on every platform (10060 is a timeout everywhere), 0 is success.
namespace tolvane::broker::net {

#ifdef _WIN32
using NativeSocket = SOCKET;
inline constexpr NativeSocket kNoSocket = INVALID_SOCKET;
#else
using NativeSocket = int;
inline constexpr NativeSocket kNoSocket = -1;
#endif

using Clock = std::chrono::steady_clock;
// The moment a wait gives up; none means it waits as long as it takes.
using Deadline = std::optional<Clock::time_point>;

// Told, on the thread that set it, while that thread waits on the network: every
// kWaitTick with how long the wait has lasted, and once more when a wait it was told of is
// over. A window that must stay painted while its thread is blocked (the splash) watches so.
class WaitObserver {
public:
    virtual ~WaitObserver() = default;
    virtual void waiting(std::chrono::milliseconds soFar) = 0;
    virtual void waitOver() = 0;
};
inline constexpr std::chrono::milliseconds kWaitTick{250};
// Sets this thread's observer (nullptr: none); returns the one it replaces.
WaitObserver* SetWaitObserver(WaitObserver* observer);

// A limit of 0 seconds or less counts as 0.05 seconds.
Deadline DeadlineAfter(double seconds);

// The WinSock number of a system error (errno elsewhere; already WinSock on Windows).
int WinsockCodeFromSystem(int error);

// Reference-counted WinSock start and stop; nothing to do elsewhere.
int StartWinsock();
int StopWinsock();

struct HostAddress {
    std::string dotted;       // first IPv4 address
    std::string officialName; // the canonical name, or the name asked for
};

int LocalHostName(std::string& name);
// A dotted IPv4 address is taken as it is; otherwise the name is looked up.
int LookupIPv4(const std::string& name, HostAddress& out, Deadline deadline);

// Which step of ConnectTcp failed, for the error's action.
enum class ConnectStep { socket, connect };
int ConnectTcp(const std::string& dotted, int port, Deadline deadline, NativeSocket& out,
               ConnectStep& failedStep);

// Sends every byte; sent tells how many went out when it fails.
int SendAll(NativeSocket s, std::string_view bytes, Deadline deadline, size_t& sent);
// Waits for at least one byte; got 0 means the peer closed the connection. waitFirst: the
// socket is waited for before it is read (right after a request, when the reply cannot be
// there yet), saving a read that would only find nothing.
int Receive(NativeSocket s, char* buffer, size_t capacity, Deadline deadline, size_t& got,
            bool waitFirst = false);
// Whether the peer has closed or reset the connection and left nothing unread, so that what is
// sent now reaches nobody. Never waits.
bool PeerHasClosed(NativeSocket s);

enum class ListenStep { socket, bind, getsockname, listen };
int ListenTcp(const std::string& dotted, int backlog, NativeSocket& out, int& boundPort,
              ListenStep& failedStep);
int Accept(NativeSocket listening, Deadline deadline, NativeSocket& out, std::string& peerDotted);

int LocalAddress(NativeSocket s, std::string& dotted, int& port);
// Linger on with time 0: closing discards what is still unsent.
int SetLingerZero(NativeSocket s);
int CloseSocket(NativeSocket s);

} // namespace tolvane::broker::net
