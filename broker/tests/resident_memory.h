#pragma once

#include <cstddef>

// This process's resident memory, from /proc/self/status (Linux); 0 where it cannot be read.
namespace tolvane::broker::testing {

size_t ResidentBytes();
size_t PeakResidentBytes();
// Starts the peak afresh from what is resident now; false where the system cannot.
bool ResetPeakResident();

} // namespace tolvane::broker::testing
