#pragma once

#include "broker/broker_error.h"

#include <QString>

// Filings: calls whose answer decides whether something was filed on the server (a flowsheet
// correction, the visit, its orders, the note, the encounter). An ordinary call made while the
// link is down goes quietly unsent, or reconnects with a new sign-on; a filing does neither.
//
// How to file: fill the broker as for Execute (RemoteProcedure, Param), then call
// ExecuteFiling (answer lines in Results) or ExecuteFilingText instead of Execute or
// ExecuteText; through the call layer, CallLayer::CallFiling / CallFilingLine instead of
// CallRemote / CallRemoteLine. Catch EBrokerError where the user's entries are, show its
// message and keep the entries:
//   - the broker is not connected: nothing is sent, and EBrokerError says
//     kConnectionLostNothingFiled (Code 10057, WSAENOTCONN);
//   - the connection broke during the call before the request had gone out whole: the same
//     message, with the link's own Action, Code and ErrorName;
//   - the request had gone out whole and no answer came, because the connection broke or the
//     call timed out: the server may have filed it, so EBrokerError says
//     kConnectionLostMaybeFiled or kNoAnswerMaybeFiled, with the link's Action, Code and
//     ErrorName, and the user is asked to look before filing again;
//   - any other failure (an error on the server) is raised as the broker raised it.
// A filing always raises: the broker's ShowErrorMsgs and OnCallFailure do not apply to it.
namespace tolvane::broker {

class TQZKBroker;

inline const QString kConnectionLostNothingFiled =
    QStringLiteral("The connection to the server was lost; nothing was filed");
inline const QString kConnectionLostMaybeFiled = QStringLiteral(
    "The connection to the server was lost before it answered; it may or may not have filed "
    "this. Look at the record before filing it again");
inline const QString kNoAnswerMaybeFiled = QStringLiteral(
    "The server did not answer in time; it may or may not have filed this. Look at the record "
    "before filing it again");

// The broker's call as a filing; the answer lines are in Results.
void ExecuteFiling(TQZKBroker& broker);
// The same, with the answer as one text (Results unchanged).
QString ExecuteFilingText(TQZKBroker& broker);

// The filing's error for a connection that is gone; without a cause, the link was down before
// the call.
EBrokerError ConnectionLostError(const EBrokerError* cause = nullptr);
// The filing's error for a request that reached the server and got no answer (the connection
// broke, or the call timed out).
EBrokerError OutcomeUnknownError(const EBrokerError& cause);

} // namespace tolvane::broker
