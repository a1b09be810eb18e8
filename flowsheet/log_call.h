#pragma once

#include "common/filed_text.h"
#include "flowsheet/model/history.h"

namespace tolvane {

namespace broker {
class TQZKBroker;
}

inline const QString kLogProcedure = QStringLiteral("TOLV1 LOG");

// Sends "TOLV1 LOG" straight through the broker, so the call stays out of the call history,
// and reads its answer ("0^reason" is a refusal). A filing (broker/filing_call.h): throws
// broker::EBrokerError when the server fails, and when the connection is down or breaks, with
// the message "The connection to the server was lost; nothing was filed".
FilingAnswer SendLogCall(broker::TQZKBroker& broker, const LogCall& call);

} // namespace tolvane
