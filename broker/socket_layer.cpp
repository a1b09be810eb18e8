/*
 * Opens, connects, reads, writes and closes IPv4 TCP sockets, with the same WinSock error numbers
 * on Windows and POSIX and 0 for success. Sockets are made non-blocking; a call that would block
 * waits in WaitFor, bounded by an absolute deadline, and is then tried again. While it waits, an
 * observer set for the thread is told at regular ticks. Error numbers come through LastError,
 * which prefers a code planted by Injected to the system's own. StartWinsock and StopWinsock count
 * their users on Windows and do nothing elsewhere.
 */
#include "broker/socket_layer.h"

#include "broker/fault_injection.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tolvane::broker::net {

namespace {

constexpr int kTimedOut = 10060;

// The error of a call that a fault-injection build failed; taken by the next LastError.
thread_local int t_injectedError = 0;

// Whether a fault-injection build fails this socket call, with the WinSock error given.
bool Injected(int winsockError) {
    // On true the caller must skip the real call and take its failure path, where LastError picks
    // the code up. The code is kept per thread, so a failure planted on one thread does not show
    // up on another.
    if (!fault::Fail(fault::Point::socket)) {
        return false;
    }
    t_injectedError = winsockError;
    return true;
}

int SystemError();

int LastError() {
    if (t_injectedError != 0) {
        // Read and cleared in one step, so that a planted error is reported once.
        return std::exchange(t_injectedError, 0);
    }
    return SystemError();
}

#ifdef _WIN32
int SystemError() {
    return WSAGetLastError();
}
int PollOne(WSAPOLLFD* fd, int timeoutMs) {
    return Injected(10055) ? -1 : WSAPoll(fd, 1, timeoutMs);
}
using PollFd = WSAPOLLFD;
constexpr int kInterrupted = WSAEINTR;
constexpr int kWouldBlock = WSAEWOULDBLOCK;
// On Windows a non-blocking connect under way reports WSAEWOULDBLOCK, so both names have the same
// value.
constexpr int kInProgress = WSAEWOULDBLOCK;
constexpr int kSendFlags = 0;
#else
int SystemError() {
    return WinsockCodeFromSystem(errno);
}
int PollOne(pollfd* fd, int timeoutMs) {
    return Injected(10055) ? -1 : ::poll(fd, 1, timeoutMs);
}
using PollFd = pollfd;
// WinSock numbers here too, since SystemError has already translated errno by the time these are
// compared.
constexpr int kInterrupted = 10004;
constexpr int kWouldBlock = 10035;
constexpr int kInProgress = 10036;
#ifdef MSG_NOSIGNAL
// Without this flag, sending to a peer that has closed raises SIGPIPE, which ends the process by
// default. With it, send fails with EPIPE.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif
#endif

int SetNonBlocking(NativeSocket s) {
#ifdef _WIN32
    u_long on = 1;
    return !Injected(10022) && ioctlsocket(s, FIONBIO, &on) == 0 ? 0 : LastError();
#else
    // A planted failure gives -1, as a failed fcntl does, and so takes the same branch. The flags
    // are read first so that setting O_NONBLOCK keeps the others.
    const int flags = Injected(10022) ? -1 : ::fcntl(s, F_GETFL, 0);
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
        return LastError();
    }
#ifdef SO_NOSIGPIPE
    // The counterpart of MSG_NOSIGNAL on systems that set this per socket.
    const int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof one);
#endif
    return 0;
#endif
}

