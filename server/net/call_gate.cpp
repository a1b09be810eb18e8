/*
 * Callers that find no free place queue a record on their own stack and sleep; a leaving call
 * wakes the oldest by handing its place over, with m_free unchanged.
 */
#include "net/call_gate.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace tolvane::server {

// With no places at all, the first caller would wait for ever.
CallGate::CallGate(std::size_t capacity) : m_free(std::max<std::size_t>(capacity, 1)) {}

void CallGate::enter() {
    std::unique_lock lock(m_mutex);
    if (m_free > 0 && m_waiting.empty()) {
        --m_free;
        return;
    }
    Waiter me;
    m_waiting.push_back(&me);
    me.admitted.wait(lock, [&] { return me.in; });
}

void CallGate::leave() {
    const std::lock_guard lock(m_mutex);
    if (m_waiting.empty()) {
        ++m_free;
        return;
    }
    // The place goes straight to the oldest waiter, so that no newcomer takes it first.
    Waiter* next = m_waiting.front();
    m_waiting.pop_front();
    next->in = true;
    // Notified under the lock: once it is released, the waiter could return and destroy the
    // condition variable with its stack frame.
    next->admitted.notify_one();
}

std::size_t CallGate::waiting() {
    const std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

std::size_t CallPlaces() {
    std::size_t processors = 0;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        processors = static_cast<std::size_t>(CPU_COUNT(&allowed));
    }
    if (processors == 0) {
        // hardware_concurrency may return 0 when the count is unknown.
        processors = std::max(1U, std::thread::hardware_concurrency());
    }
    return 2 * processors;
}

} // namespace tolvane::server
