/*
 * Reads the suite's settings from the environment afresh at each call, and turns a figure into a
 * line on standard output plus, when it failed, a GoogleTest failure.
 */
#include "figure.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace tolvane::reliability {

bool LongForm() {
    const char* form = std::getenv("TOLVANE_RELIABILITY");
    return form != nullptr && std::string_view(form) == "long";
}

void Report(std::string_view name, const std::string& figure, bool pass) {
    std::printf("RELIABILITY %.*s %s %s\n", static_cast<int>(name.size()), name.data(),
                figure.c_str(), pass ? "PASS" : "FAIL");
    // Flushed so the line is out even if the test crashes later.
    std::fflush(stdout);
    if (!pass) {
        // ADD_FAILURE is not fatal, so the driver goes on to its remaining figures.
        ADD_FAILURE() << "reliability figure " << name << " failed: " << figure;
    }
}

std::string RunFolder() {
    const char* folder = std::getenv("TOLVANE_RELIABILITY_DIR");
    return folder ? folder : "";
}

std::string Canary(const char* which, const std::string& fallback) {
    const char* given = std::getenv((std::string("TOLVANE_CANARY_") + which).c_str());
    // A variable that is set but empty also gives the fallback.
    return given && *given ? given : fallback;
}

} // namespace tolvane::reliability
