#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace tolvane::server {

// Lets at most `capacity` calls run at once and the others in the order they came. With a
// thread per connection, fifty clients calling at once would otherwise share the processors
// by turns, each call taking fifty times as long and some far longer; here each waits only
// for the calls before it.
class CallGate {
public:
    explicit CallGate(std::size_t capacity);
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    // Holds a place from its making to its end.
    class Turn {
    public:
        explicit Turn(CallGate& gate) : m_gate(gate) { m_gate.enter(); }
        ~Turn() { m_gate.leave(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        CallGate& m_gate;
    };

    void enter();
    void leave();
    // Calls waiting for a place.
    std::size_t waiting();

private:
    struct Waiter {
        std::condition_variable admitted;
        bool in = false;
    };

    std::mutex m_mutex;
    std::size_t m_free;
    std::deque<Waiter*> m_waiting; // oldest first
};

// Places for the calls of a server: two for each processor it may run on, so that a call
// waiting on the disk leaves the processor to another.
std::size_t CallPlaces();

} // namespace tolvane::server
