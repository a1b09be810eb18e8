/*
 * Files one log call through the broker: a list goes in parameter 0, a literal in parameter 1, and
 * the result lines become the returned answer.
 */
#include "flowsheet/log_call.h"

#include "broker/filing_call.h"
#include "broker/qzk_broker.h"

namespace tolvane {

FilingAnswer SendLogCall(broker::TQZKBroker& broker, const LogCall& call) {
    broker.setClearParameters(true);
    broker.setRemoteProcedure(kLogProcedure);
    broker::TParamRecord& list = broker.Param()[0];
    list.ParamType = broker::TParamType::list;
    // Emptied first, so the list holds this call's subscripts and no earlier ones.
    list.Mult.Clear();
    for (const auto& [subscript, value] : call.listParameter()) {
        list.Mult.Set(subscript, value);
    }
    broker::TParamRecord& literal = broker.Param()[1];
    literal.ParamType = broker::TParamType::literal;
    literal.Value = call.literalParameter();
    broker::ExecuteFiling(broker);
    return ReadFilingAnswer(broker.Results());
}

} // namespace tolvane
