#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::server {

// What one client, or one address, may hold of the server. Every value is a named setting of
// "serve" (--NAME VALUE); the defaults suit a training site on a hospital network.
struct Limits {
    // Connections that finished "TCPConnect", in all and from one address.
    int maxConnections = 200;
    int maxConnectionsPerAddress = 50;
    // Connections still to send "TCPConnect": a small pool of their own. When it is full the
    // oldest is closed to make room, so a flood of new connections cannot keep a clinic out.
    int maxHandshakes = 64;
    int maxHandshakesPerAddress = 16;
    // Deadlines in seconds, none of which bytes can extend: "TCPConnect" after connecting; the
    // whole of one message from its first byte; sign-on from "TCPConnect"; one reply sent.
    int handshakeTimeout = 5;
    int messageTimeout = 30;
    int signOnTimeout = 120;
    int sendTimeout = 30;
    // Sign-on guessing: failures in a row for one account and from one address lock that
    // account or address for the lock-out time (after which earlier failures are forgotten);
    // before that each failure makes the next try wait longer, from the first delay doubling
    // up to the longest.
    int signOnUserFailures = 10;
    int signOnAddressFailures = 30;
    int signOnLockoutSeconds = 900;
    int signOnDelayMs = 1000;
    int signOnMaxDelayMs = 8000;
    // Codes hashed at once (argon2id is memory-hard: each takes its memory cost); 0 is one per
    // processor.
    int hashThreads = 0;
    // Calls of signed-on clients run at once, the others waiting in the order they came; 0 is
    // two per processor. Sign-on calls do not wait for a place: their waits after failures
    // would otherwise hold the places and keep a clinic's calls out.
    int callPlaces = 0;
};

// One named setting: its option name, where it is kept, its bounds and what it means.
struct NamedLimit {
    std::string_view name;
    int Limits::*member;
    int min;
    int max;
    std::string_view meaning;
};
const std::vector<NamedLimit>& namedLimits();

// Sets the named limit from text; an empty result means it was set, otherwise the text says
// why not, to follow the setting's name ("must be a whole number from 1 to 3600, ...").
std::string setLimit(Limits& limits, std::string_view name, std::string_view value);

} // namespace tolvane::server
