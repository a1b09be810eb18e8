#include "broker/filing_call.h"

#include "broker/qzk_broker.h"
#include "broker/qzk_winsock.h"

#include <QScopeGuard>

namespace tolvane::broker {

namespace {

// Runs call with the broker raising every failure, and turns a connection that is gone, before
// or during the call, into the filing's own error.
template <typename Call> auto AsFiling(TQZKBroker& broker, Call call) {
    if (!broker.Connected()) {
        // Not sent, and not reconnected either: a new sign-on in the middle of a filing would
        // file under a session that holds none of this one's locks.
        if (broker.ClearParameters()) {
            broker.Param().Clear();
        }
        throw ConnectionLostError();
    }
    const TShowErrorMsgs savedShow = broker.ShowErrorMsgs();
    const TQZKBroker::CallFailureHandler savedHandler = broker.OnCallFailure();
    const auto restore = qScopeGuard([&] {
        broker.setShowErrorMsgs(savedShow);
        broker.setOnCallFailure(savedHandler);
    });
    broker.setShowErrorMsgs(semRaise);
    broker.setOnCallFailure({});
    try {
        return call();
    } catch (const EBrokerError& e) {
        const bool lost = LostTheConnection(e) || !broker.Connected();
        if ((lost || e.Code() == kWsaEtimedout) && broker.Link().RequestSent()) {
            throw OutcomeUnknownError(e);
        }
        if (lost) {
            throw ConnectionLostError(&e);
        }
        throw;
    }
}

} // namespace

EBrokerError ConnectionLostError(const EBrokerError* cause) {
    const std::string message = kConnectionLostNothingFiled.toStdString();
    if (cause) {
        return EBrokerError(message, cause->Action(), cause->Code(), cause->ErrorName());
    }
    return EBrokerError(message, "connection lost", kWsaEnotconn, ErrorNameOf(kWsaEnotconn));
}

EBrokerError OutcomeUnknownError(const EBrokerError& cause) {
    const QString& message =
        cause.Code() == kWsaEtimedout ? kNoAnswerMaybeFiled : kConnectionLostMaybeFiled;
    return EBrokerError(message.toStdString(), cause.Action(), cause.Code(), cause.ErrorName());
}

void ExecuteFiling(TQZKBroker& broker) {
    AsFiling(broker, [&] { broker.Execute(); });
}

QString ExecuteFilingText(TQZKBroker& broker) {
    return AsFiling(broker, [&] { return broker.ExecuteText(); });
}

} // namespace tolvane::broker