// Milliseconds left, rounded up; -1 waits without end; 0 means the deadline has passed.
int MillisecondsLeft(const Deadline& deadline) {
    if (!deadline) {
        return -1;
    }
    const auto left = *deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    // Rounding up keeps 0 for a deadline that has passed: 0.4 ms left becomes 1, not 0.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // The cap of 1 << 30 ms, about 12 days, keeps the value within int. Callers loop and ask
    // again, so a longer deadline is still honoured.
    return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

thread_local WaitObserver* t_waitObserver = nullptr;

// Tells the thread's observer how a wait goes: waiting() at every tick that finds it still
// waiting, waitOver() at its end when waiting() was told.
class ObservedWait {
public:
    // The observer is taken once, at the start. It must outlive the wait, even if the thread sets
    // another one meanwhile.
    ObservedWait() : m_observer(t_waitObserver), m_start(Clock::now()) {}
    ~ObservedWait() {
        // m_told is set only when there is an observer, so the pointer needs no test here.
        if (m_told) {
            m_observer->waitOver();
        }
    }
    ObservedWait(const ObservedWait&) = delete;
    ObservedWait& operator=(const ObservedWait&) = delete;

    // The longest the next wait may block: up to the next tick while someone watches.
    int sliceMs(int ms) const {
        const int tick = static_cast<int>(kWaitTick.count());
        // With no observer the wait is passed on unchanged, and -1 stays endless. With one, -1
        // becomes a tick and a longer wait is cut to a tick.
        return m_observer == nullptr ? ms : (ms < 0 ? tick : std::min(ms, tick));
    }
    void stillWaiting() {
        if (m_observer != nullptr) {
            m_told = true;
            m_observer->waiting(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start));
        }
    }

private:
    WaitObserver* m_observer;
    Clock::time_point m_start;
    bool m_told = false;
};

// Waits until the socket is ready for events; 0 when ready, 10060 when the deadline passed.
int WaitFor(NativeSocket s, short events, const Deadline& deadline) {
    ObservedWait observed;
    for (;;) {
        // Worked out anew on every pass, so ticks and interruptions do not extend the deadline. A
        // deadline that has already passed gives 10060 without a poll, even if the socket is
        // ready.
        const int ms = MillisecondsLeft(deadline);
        if (ms == 0) {
            return kTimedOut;
        }
        PollFd fd{};
        fd.fd = s;
        fd.events = events;
        const int n = PollOne(&fd, observed.sliceMs(ms));
        // poll also returns above 0 for an error or a hang-up, so ready means only that the next
        // call will not block; that call then reports the error.
        if (n > 0) {
            return 0;
        }
        if (n < 0) {
            const int code = LastError();
            if (code != kInterrupted) {
                return code;
            }
        } else {
            // A poll that returned 0 used up its slice, not necessarily the deadline; the next
            // pass decides that.
            observed.stillWaiting();
        }
    }
}

// Repeats a non-blocking call (a count, or below 0 on failure) until it goes through, waiting
// for the socket in between; 0 with the count in result, or the WinSock code.
template <typename Call>
int WhenReady(NativeSocket s, short events, const Deadline& deadline, long long& result,
              Call call) {
    for (;;) {
        // The call comes before any wait, so one that can go through at once succeeds even after
        // the deadline.
        const auto n = call();
        if (n >= 0) {
            result = static_cast<long long>(n);
            return 0;
        }
        const int code = LastError();
        if (code == kInterrupted) {
            continue;
        }
        if (code != kWouldBlock) {
            return code;
        }
        if (const int waited = WaitFor(s, events, deadline); waited != 0) {
            return waited;
        }
    }
}

std::string Dotted(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

// Turns a getaddrinfo result into the WinSock lookup codes. Results not listed count as host not
// found.
int LookupCode(int gaiError) {
    switch (gaiError) {
    case EAI_AGAIN:
        return 11002; // WSATRY_AGAIN
    case EAI_FAIL:
        return 11003; // WSANO_RECOVERY
#if defined(EAI_NODATA) && EAI_NODATA != EAI_NONAME
    case EAI_NODATA:
        return 11004; // WSANO_DATA
#endif
    case EAI_FAMILY:
        return 11004;
    case EAI_MEMORY:
        return 10055; // WSAENOBUFS
    default:
        return 11001; // WSAHOST_NOT_FOUND
    }
}

int LookupNow(const std::string& name, HostAddress& out) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // With one socket type asked for, the resolver does not repeat each address for every type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int rc = Injected(11002) ? EAI_AGAIN : ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (rc != 0) {
        return LookupCode(rc);
    }
    // Stays in force when the list holds no IPv4 address; out is then left untouched.
    int code = 11001;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            out.dotted = Dotted(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
            // getaddrinfo puts the canonical name on the first entry only, so it is read from
            // found and not from a. The name asked for stands in when there is none.
            out.officialName =
                (found->ai_canonname && *found->ai_canonname) ? found->ai_canonname : name;
            code = 0;
            break;
        }
    }
    ::freeaddrinfo(found);
    return code;
}

// The resolver cannot be interrupted, so a bounded lookup runs on its own thread and is left
// to finish by itself when the deadline passes first.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int code = 0;
    HostAddress result;
};

