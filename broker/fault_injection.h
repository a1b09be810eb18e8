#pragma once

// Fault injection: every socket call of the link and every SQLite call of the server's store
// asks here whether it is to fail. The program's own answer is always no. A fault-injection
// build (the fault tests, linked with reliability/fault_counter.cpp) puts a counter in its
// place, which fails the one call a test names as the system would have failed it; nothing a
// user or a peer sends can arm it.
namespace tolvane::fault {

enum class Point { socket, sqlite };

bool Fail(Point point);

} // namespace tolvane::fault
