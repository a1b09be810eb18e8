/*
 * Sends the note and consult procedures to the server and turns their text answers into numbers,
 * flags or reasons. Direct calls fill the call layer's broker and execute at once, since their
 * parameters sit in that broker until then; the others go through the call layer and read its
 * results. A lost link travels up as an exception, which RunFiling turns into a message and a
 * false answer, while a refusal by the server comes back as an ordinary value.
 */
#include "documents/notes/note_calls.h"

#include "broker/filing_call.h"
#include "broker/qzk_broker.h"
#include "common/alert_box.h"
#include "common/call_layer.h"
#include "common/pieces.h"
#include "documents/notes/progress_note.h"

namespace tolvane {

namespace {

using broker::TParamType;

// The broker filled for a direct call: the procedure and its literal parameters.
broker::TCCOWQZKBroker& BrokerFor(CallLayer& calls, const QString& procedure,
                                  const QStringList& literals) {
    broker::TCCOWQZKBroker& broker = calls.Broker();
    broker.setClearParameters(true);
    broker.setRemoteProcedure(procedure);
    // Literals take the positions from 0 upwards, so a caller adds further parameters from
    // literals.size() on.
    for (int i = 0; i < literals.size(); ++i) {
        broker.Param()[i].ParamType = TParamType::literal;
        broker.Param()[i].Value = literals[i];
    }
    return broker;
}

void SetList(broker::TParamRecord& param, const NoteLineEntries& entries) {
    param.ParamType = TParamType::list;
    // Entries are added one by one, so the list is emptied first to keep out those of an earlier
    // call.
    param.Mult.Clear();
    for (const auto& [subscript, value] : entries) {
        param.Mult.Set(subscript, value);
    }
}

QString UpdateNote(CallLayer& calls, const QString& note, const NoteLineEntries& fields) {
    broker::TCCOWQZKBroker& broker = BrokerFor(calls, QStringLiteral("DNX UPDATE RECORD"), {note});
    SetList(broker.Param()[1], fields);
    return broker::ExecuteFilingText(broker);
}

} // namespace

// True means only that no broker error was thrown, not that the server agreed. A step carries its
// own result out in a captured variable, and other exception types pass through.
bool RunFiling(const ErrorReport& report, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const broker::EBrokerError& e) {
        const QString message = QString::fromUtf8(e.what());
        if (report) {
            report(message);
        } else {
            AlertBox(message, QStringLiteral("Error"), kMbIconError);
        }
        return false;
    }
}

// The three empty literals hold positions 2 to 4, which puts the note's lines at 5 and the visit
// at 6.
QString CreateNoteRecord(CallLayer& calls, const NoteCreation& note) {
    broker::TCCOWQZKBroker& broker = BrokerFor(calls, QStringLiteral("DNX CREATE RECORD"),
                                               {note.patientNumber, note.title, {}, {}, {}});
    SetList(broker.Param()[5], note.lines);
    broker.Param()[6].ParamType = TParamType::literal;
    broker.Param()[6].Value = note.visit;
    return broker::ExecuteFilingText(broker);
}

// The whole trimmed answer has to be a number: " 4711 " gives "4711", while "0^reason" fails to
// convert at the caret and gives an empty string.
QString NoteNumberOf(const QString& answer) {
    bool ok = false;
    const qlonglong number = answer.trimmed().toLongLong(&ok);
    return ok && number > 0 ? QString::number(number) : QString();
}

QString CreationRefusalReason(const QString& answer) {
    // Takes everything after the first caret, so "0^Locked^by user" keeps its second caret as
    // "Locked^by user".
    const QString reason = answer.section(u'^', 1).trimmed();
    return reason.isEmpty() ? QStringLiteral("The server did not give the note a number.") : reason;
}

// Reads only the first piece, unlike NoteNumberOf: "4711^text" succeeds, while "0^reason", "-1"
// and an empty answer do not.
bool UpdateSucceeded(const QString& answer) {
    bool ok = false;
    const qlonglong number = Piece(answer.trimmed(), u'^', 1).toLongLong(&ok);
    return ok && number > 0;
}

bool UpdateNoteCosigner(CallLayer& calls, const QString& note, const QString& user,
                        const QString& cosigner) {
    return UpdateSucceeded(UpdateNote(
        calls, note, {{QStringLiteral("1202"), user}, {QStringLiteral("1208"), cosigner}}));
}

bool UpdateNoteClinic(CallLayer& calls, const QString& note, const QString& clinic) {
    return UpdateSucceeded(UpdateNote(
        calls, note, {{QStringLiteral("1205"), clinic}, {QStringLiteral("1211"), clinic}}));
}

NoteDeletion DeleteNoteRecord(CallLayer& calls, const QString& note) {
    const QString line = calls.CallFilingLine(QStringLiteral("DNX DELETE RECORD"), {note});
    // Zero means success here, the reverse of an update answer. An empty answer has an empty first
    // piece and so counts as not deleted.
    const QString first = Piece(line, u'^', 1);
    if (first == QLatin1String("0")) {
        return {true, {}};
    }
    QString reason = Piece(line, u'^', 2);
    if (reason.isEmpty()) {
        reason = QStringLiteral("the server did not confirm the deletion.");
    }
    return {false, reason};
}

void DeleteNote(CallLayer& calls, ProgressNote& note) {
    const NoteDeletion deletion = DeleteNoteRecord(calls, note.number());
    if (!deletion.deleted) {
        AlertBox(QStringLiteral("Unable to delete note: ") + deletion.reason,
                 QStringLiteral("Deletion not Permitted"), kMbIconWarning);
    }
    // Reached after a refusal too. Only an exception from the call above leaves the note
    // remembered.
    note.forget();
}

QStringList SignNoteRecord(CallLayer& calls, const QString& note, const QString& enciphered) {
    calls.CallFiling(QStringLiteral("DNX SIGN RECORD"), {note, enciphered});
    return calls.Results();
}

QStringList PendingConsults(CallLayer& calls, const QString& patient, const QString& service) {
    calls.CallRemote(QStringLiteral("TOLVX CONSULT"), {patient, service});
    return calls.Results();
}

// Blanks around the answer are ignored, but "1^text" does not count as completed.
bool CompleteConsult(CallLayer& calls, const QString& consult, const QString& note,
                     const QString& user) {
    return broker::ExecuteFilingText(
               BrokerFor(calls, QStringLiteral("TOLV CONCOMP"), {consult, note, user}))
               .trimmed() == QLatin1String("1");
}

} // namespace tolvane
