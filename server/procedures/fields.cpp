/*
 * Turns stored values into the caret-separated text the client exchanges, reads such text back,
 * and holds the checks that filing procedures share. Outgoing text is cleaned by field before the
 * joining functions put it between carets. Incoming text goes through parsers that return an empty
 * optional for what they cannot read, so the caller chooses the refusal. Functions taking a
 * CallContext add database state: issued visit strings live in visit_strings, locks in
 * record_locks, and locks to drop later in the session's unlockAtEnd list. The lock checks refuse
 * by throwing, so a filing has to call them before its first write.
 */
#include "procedures/fields.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace tolvane::server {

// Each unwanted character is replaced by one blank, so the length stays the same and "\r\n"
// becomes two blanks.
std::string field(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '^' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return out;
}

// Pieces are not escaped here: one that contains the delimiter would shift every piece after it,
// so free text must pass through field first. An empty list and a list of one empty piece both
// give the empty text.
std::string joinPieces(const std::vector<std::string>& pieces, char delimiter) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            out.push_back(delimiter);
        }
        out += pieces[i];
    }
    return out;
}

std::vector<std::string> splitPieces(std::string_view text, char delimiter) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(delimiter, start);
        // At the last piece the length is npos, which substr takes as the rest of the text. "a^^b"
        // gives "a", "" and "b", and a trailing delimiter yields a final empty piece, so the
        // result always has at least one element.
        out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return out;
        }
        start = end + 1;
    }
}

std::string linePieces(const std::vector<std::string>& lines) {
    // The client reads these pieces up to the first empty one: trailing empty lines are
    // dropped and an empty line inside becomes one blank, so no line after it is lost.
    std::size_t count = lines.size();
    while (count > 0 && lines[count - 1].empty()) {
        --count;
    }
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        // The lines "a", "", "b", "" come out as "^a^ ^b": the last is dropped and the inner one
        // is a blank.
        out += "^" + (lines[i].empty() ? std::string(" ") : field(lines[i]));
    }
    return out;
}

std::string countedLines(const std::vector<std::string>& lines) {
    const std::string pieces = linePieces(lines);
    // Counting carets equals counting lines only because field has removed the carets inside them.
    // The example above becomes "3^a^ ^b", and no lines at all give "0".
    return std::to_string(std::count(pieces.begin(), pieces.end(), '^')) + pieces;
}

