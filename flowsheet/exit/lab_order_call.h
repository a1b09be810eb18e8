#pragma once

#include "flowsheet/model/lab_order.h"

namespace tolvane {

namespace broker {
class TQZKBroker;
}

inline const QString kOrderFailedCaption = QStringLiteral("Order Failed!");

// Places one lab order with "TOLV ORDER", straight through the broker. A refusal ("0^reason")
// is shown under "Order Failed!" with the server's reason; the answer says whether the order
// was placed. A failure of the link is thrown (broker::EBrokerError, as a filing: see
// broker/filing_call.h) for the general error report. The completion and the provider picker
// both place their orders here.
bool PlaceLabOrder(broker::TQZKBroker& broker, const LabOrder& order);

} // namespace tolvane
