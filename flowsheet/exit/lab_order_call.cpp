#include "flowsheet/exit/lab_order_call.h"

#include "broker/filing_call.h"
#include "broker/qzk_broker.h"
#include "common/alert_box.h"
#include "common/filed_text.h"

namespace tolvane {

bool PlaceLabOrder(broker::TQZKBroker& broker, const LabOrder& order) {
    broker.setClearParameters(true);
    broker.setRemoteProcedure(kOrderProcedure);
    const QStringList parameters = LabOrderParameters(order);
    for (int i = 0; i < parameters.size(); ++i) {
        broker::TParamRecord& param = broker.Param()[i];
        param.ParamType = broker::TParamType::literal;
        param.Value = parameters.at(i);
    }
    // A filing: with the link down nothing is sent and the error says so.
    broker::ExecuteFiling(broker);
    const FilingAnswer answer = ReadFilingAnswer(broker.Results());
    if (answer.refused) {
        // Either button leaves the order unplaced.
        AlertBox(answer.reason, kOrderFailedCaption, kMbOkCancel | kMbIconError);
        return false;
    }
    return true;
}

} // namespace tolvane