std::string clinicKey(std::int64_t id, std::string_view name) {
    return std::to_string(id) + ";" + field(name);
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing text such as "12a", and ec covers empty text and overflow. A
    // leading minus is accepted, so callers that need a non-negative number check that themselves.
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> clinicFromKey(std::string_view key) {
    // Without a ";" find returns npos and substr keeps the whole text, so a bare "12" works as
    // well as "12;Main".
    return wholeNumber(key.substr(0, key.find(';')));
}

std::int64_t clinicParam(CallContext& ctx, std::size_t index) {
    const std::string typed = ctx.literal(index);
    const auto clinic = clinicFromKey(typed);
    // The parse test comes first because the query dereferences the optional. The message below
    // quotes at most 20 characters of what was sent.
    if (!clinic || !ctx.db().query("SELECT 1 FROM clinics WHERE id = ?", *clinic).step()) {
        throw ProcedureFailure("There is no clinic with the number " + field(typed.substr(0, 20)) +
                               ".");
    }
    return *clinic;
}

std::string makeVisitString(std::int64_t clinicId, Date date, int minutes,
                            std::string_view category) {
    const std::string iso = isoDate(date);
    char time[24];
    std::snprintf(time, sizeof time, "%02d%02d", minutes / 60, minutes % 60);
    // The substr offsets skip the dashes of YYYY-MM-DD. Clinic 7 on 2024-03-05 at minute 570 with
    // category A gives "7;20240305.0930;A".
    return std::to_string(clinicId) + ";" + iso.substr(0, 4) + iso.substr(5, 2) + iso.substr(8, 2) +
           "." + time + ";" + std::string(category);
}

std::optional<Visit> parseVisitString(std::string_view text) {
    const std::size_t a = text.find(';');
    // A missing first ";" carries npos over into b, so the single test below covers both
    // separators.
    const std::size_t b = a == std::string_view::npos ? a : text.find(';', a + 1);
    if (b == std::string_view::npos) {
        return std::nullopt;
    }
    const auto clinic = wholeNumber(text.substr(0, a));
    const std::string_view when = text.substr(a + 1, b - a - 1);
    const std::string_view category = text.substr(b + 1);
    // Thirteen characters are eight for the date, the dot and four for the time; testing the size
    // first makes the index and the fixed offsets below valid. A further ";" would land in the
    // category and fail its one-letter test.
    if (!clinic || when.size() != 13 || when[8] != '.' || category.size() != 1 ||
        !std::isupper(static_cast<unsigned char>(category[0]))) {
        return std::nullopt;
    }
    const std::string iso = std::string(when.substr(0, 4)) + "-" + std::string(when.substr(4, 2)) +
                            "-" + std::string(when.substr(6, 2));
    const auto date = parseIsoDate(iso);
    const auto hours = wholeNumber(when.substr(9, 2));
    const auto minutes = wholeNumber(when.substr(11, 2));
    if (!date || !hours || !minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    return Visit{*clinic, *date, static_cast<int>(*hours * 60 + *minutes), std::string(category)};
}

std::string visitStringFor(CallContext& ctx, std::int64_t patientId, std::int64_t clinicId) {
    const std::string today = isoDate(ctx.today());
    int minutes = ctx.clock().minutesNow();
    std::string category = "A";
    // The reads end before the write: a read still open would make the write upgrade an old
    // snapshot, which SQLite refuses at once (no busy wait) when another job wrote meanwhile.
    {
        // ISO text sorts in time order, so the first row is the day's earliest appointment that is
        // not cancelled. One stored without a time leaves the request time in place.
        auto appt =
            ctx.db().query("SELECT at FROM appointments WHERE patient_id = ? AND clinic_id = ? AND "
                           "substr(at, 1, 10) = ? AND status <> 'cancelled' ORDER BY at LIMIT 1",
                           patientId, clinicId, today);
        if (appt.step()) {
            if (const auto at = parseIsoDateTime(appt.text(0)); at && at->minutes) {
                minutes = *at->minutes;
            }
        }
        auto cat = ctx.db().query("SELECT service_category FROM patients WHERE id = ?", patientId);
        if (cat.step() && !cat.text(0).empty()) {
            category = cat.text(0);
        }
    }
    std::string visit = makeVisitString(clinicId, ctx.today(), minutes, category);
    // OR IGNORE lets a repeated request for the same string pass when the table already holds it,
    // leaving the earlier row and its issued_at as they were.
    ctx.db().run("INSERT OR IGNORE INTO visit_strings(patient_id, visit, issued_at) "
                 "VALUES (?, ?, ?)",
                 patientId, visit, ctx.clock().stamp());
    return visit;
}

// The match is on the exact text, so even an equivalent visit written differently counts as not
// issued.
bool visitStringIssued(CallContext& ctx, std::int64_t patientId, std::string_view visit) {
    return ctx.db()
        .query("SELECT 1 FROM visit_strings WHERE patient_id = ? AND visit = ?", patientId,
               std::string(visit))
        .step();
}

std::string answerStored(const std::string& stored) {
    if (const auto value = parseIsoDateTime(stored)) {
        return answerDateTime(*value);
    }
    return {};
}

std::optional<double> decimalNumber(std::string_view text) {
    bool digit = false;
    bool point = false;
    for (const char c : text) {
        // A second point fails this test, falls through to the digit test and is rejected there.
        // So "2.5", ".5" and "3." pass, while "." and "-1" do not.
        if (c == '.' && !point) {
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) {
        return std::nullopt;
    }
    // strtod needs a terminated string, which a view does not promise, hence the copy.
    return std::strtod(std::string(text).c_str(), nullptr);
}

std::optional<double> inrNumber(std::string_view text) {
    while (!text.empty() && (text.front() == '>' || text.front() == '<' || text.front() == ' ')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return decimalNumber(text);
}

namespace {

std::string_view trimmedBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Sizes are compared first because std::equal reads as many characters from the second range as
// the goal has. Only the goal is lowered, so the constant must stay in lower case.
bool isOtherGoal(std::string_view goal) {
    constexpr std::string_view other = "other";
    return goal.size() == other.size() &&
           std::equal(goal.begin(), goal.end(), other.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

} // namespace

std::optional<bool> inrInGoal(std::string_view value, std::string_view goal) {
    // This test precedes the one for a missing goal, so ">10" is out of goal even when the goal is
    // empty or "other".
    if (value.find_first_of("<>") != std::string_view::npos) {
        return false;
    }
    if (value.empty() || goal.empty() || isOtherGoal(goal)) {
        return std::nullopt;
    }
    const std::vector<std::string> bounds = splitPieces(goal, '-');
    const auto number = decimalNumber(trimmedBlanks(value));
    const auto low = decimalNumber(trimmedBlanks(bounds[0]));
    // A goal with a single number, such as "2.5", has no upper bound and therefore gives no
    // verdict. With "2.0 - 3.0" the blanks are trimmed and 3.0 is still in goal.
    const auto high = bounds.size() > 1 ? decimalNumber(trimmedBlanks(bounds[1])) : std::nullopt;
    if (!number || !low || !high) {
        return std::nullopt;
    }
    // In single precision, as the client compares, so that a value typed like a bound is it.
    const auto v = static_cast<float>(*number);
    return !(v > static_cast<float>(*high) || v < static_cast<float>(*low));
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
        // The backslash is escaped too, so a stored backslash followed by "n" stays distinct from
        // a real line break.
        case '\\':
            out += '\\';
            out += c;
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// No lines give [] while one empty line gives [""], so the two can be told apart.
std::string quotedLines(const std::vector<std::string>& lines) {
    std::string out = "[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i ? ", " : "") + quoted(lines[i]);
    }
    return out + "]";
}

namespace {

// The user holding the lock on a patient's record: number and name.
std::optional<std::pair<std::int64_t, std::string>> lockHolder(CallContext& ctx,
                                                               std::int64_t patientId) {
    // The inner join means a lock whose user is not in users is reported as no holder.
    auto lock = ctx.db().query("SELECT u.id, u.name FROM record_locks l JOIN users u "
                               "ON u.id = l.user_id WHERE l.patient_id = ?",
                               patientId);
    if (!lock.step()) {
        return std::nullopt;
    }
    return std::make_pair(lock.integer(0), lock.text(1));
}

bool inAnticoagulationFile(CallContext& ctx, std::int64_t patientId) {
    return ctx.db().query("SELECT 1 FROM ac_records WHERE patient_id = ?", patientId).step();
}

[[noreturn]] void refuseInUse(const std::string& holder) {
    // The client says what was and was not filed; the reason says only why.
    throw FilingRefusal("The record is in use by " + field(holder) + ".");
}

} // namespace

// Another user's lock refuses in every case; a missing lock refuses only if the patient already
// has a record. The function returns normally for the holder and for a patient with neither lock
// nor record.
void requireRecordLockHeld(CallContext& ctx, std::int64_t patientId) {
    const auto holder = lockHolder(ctx, patientId);
    if (holder && holder->first == ctx.userId()) {
        return;
    }
    if (holder) {
        refuseInUse(holder->second);
    }
    if (inAnticoagulationFile(ctx, patientId)) {
        throw FilingRefusal("Nobody holds the lock on this record; open the patient again "
                            "before filing.");
    }
}

void lockNewRecord(CallContext& ctx, std::int64_t patientId) {
    const auto holder = lockHolder(ctx, patientId);
    if (holder && holder->first != ctx.userId()) {
        refuseInUse(holder->second);
    }
    // A caller who already holds the lock passes without a second row or audit entry.
    if (!holder) {
        ctx.db().run("INSERT INTO record_locks(patient_id, user_id, locked_at) VALUES (?, ?, ?)",
                     patientId, ctx.userId(), ctx.clock().stamp());
        ctx.audit("lock", patientId, "new record");
    }
}

// Nothing is unlocked here; the patient is only noted in the session, once however many filings
// ask.
void releaseLockWhenSessionEnds(CallContext& ctx, std::int64_t patientId) {
    auto& ids = ctx.session().unlockAtEnd;
    if (std::find(ids.begin(), ids.end(), patientId) == ids.end()) {
        ids.push_back(patientId);
    }
}

// Stricter than its name: it also refuses when nobody holds the lock on an existing record.
void refuseIfLockedByAnother(CallContext& ctx, std::int64_t patientId) {
    requireRecordLockHeld(ctx, patientId);
}

// Lines come back as stored, carets included, so they need linePieces or field before going into
// an answer. An unknown kind gives an empty list.
std::vector<std::string> storedRecordLines(Database& db, std::int64_t patientId,
                                           std::string_view kind) {
    std::vector<std::string> out;
    auto stmt = db.query("SELECT text FROM record_lines WHERE patient_id = ? AND kind = ? "
                         "ORDER BY seq",
                         patientId, kind);
    while (stmt.step()) {
        out.push_back(stmt.text(0));
    }
    return out;
}

// Throws ProcedureFailure rather than FilingRefusal, which lets readLogRequest catch it and add
// that the entry was not changed.
void requireRecord(CallContext& ctx, std::int64_t patientId) {
    if (!ctx.db().query("SELECT 1 FROM ac_records WHERE patient_id = ?", patientId).step()) {
        throw ProcedureFailure("The patient is not in the anticoagulation file.");
    }
}

} // namespace tolvane::server
