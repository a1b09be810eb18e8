#pragma once

#include "procedures/registry.h"
#include "store/lines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::server {

// A stored text made safe for one "^" piece: carets and line breaks become blanks.
std::string field(std::string_view text);

// Pieces joined with "^", and a text taken apart at "^" (the empty text is one empty piece).
std::string joinPieces(const std::vector<std::string>& pieces, char delimiter = '^');
std::vector<std::string> splitPieces(std::string_view text, char delimiter = '^');

// "^line^line..." and "count^line^line..." as the record's text lines travel.
std::string linePieces(const std::vector<std::string>& lines);
std::string countedLines(const std::vector<std::string>& lines);

// The clinic key the client carries: clinic number, ";", clinic name.
std::string clinicKey(std::int64_t id, std::string_view name);
std::optional<std::int64_t> clinicFromKey(std::string_view key);
// A clinic number parameter (or a clinic key): refuses anything but a known clinic with a
// server error that says so.
std::int64_t clinicParam(CallContext& ctx, std::size_t index);

// The visit string: clinic number, visit date and time, service category. Opaque to the
// client, which hands it back unchanged.
std::string makeVisitString(std::int64_t clinicId, Date date, int minutes,
                            std::string_view category);
struct Visit {
    std::int64_t clinicId = 0;
    Date date;
    int minutes = 0;
    std::string category;
};
std::optional<Visit> parseVisitString(std::string_view text);

// The visit string for a patient seen today in a clinic: the time of today's appointment
// there, otherwise the time of the request. It is remembered as handed out to the patient.
std::string visitStringFor(CallContext& ctx, std::int64_t patientId, std::int64_t clinicId);
// Whether the server handed out this visit string for the patient.
bool visitStringIssued(CallContext& ctx, std::int64_t patientId, std::string_view visit);

// A stored date (YYYY-MM-DD[THH:MM]) in the answer form, or empty.
std::string answerStored(const std::string& stored);

std::optional<std::int64_t> wholeNumber(std::string_view text);

// The INR value of a result or entry as a number: ">10" counts as 10, "<0.8" as 0.8. Only
// plain decimals are numbers ("1e1", "inf" and "0x2" are not).
std::optional<double> inrNumber(std::string_view text);
// A plain decimal number without sign: digits with at most one ".", at least one digit.
std::optional<double> decimalNumber(std::string_view text);

// Whether an INR lies in its goal range ("2.0-3.0"), as the client colours its header: a
// value with ">" or "<" is beyond what the lab could measure and so out of goal; otherwise
// the value and both bounds (the goal's first two parts at "-") must be numbers, and a bound
// is in goal. Nothing when there is nothing to judge by.
std::optional<bool> inrInGoal(std::string_view value, std::string_view goal);

// Values for the audit trail's detail, unambiguous whatever they hold: "text" with \" \\ \n
// escaped, and lines as ["a", "b"].
std::string quoted(std::string_view text);
std::string quotedLines(const std::vector<std::string>& lines);

// The record lock rule. Every filing procedure calls requireRecordLockHeld, inside its
// transaction and before it changes anything: the lock the client takes at load is what keeps
// two clinicians from overwriting each other's changes to one record. Unless the caller holds
// the lock, the filing answers "0^" and a reason that names the holder or says that nobody
// holds it (FilingRefusal), and nothing is changed.
// - A patient who is not yet in the anticoagulation file has no record to lock: filings for
//   that patient pass while nobody holds a lock on the patient. "TOLV1 PTENTER" enters the
//   patient and takes the new record's lock with lockNewRecord, so the user who enters the
//   patient holds it from then on, as after a load.
// - A filing that completes a visit leaves the lock to releaseLockWhenSessionEnds rather than
//   releasing it at once: the orders and the note are filed after it.
void requireRecordLockHeld(CallContext& ctx, std::int64_t patientId);

// Takes the lock on a record that is being created, in the caller's name; refused with
// FilingRefusal when another user holds a lock on the patient. Audited as a lock.
void lockNewRecord(CallContext& ctx, std::int64_t patientId);

// The caller's lock on the record is released when this session ends (audited as an unlock).
void releaseLockWhenSessionEnds(CallContext& ctx, std::int64_t patientId);

// The old name of requireRecordLockHeld, kept so filings written before the rule still build;
// new code calls requireRecordLockHeld.
void refuseIfLockedByAnother(CallContext& ctx, std::int64_t patientId);

// The text lines of a record of one kind ("instructions", "risks", "persons", "bridging").
std::vector<std::string> storedRecordLines(Database& db, std::int64_t patientId,
                                           std::string_view kind);

// Refuses a patient who is not in the anticoagulation file.
void requireRecord(CallContext& ctx, std::int64_t patientId);

} // namespace tolvane::server