bool ParseDotted(const std::string& text, in_addr& out) {
    // inet_pton wants all four decimal parts, so "10.1" is not taken as an address and LookupIPv4
    // passes it on to the resolver.
    return !text.empty() && ::inet_pton(AF_INET, text.c_str(), &out) == 1;
}

sockaddr_in Endpoint(const in_addr& address, int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr = address;
    return sa;
}

#ifdef _WIN32
std::mutex g_winsockMutex;
int g_winsockUsers = 0;
#endif

} // namespace

WaitObserver* SetWaitObserver(WaitObserver* observer) {
    // Hands back the previous observer, so a caller can restore it afterwards.
    return std::exchange(t_waitObserver, observer);
}

Deadline DeadlineAfter(double seconds) {
    // Zero, negative and NaN limits become 50 ms, so they neither wait without end nor fail before
    // the first try.
    const double limit = seconds > 0 ? seconds : 0.05;
    return Clock::now() +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
}

// The cases follow the BSD error names. 0 must stay 0, because ConnectTcp passes SO_ERROR through
// here and reads 0 as connected.
int WinsockCodeFromSystem(int error) {
#ifdef _WIN32
    return error;
#else
    switch (error) {
    case 0:
        return 0;
    case EINTR:
        return 10004;
    case EBADF:
        return 10009;
    case EACCES:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    // This number is kWouldBlock, the one that sends callers into a wait. The guard below avoids a
    // duplicate case label where both names have one value.
    case EAGAIN:
        return 10035;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
        return 10035;
#endif
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    // Writing to a connection the peer has closed is reported like a reset, so callers need only
    // one code for a lost connection.
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
        return 10058;
    case ETOOMANYREFS:
        return 10059;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case ELOOP:
        return 10062;
    case ENAMETOOLONG:
        return 10063;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    case ENOTEMPTY:
        return 10066;
    case EUSERS:
        return 10068;
    case EDQUOT:
        return 10069;
    case ESTALE:
        return 10070;
    case EREMOTE:
        return 10071;
    default:
        // Keeps unknown errors apart from one another and from 0: ENOENT, 2 on Linux, becomes
        // 10002.
        return 10000 + error;
    }
#endif
}

int StartWinsock() {
#ifdef _WIN32
    std::lock_guard lock(g_winsockMutex);
    if (g_winsockUsers == 0) {
        WSADATA data;
        const int rc = WSAStartup(MAKEWORD(1, 1), &data);
        // WSAStartup returns its error directly. The count has not been raised yet, so the next
        // call tries again.
        if (rc != 0) {
            return rc;
        }
    }
    ++g_winsockUsers;
#endif
    return 0;
}

int StopWinsock() {
#ifdef _WIN32
    std::lock_guard lock(g_winsockMutex);
    // The order of the tests matters: the count never drops below 0, and WSACleanup runs only when
    // the last user leaves.
    if (g_winsockUsers > 0 && --g_winsockUsers == 0 && WSACleanup() != 0) {
        return LastError();
    }
#endif
    return 0;
}

int LocalHostName(std::string& name) {
    char buffer[256] = {};
    // One byte is held back because a name that is cut short may come without an end mark; the
    // zeroed last byte then supplies it.
    if (Injected(10014) || ::gethostname(buffer, sizeof buffer - 1) != 0) {
        return LastError();
    }
    name = buffer;
    return 0;
}

