/*
 * Keeps a call count and an armed call number for each of two slots in atomics, so Fail can count
 * on one thread while a test arms or reads the same slot on another.
 */
#include "fault_counter.h"

#include <atomic>

namespace tolvane::fault {

namespace {

struct Counter {
    std::atomic<long> armed{0};
    std::atomic<long> calls{0};
};

Counter g_counters[2];

Counter& CounterOf(Point point) {
    return g_counters[point == Point::socket ? 0 : 1];
}

} // namespace

bool Fail(Point point) {
    Counter& c = CounterOf(point);
    const long armed = c.armed.load();
    const long call = ++c.calls;
    // Equality trips a single call: with 3 armed, calls 1, 2 and 4 pass.
    return armed > 0 && call == armed;
}

void Arm(Point point, long n) {
    Counter& c = CounterOf(point);
    // Disarmed first, so a call that starts during the reset finds nothing armed.
    c.armed = 0;
    c.calls = 0;
    c.armed = n;
}

long Count(Point point) {
    return CounterOf(point).calls.load();
}

bool Fired(Point point) {
    const Counter& c = CounterOf(point);
    return c.armed.load() > 0 && c.calls.load() >= c.armed.load();
}

} // namespace tolvane::fault
