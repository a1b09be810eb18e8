/*
 * Reads the call log entry by entry and keeps each one's first field, empty if it has none.
 */
#include "logged_procedures.h"

#include "common/call_layer.h"

namespace tolvane::testing {

QStringList LoggedProcedures(const CallLayer& calls, int from) {
    QStringList names;
    for (int i = from; i < calls.CallLogCount(); ++i) {
        QStringList entry;
        calls.LoadCallLogEntry(entry, i);
        names << entry.value(0);
    }
    return names;
}

} // namespace tolvane::testing