// Text that is already an address is answered at once, without the resolver. Without a deadline
// the lookup runs on the caller's thread and tells no observer; with one it runs on a thread of
// its own.
int LookupIPv4(const std::string& name, HostAddress& out, Deadline deadline) {
    in_addr address{};
    if (ParseDotted(name, address)) {
        out.dotted = name;
        out.officialName = name;
        return 0;
    }
    if (name.empty()) {
        return 11001;
    }
    if (!deadline) {
        return LookupNow(name, out);
    }
    // Shared by both threads, so it lives until the later one lets go. After a timeout the lookup
    // thread can still store its result here.
    auto pending = std::make_shared<PendingLookup>();
    std::thread([pending, name] {
        HostAddress result;
        // Looked up into a local without holding the lock, so the waiting thread can go on
        // checking its deadline.
        const int code = LookupNow(name, result);
        std::lock_guard lock(pending->mutex);
        pending->code = code;
        pending->result = std::move(result);
        pending->finished = true;
        pending->done.notify_all();
    }).detach();
    // Declared before the lock, so it is destroyed after it: waitOver() is told with the mutex
    // already released.
    ObservedWait observed;
    std::unique_lock lock(pending->mutex);
    for (;;) {
        const int ms = observed.sliceMs(MillisecondsLeft(deadline));
        // Milliseconds are rounded up, so the slice could end just after the deadline; the earlier
        // of the two is used.
        const auto until = std::min(*deadline, Clock::now() + std::chrono::milliseconds(ms));
        // The condition is tested even when the time has run out, so a finished result is taken
        // before a timeout is considered.
        if (pending->done.wait_until(lock, until, [&] { return pending->finished; })) {
            break;
        }
        if (Clock::now() >= *deadline) {
            return kTimedOut;
        }
        lock.unlock(); // the observer may take its time; the lookup goes on meanwhile
        observed.stillWaiting();
        lock.lock();
    }
    if (pending->code == 0) {
        out = pending->result;
    }
    return pending->code;
}

// failedStep is set before each step is tried, so on failure it names the step that failed. out
// stays kNoSocket until the connection is up; on every earlier exit the socket is closed here.
int ConnectTcp(const std::string& dotted, int port, Deadline deadline, NativeSocket& out,
               ConnectStep& failedStep) {
    out = kNoSocket;
    failedStep = ConnectStep::socket;
    in_addr address{};
    if (!ParseDotted(dotted, address)) {
        return 10022;
    }
    NativeSocket s = Injected(10024) ? kNoSocket : ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket) {
        return LastError();
    }
    int code = SetNonBlocking(s);
    if (code != 0) {
        // The code was saved first, because closing may change the system's last error.
        CloseSocket(s);
        return code;
    }
    failedStep = ConnectStep::connect;
    const sockaddr_in sa = Endpoint(address, port);
    if (Injected(10061) || ::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        code = LastError();
        // These two codes mean the connect is under way; any other is final.
        if (code != kInProgress && code != kWouldBlock) {
            CloseSocket(s);
            return code;
        }
        code = WaitFor(s, POLLOUT, deadline);
        if (code == 0) {
            // The socket becomes writable when the connect ends, whether it succeeded or not.
            // SO_ERROR tells which: 0 means connected.
            int error = 0;
            socklen_t length = sizeof error;
            if (Injected(10054) ||
                ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) !=
                    0) {
                code = LastError();
            } else {
                code = WinsockCodeFromSystem(error);
            }
        }
        if (code != 0) {
            CloseSocket(s);
            return code;
        }
    }
    // One request, one reply: nothing gains from holding small writes back.
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    out = s;
    return 0;
}

// The deadline covers all the bytes together, not each write. On failure sent tells how many the
// system had taken, which does not mean that the peer received them.
int SendAll(NativeSocket s, std::string_view bytes, Deadline deadline, size_t& sent) {
    sent = 0;
    while (sent < bytes.size()) {
        long long n = 0;
        const int code = WhenReady(s, POLLOUT, deadline, n, [&] {
            return Injected(10054) ? -1
                                   : ::send(s, bytes.data() + sent,
                                            static_cast<int>(bytes.size() - sent), kSendFlags);
        });
        if (code != 0) {
            return code;
        }
        // A write may take only a part: if 4 of 10 bytes go, the next call offers the other 6.
        sent += static_cast<size_t>(n);
    }
    return 0;
}

// Reads one piece, whatever has arrived up to capacity, so a caller that needs more calls again.
// Code 0 with got 0 means the peer has closed its side, given a capacity above 0.
int Receive(NativeSocket s, char* buffer, size_t capacity, Deadline deadline, size_t& got,
            bool waitFirst) {
    got = 0;
    if (waitFirst) {
        // Waiting first makes the deadline count even when data is already there: once it has
        // passed, the answer is 10060 and nothing is read.
        if (const int waited = WaitFor(s, POLLIN, deadline); waited != 0) {
            return waited;
        }
    }
    long long n = 0;
    const int code = WhenReady(s, POLLIN, deadline, n,
                               [&] {
                                   return Injected(10054)
                                              ? -1
                                              : ::recv(s, buffer, static_cast<int>(capacity), 0);
                               });
    got = code == 0 ? static_cast<size_t>(n) : 0;
    return code;
}

