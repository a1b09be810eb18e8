#include "app/font_setup.h"

#include <system_error>

#if defined(TOLVANE_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace tolvane {

FontSetupAhead::FontSetupAhead() {
#if defined(TOLVANE_HAVE_FONTCONFIG)
    // The library keeps the configuration for the process, so Qt's own call later finds it
    // read; the call is safe on any thread.
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration itself when it first needs it.
    }
#endif
}

FontSetupAhead::~FontSetupAhead() {
    wait();
}

void FontSetupAhead::wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace tolvane
