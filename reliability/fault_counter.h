#pragma once

#include "broker/fault_injection.h"

// The counter of a fault-injection build: linked into a test, it takes the place of the
// program's fault::Fail and fails the n-th call at a point.
namespace tolvane::fault {

// The n-th call (from 1) at the point from now on fails; 0 fails none. The count starts again.
void Arm(Point point, long n);
// Calls counted at the point since it was last armed.
long Count(Point point);
// Whether the armed call has come (and failed).
bool Fired(Point point);

} // namespace tolvane::fault
