#pragma once

#include "flowsheet/model/history.h"

namespace tolvane {

namespace broker {
class TQZKBroker;
}

inline const QString kLogProcedure = QStringLiteral("TOLV1 LOG");

// Sends "TOLV1 LOG" straight through the broker, so the call stays out of the call history;
// the answer is not read. Throws broker::EBrokerError when the link or the server fails.
void SendLogCall(broker::TQZKBroker& broker, const LogCall& call);

} // namespace tolvane
