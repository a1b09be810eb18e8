#pragma once

#include <string>
#include <string_view>

// The reliability suite's figures. Each driver runs a quick form (seconds, in every test run)
// and, with TOLVANE_RELIABILITY=long, the long form that `./run reliability` runs; either way
// it prints its figures as "RELIABILITY <name> <figure> PASS|FAIL" and fails the test when a
// figure fails.
namespace tolvane::reliability {

bool LongForm();

// The quick or the long value, whichever form runs.
template <typename T> T Scaled(T quick, T longForm) {
    return LongForm() ? longForm : quick;
}

// Prints the figure's line and fails the running test when pass is false.
void Report(std::string_view name, const std::string& figure, bool pass);

// The folder the suite's run keeps its files in (TOLVANE_RELIABILITY_DIR), so that the secret
// scan finds them; empty when none is set.
std::string RunFolder();

// The suite's canary code (TOLVANE_CANARY_ACCESS, _VERIFY, _SIGNATURE) for drivers that make
// users, so that the run's secret scan looks for them; fallback when the suite gives none.
std::string Canary(const char* which, const std::string& fallback);

} // namespace tolvane::reliability
