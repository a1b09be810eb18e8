/*
 * Reads memory figures from the Linux proc files and resets the kernel's peak mark, so that a
 * later peak covers only what follows.
 */
#include "resident_memory.h"

#include <fstream>
#include <string>

namespace tolvane::broker::testing {

namespace {

size_t StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            // std::stoul skips the blanks before the number and stops at the unit after it.
            return std::stoul(line.substr(field.size() + 1));
        }
    }
    return 0;
}

} // namespace

size_t ResidentBytes() {
    return StatusKiB("VmRSS") * 1024;
}

size_t PeakResidentBytes() {
    return StatusKiB("VmHWM") * 1024;
}

bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // Flushing makes the write happen now, so a refusal shows in the stream state returned below.
    clear.flush();
    return static_cast<bool>(clear);
}

} // namespace tolvane::broker::testing
