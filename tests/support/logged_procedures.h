#pragma once

#include <QStringList>

namespace tolvane {
class CallLayer;
}

namespace tolvane::testing {

// The procedures in the call layer's log, oldest first, from the entry at `from` on.
QStringList LoggedProcedures(const CallLayer& calls, int from = 0);

} // namespace tolvane::testing