bool PeerHasClosed(NativeSocket s) {
    char byte = 0;
    // Peeking leaves the byte for the next Receive. The socket must be non-blocking, or this would
    // wait for data on an idle connection.
    const auto n = Injected(10054) ? -1 : ::recv(s, &byte, 1, MSG_PEEK);
    if (n >= 0) {
        return n == 0;
    }
    const int code = LastError();
    // Would-block means open with nothing to read, and an interruption proves nothing. Any other
    // error counts as closed.
    return code != kWouldBlock && code != kInterrupted;
}

int ListenTcp(const std::string& dotted, int backlog, NativeSocket& out, int& boundPort,
              ListenStep& failedStep) {
    out = kNoSocket;
    failedStep = ListenStep::socket;
    in_addr address{};
    if (!ParseDotted(dotted, address)) {
        // Text that is not an address is reported as a bind failure with 10049, the code for an
        // address that cannot be used.
        failedStep = ListenStep::bind;
        return 10049;
    }
    NativeSocket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket) {
        return LastError();
    }
    int code = SetNonBlocking(s);
    // Port 0 lets the system choose a free port; LocalAddress reads it back into boundPort.
    const sockaddr_in sa = Endpoint(address, 0);
    if (code == 0) {
        failedStep = ListenStep::bind;
        if (Injected(10049) || ::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
            code = LastError();
        }
    }
    // Each step runs only if the ones before it succeeded, so failedStep stays at the one that
    // failed and a single exit below closes the socket.
    if (code == 0) {
        failedStep = ListenStep::getsockname;
        std::string ignored;
        code = LocalAddress(s, ignored, boundPort);
    }
    if (code == 0) {
        failedStep = ListenStep::listen;
        if (Injected(10048) || ::listen(s, backlog) != 0) {
            code = LastError();
        }
    }
    if (code != 0) {
        CloseSocket(s);
        return code;
    }
    out = s;
    return 0;
}

int Accept(NativeSocket listening, Deadline deadline, NativeSocket& out, std::string& peerDotted) {
    out = kNoSocket;
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const NativeSocket s = Injected(10024)
                                   ? kNoSocket
                                   : ::accept(listening, reinterpret_cast<sockaddr*>(&peer), &length);
        if (s != kNoSocket) {
            // An accepted socket does not take over the non-blocking mode on every system, so it
            // is set again here.
            const int code = SetNonBlocking(s);
            if (code != 0) {
                CloseSocket(s);
                return code;
            }
            const int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
                         sizeof one);
            peerDotted = Dotted(peer.sin_addr);
            out = s;
            return 0;
        }
        const int code = LastError();
        if (code == kInterrupted) {
            continue;
        }
        // 10053 concerns only that one peer, so the listener goes on waiting for the next.
        if (code != kWouldBlock && code != 10053) { // a peer that gave up before we took it
            return code;
        }
        const int waited = WaitFor(listening, POLLIN, deadline);
        if (waited != 0) {
            return waited;
        }
    }
}

int LocalAddress(NativeSocket s, std::string& dotted, int& port) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    if (Injected(10022) || ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        return LastError();
    }
    dotted = Dotted(sa.sin_addr);
    port = ntohs(sa.sin_port);
    return 0;
}

int SetLingerZero(NativeSocket s) {
    linger value{};
    // Linger on with a time of 0 makes the close drop unsent data and reset the connection instead
    // of ending it in the normal way.
    value.l_onoff = 1;
    value.l_linger = 0;
    if (Injected(10022) || ::setsockopt(s, SOL_SOCKET, SO_LINGER,
                                        reinterpret_cast<const char*>(&value), sizeof value) != 0) {
        return LastError();
    }
    return 0;
}

int CloseSocket(NativeSocket s) {
    // A failed close has closed the socket all the same.
#ifdef _WIN32
    const bool closed = ::closesocket(s) == 0;
#else
    const bool closed = ::close(s) == 0;
#endif
    // The planted failure comes after the real close, so the socket is gone in that case too.
    // Callers must not close it again: the number may already belong to another socket.
    return closed && !Injected(10004) ? 0 : LastError();
}

} // namespace tolvane::broker::net
