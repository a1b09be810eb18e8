#include "broker/fault_injection.h"

namespace tolvane::fault {

// Weak, so that a fault-injection build's counter takes its place at link time.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((weak))
#endif
bool Fail(Point) {
    return false;
}

} // namespace tolvane::fault
