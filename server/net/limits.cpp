/*
 * Maps the option names of the server's limits to the fields of a Limits and checks a value before
 * storing it. One table pairs each name with a pointer to its field and with its bounds, and
 * setLimit() looks names up there, so a new limit needs only a field in Limits and a row in the
 * table. The caller owns the Limits and gets errors back as text.
 */
#include "net/limits.h"

#include <charconv>

namespace tolvane::server {

// Built on the first call and not changed after, so the returned reference stays good for the life
// of the program.
const std::vector<NamedLimit>& namedLimits() {
    static const std::vector<NamedLimit> limits = {
        {"max-connections", &Limits::maxConnections, 1, 100000,
         "connections that finished TCPConnect, in all"},
        {"max-connections-per-address", &Limits::maxConnectionsPerAddress, 1, 100000,
         "connections from one client address, TCPConnect finished or not"},
        {"max-handshakes", &Limits::maxHandshakes, 1, 100000,
         "connections still to send TCPConnect; when full, the oldest is closed"},
        {"max-handshakes-per-address", &Limits::maxHandshakesPerAddress, 1, 100000,
         "connections from one address still to send TCPConnect"},
        {"handshake-timeout", &Limits::handshakeTimeout, 1, 3600,
         "seconds from connecting to TCPConnect"},
        {"message-timeout", &Limits::messageTimeout, 1, 3600,
         "seconds for the whole of one message, from its first byte"},
        {"signon-timeout", &Limits::signOnTimeout, 1, 86400,
         "seconds from TCPConnect to a completed sign-on"},
        {"send-timeout", &Limits::sendTimeout, 1, 3600,
         "seconds for one reply to be taken by the client"},
        {"signon-user-failures", &Limits::signOnUserFailures, 1, 1000,
         "failed sign-ons in a row that lock an account"},
        {"signon-address-failures", &Limits::signOnAddressFailures, 1, 100000,
         "failed sign-ons in a row that lock a client address"},
        {"signon-lockout-seconds", &Limits::signOnLockoutSeconds, 1, 604800,
         "how long a lock-out lasts; failures older than this are forgotten"},
        {"signon-delay-ms", &Limits::signOnDelayMs, 0, 60000,
         "wait before the try after a failure; doubled with each further failure"},
        {"signon-max-delay-ms", &Limits::signOnMaxDelayMs, 0, 60000,
         "the longest wait between tries"},
        {"hash-threads", &Limits::hashThreads, 0, 1024,
         "codes hashed at once; 0 is one per processor"},
        {"call-places", &Limits::callPlaces, 0, 100000,
         "calls of signed-on clients run at once, the rest in turn; 0 is two per processor"},
    };
    return limits;
}

std::string setLimit(Limits& limits, std::string_view name, std::string_view value) {
    for (const NamedLimit& limit : namedLimits()) {
        if (limit.name != name) {
            continue;
        }
        int number = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // from_chars takes no leading space or plus sign and stops at the first character that is
        // not a digit, so "30s" parses as 30 and is caught only by the end check. An empty value,
        // or one too large for an int, sets ec instead.
        if (ec != std::errc{} || end != value.data() + value.size() || number < limit.min ||
            number > limit.max) {
            return "must be a whole number from " + std::to_string(limit.min) + " to " +
                   std::to_string(limit.max) + ", not \"" + std::string(value) + "\"";
        }
        // Reached only with a checked number, so a refused value leaves the old one in place.
        limits.*limit.member = number;
        return {};
    }
    return "is not a limit";
}

} // namespace tolvane::server
