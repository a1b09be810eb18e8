// The flowsheet history and the correction or deletion of one entry.
#include "procedures/fields.h"
#include "procedures/registry.h"

#include <iterator>
#include <map>

namespace tolvane::server {

namespace {

bool hospitalLab(const std::string& location) {
    return location.empty() || location == "NerithMC" || location == "PNerithMC";
}

// A whole answer line: carets may stay, line breaks may not.
std::string answerLine(std::string line) {
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

// One group per entry in the order entered: the entry line, its comments, its complications.
// The lines of all entries come from one statement, walked beside the entries: a statement per
// entry would cost a prepare each, most of the time of a long history.
Answer history(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    auto e = ctx.db().query(
        "SELECT f.id, f.inr_date, f.inr, f.lab_location, f.lab_phone, f.lab_fax, "
        "f.pill_strength, f.weekly_dose, f.daily_mg, f.notice, coalesce(u.name, ''), "
        "f.indication, f.goal, f.visit_code "
        "FROM flowsheet_entries f LEFT JOIN users u ON u.id = f.entered_by "
        "WHERE f.patient_id = ? ORDER BY f.id",
        patient);
    auto l = ctx.db().query("SELECT l.entry_id, l.kind = 'complication', l.text "
                            "FROM flowsheet_lines l JOIN flowsheet_entries f ON f.id = l.entry_id "
                            "WHERE f.patient_id = ? ORDER BY l.entry_id, l.kind, l.seq",
                            patient);
    bool haveLine = l.step();
    std::vector<std::string> lines;
    std::vector<std::string> comments;
    std::vector<std::string> complications;
    while (e.step()) {
        const std::int64_t id = e.integer(0);
        comments.clear();
        complications.clear();
        // Both are in ascending entry order: lines of this entry are next, if it has any.
        for (; haveLine && l.integer(0) <= id; haveLine = l.step()) {
            if (l.integer(0) == id) {
                (l.integer(1) != 0 ? complications : comments).push_back(answerLine(l.text(2)));
            }
        }
        const auto date = parseIsoDate(e.text(1));
        const std::string location = field(e.text(3));
        const std::string lab = hospitalLab(location)
                                    ? location
                                    : location + "|" + field(e.text(4)) + "|" + field(e.text(5));
        lines.push_back(joinPieces(
            {std::to_string(comments.size()) + "," + std::to_string(complications.size()) + "|" +
                 (date ? answerDate(*date) : ""),
             std::to_string(id), field(e.text(2)), lab, field(e.text(6)), field(e.text(7)),
             field(e.text(8)), field(e.text(9)), "", field(e.text(10)), field(e.text(11)),
             field(e.text(12)), std::to_string(e.integer(13))}));
        std::move(comments.begin(), comments.end(), std::back_inserter(lines));
        std::move(complications.begin(), complications.end(), std::back_inserter(lines));
    }
    return Answer::list(std::move(lines));
}

constexpr std::string_view kDeletionLine = "Entry deleted by: ";
constexpr std::size_t kFirstCommentSubscript = 8;

// One entry as stored, with what a correction may change.
struct StoredEntry {
    std::int64_t id = 0;
    std::int64_t patientId = 0;
    Date date;
    std::string inr;
    std::string notice;
    std::string weeklyDose;
    std::string status;
    std::vector<std::string> comments;
    std::vector<std::string> complications;
};

std::optional<StoredEntry> findEntry(Database& db, std::int64_t id) {
    auto e = db.query("SELECT patient_id, inr_date, inr, notice, weekly_dose, status "
                      "FROM flowsheet_entries WHERE id = ?",
                      id);
    if (!e.step()) {
        return std::nullopt;
    }
    StoredEntry out;
    out.id = id;
    out.patientId = e.integer(0);
    out.date = parseIsoDate(e.text(1)).value_or(Date{});
    out.inr = e.text(2);
    out.notice = e.text(3);
    out.weeklyDose = e.text(4);
    out.status = e.text(5);
    auto lines = db.query("SELECT kind, text FROM flowsheet_lines WHERE entry_id = ? "
                          "ORDER BY kind, seq",
                          id);
    while (lines.step()) {
        (lines.text(0) == "comment" ? out.comments : out.complications).push_back(lines.text(1));
    }
    return out;
}

// What "TOLV1 LOG" asks for, each value checked.
struct LogRequest {
    std::int64_t patientId = 0;
    StoredEntry before;
    Date date;
    std::string inr;
    std::string notice;
    std::string weeklyDose;
    std::vector<std::string> comments;
    bool removeComplications = false;
    bool deletion = false;
};

[[noreturn]] void refuse(const std::string& why) {
    throw ProcedureFailure(why);
}

std::string shown(const std::string& value) {
    return quoted(value.substr(0, 40));
}

LogRequest parseLogRequest(CallContext& ctx) {
    std::map<std::string, std::string, std::less<>> values;
    for (const auto& [subscript, value] : ctx.list(0)) {
        if (!values.emplace(subscript, value).second) {
            refuse("The subscript " + shown(subscript) + " was sent twice.");
        }
    }
    auto value = [&](std::string_view subscript) -> const std::string& {
        const auto it = values.find(subscript);
        if (it == values.end()) {
            refuse("TOLV1 LOG needs the value under the subscript \"" + std::string(subscript) +
                   "\".");
        }
        return it->second;
    };

    LogRequest r;
    r.patientId = ctx.patientNumber(value("0"));
    requireRecord(ctx, r.patientId);

    const auto entryNumber = wholeNumber(value("1"));
    const auto entry = entryNumber ? findEntry(ctx.db(), *entryNumber) : std::nullopt;
    if (!entry || entry->patientId != r.patientId) {
        refuse("The patient has no flowsheet entry " + shown(value("1")) + ".");
    }
    if (entry->status == "deleted") {
        refuse("Flowsheet entry " + value("1") + " was deleted and cannot be changed.");
    }
    r.before = *entry;

    const auto date = parseClientDate(value("2"), ctx.today());
    if (!date) {
        refuse("The INR date " + shown(value("2")) + " cannot be read.");
    }
    r.date = *date;

    // Values sent back as they were stored are taken as they are, so an entry filed in an
    // older form can still be corrected.
    r.inr = value("3");
    if (!r.inr.empty() && r.inr != entry->inr && !inrNumber(r.inr)) {
        refuse("The INR " + shown(r.inr) + " is not a number.");
    }
    r.notice = value("4");
    r.weeklyDose = value("5");
    if (!r.weeklyDose.empty() && r.weeklyDose != entry->weeklyDose && r.weeklyDose != "---" &&
        !decimalNumber(r.weeklyDose)) {
        refuse("The total weekly dose " + shown(r.weeklyDose) + " is not a number of mg.");
    }
    if (value("6") != std::to_string(ctx.userId())) {
        refuse("The user number " + shown(value("6")) + " is not the signed-on user's.");
    }

    const auto count = wholeNumber(value("7"));
    if (!count || *count < 0 ||
        static_cast<std::size_t>(*count) + kFirstCommentSubscript != values.size()) {
        refuse("The comment line count " + shown(value("7")) +
               " does not match the comment lines sent.");
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(*count); ++i) {
        r.comments.push_back(value(std::to_string(kFirstCommentSubscript + i)));
    }

    const std::string flag = ctx.literal(1);
    if (!flag.empty() && flag != "0") {
        refuse("The second parameter must be \"0\" or empty, not " + shown(flag) + ".");
    }
    r.removeComplications = flag == "0";
    r.deletion = r.inr.empty() && r.notice.empty() && r.weeklyDose.empty() && !r.comments.empty() &&
                 r.comments.back().rfind(kDeletionLine, 0) == 0;
    return r;
}

// Every refusal says that nothing was filed.
LogRequest readLogRequest(CallContext& ctx) {
    try {
        return parseLogRequest(ctx);
    } catch (const ProcedureFailure& failure) {
        throw ProcedureFailure(std::string(failure.what()) + " The entry was not changed.");
    }
}

std::string logDetail(const LogRequest& r) {
    const StoredEntry& b = r.before;
    const auto& complications =
        r.removeComplications ? std::vector<std::string>{} : b.complications;
    return "entry " + std::to_string(b.id) + ": date " + quoted(answerDate(b.date)) + " -> " +
           quoted(answerDate(r.date)) + "; INR " + quoted(b.inr) + " -> " + quoted(r.inr) +
           "; notice " + quoted(b.notice) + " -> " + quoted(r.notice) + "; weekly dose " +
           quoted(b.weeklyDose) + " -> " + quoted(r.weeklyDose) + "; comments " +
           quotedLines(b.comments) + " -> " + quotedLines(r.comments) + "; complications " +
           quotedLines(b.complications) + " -> " + quotedLines(complications) + "; status " +
           quoted(b.status) + " -> " + quoted(r.deletion ? "deleted" : b.status);
}

Answer logEntry(CallContext& ctx) {
    Transaction tx(ctx.db());
    const LogRequest r = readLogRequest(ctx);
    requireRecordLockHeld(ctx, r.patientId);
    Database& db = ctx.db();
    db.run("UPDATE flowsheet_entries SET inr_date = ?, inr = ?, notice = ?, weekly_dose = ?, "
           "status = ? WHERE id = ?",
           isoDate(r.date), r.inr, r.notice, r.weeklyDose,
           r.deletion ? std::string("deleted") : r.before.status, r.before.id);
    db.run("DELETE FROM flowsheet_lines WHERE entry_id = ? AND kind = 'comment'", r.before.id);
    int seq = 0;
    for (const std::string& line : r.comments) {
        db.run("INSERT INTO flowsheet_lines(entry_id, kind, seq, text) VALUES (?, 'comment', ?, ?)",
               r.before.id, ++seq, line);
    }
    if (r.removeComplications) {
        db.run("DELETE FROM flowsheet_lines WHERE entry_id = ? AND kind = 'complication'",
               r.before.id);
    }
    // With the entry saved unfinished gone, the next load has nothing to resume.
    if (r.deletion && r.before.status == "tempsave" &&
        !db.query("SELECT 1 FROM flowsheet_entries WHERE patient_id = ? AND status = 'tempsave'",
                  r.patientId)
             .step()) {
        db.run("UPDATE ac_records SET status = '' WHERE patient_id = ? AND status = 'TEMPSAVE'",
               r.patientId);
    }
    ctx.audit(r.deletion ? "entry deleted" : "entry corrected", r.patientId, logDetail(r));
    tx.commit();
    return Answer::list({"1"});
}

} // namespace

void registerFlowsheetProcedures(Registry& registry) {
    const std::string option(kAnticoagulationOption);
    registry.add("TOLV1 FLOWTT", Access::Context, history, option);

    // "TOLV1 LOG" corrects or deletes one flowsheet entry, all or nothing, and answers "1".
    // - List parameter 1: "0" patient, "1" entry number, "2" INR date, "3" INR, "4" notice,
    //   "5" total weekly dose, "6" user number, "7" the number n of comment lines, "8" on the
    //   n lines. Literal parameter 2: "0" removes the entry's complications, else empty.
    // - A correction replaces the date, INR, notice, weekly dose and comments by those sent.
    // - A deletion is what the client sends for one (no flag is carried): empty INR, notice
    //   and weekly dose, and a last comment line "Entry deleted by: ...". The entry takes
    //   those values, is marked deleted and stays in the history; percent in goal no longer
    //   counts it, and with its INR gone the client leaves it out of the outside INRs it
    //   sends back for the chart. The hospital lab's own results ("TOLV INR") are the lab's
    //   and are not touched.
    // - Refused with a server error, nothing changed: an entry that is not the patient's or
    //   was deleted, a date that cannot be read, an INR or weekly dose that is not a number
    //   (unless sent back as stored), a user number not the signed-on user's, a line count
    //   that does not match the lines.
    // - Refused with "0^" and the reason unless the caller holds the record's lock, so two
    //   clinicians cannot overwrite each other's corrections.
    // - The audit trail gets every value before and after.
    registry.add("TOLV1 LOG", Access::Context, logEntry, option);
}

} // namespace tolvane::server
