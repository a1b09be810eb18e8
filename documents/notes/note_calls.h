#pragma once

#include "documents/notes/note_lines.h"

#include <QString>
#include <QStringList>
#include <functional>

// The document procedures of the progress note, one function each: what is sent and how the
// answer is read. Calls marked "broker" go straight through the broker and stay out of the call
// history; the others go through the call layer. Every call that changes the note is a filing:
// with the link down, or lost during the call, it throws broker::EBrokerError saying that
// nothing was filed; other failures of the link are thrown as they come.
namespace tolvane {

class CallLayer;
class ProgressNote;

// The general error report, which shows a failure of the link to the user.
using ErrorReport = std::function<void(const QString& message)>;
// Runs a step that files. A failure of the link (broker::EBrokerError: "nothing was filed", or
// any other) is shown through the report (an error box without one) and the answer is false; it
// never leaves the handler that runs the step.
bool RunFiling(const ErrorReport& report, const std::function<void()>& step);

// "DNX CREATE RECORD" (broker): the answer as it came; a note number when it is a positive
// whole number.
struct NoteCreation {
    QString patientNumber;
    QString title;
    NoteLineEntries lines;
    // Encounter clinic ";" visit string ";" service category.
    QString visit;
};
QString CreateNoteRecord(CallLayer& calls, const NoteCreation& note);
// The note number in a creation answer; empty when the answer is not one.
QString NoteNumberOf(const QString& answer);
// The reason of a refused creation ("0^reason"), or a plain one when the server gave none.
QString CreationRefusalReason(const QString& answer);

// "DNX UPDATE RECORD" (broker), with the cosigner (1202 the user, 1208 the cosigner) or the
// clinic (1205 and 1211 the clinic); true when the answer is a whole number above 0.
bool UpdateNoteCosigner(CallLayer& calls, const QString& note, const QString& user,
                        const QString& cosigner);
bool UpdateNoteClinic(CallLayer& calls, const QString& note, const QString& clinic);
// Whether an update answer reports success: its first piece a whole number above 0.
bool UpdateSucceeded(const QString& answer);

// "DNX DELETE RECORD": deleted when piece 1 of the first line is "0"; anything else (piece 1
// "1" with the reason in piece 2, or no plain answer at all) keeps the note.
struct NoteDeletion {
    bool deleted = false;
    QString reason;
};
NoteDeletion DeleteNoteRecord(CallLayer& calls, const QString& note);
// Deletes the note of this run and forgets it; a refusal is shown ("Deletion not Permitted").
void DeleteNote(CallLayer& calls, ProgressNote& note);

// "DNX SIGN RECORD": the note and the enciphered signature code (empty when none); the answer
// lines.
QStringList SignNoteRecord(CallLayer& calls, const QString& note, const QString& enciphered);

// "TOLVX CONSULT": the patient's pending consults of the service (every service when empty),
// one a line; piece 2 is the consult's number.
QStringList PendingConsults(CallLayer& calls, const QString& patient, const QString& service);
// "TOLV CONCOMP" (broker): true when the answer is exactly "1".
bool CompleteConsult(CallLayer& calls, const QString& consult, const QString& note,
                     const QString& user);

} // namespace tolvane
