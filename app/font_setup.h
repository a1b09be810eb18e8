#pragma once

#include <thread>

namespace tolvane {

// Reads the system's font configuration on a thread of its own while the application object
// connects to the display: reading it is most of the work before the splash can first paint,
// and the connection mostly waits on the display server, leaving the processor free. wait()
// (or the end of the object) joins it before any window asks for a font. Where fonts are not
// configured that way, it does nothing.
class FontSetupAhead {
public:
    FontSetupAhead();
    ~FontSetupAhead();
    FontSetupAhead(const FontSetupAhead&) = delete;
    FontSetupAhead& operator=(const FontSetupAhead&) = delete;

    void wait();

private:
    std::thread m_thread;
};

} // namespace tolvane
