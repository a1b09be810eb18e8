// A visit filed: the record ("TOLV1 ADDTOP"), a patient new to the file ("TOLV1 PTENTER"), the
// flowsheet entry with its comments, complication and letter ("TOLV1 COMPTEST"), and the
// clinic's team list ("TOLV1 TERASE").
#include "procedures/fields.h"
#include "procedures/registry.h"
#include "store/reminders.h"

#include <algorithm>
#include <map>

namespace tolvane::server {

namespace {

constexpr std::size_t kRecordLinePieces = 20;
constexpr std::size_t kVisitLinePieces = 13;
constexpr std::size_t kFirstCommentSubscript = 6;
constexpr std::string_view kHospitalLab = "NerithMC";

std::string shown(const std::string& value) {
    return quoted(value.substr(0, 40));
}

[[noreturn]] void refuse(const std::string& why) {
    throw FilingRefusal(why);
}

// Every refusal of these filings is answered "0^reason"; the transaction, opened inside, is
// rolled back before the answer is made.
template <typename Filing> Answer asFiling(CallContext& ctx, Filing filing) {
    try {
        return filing(ctx);
    } catch (const ProcedureFailure& failure) {
        throw FilingRefusal(failure.what());
    }
}

// The values of a list parameter by subscript; a subscript sent twice is refused.
class ListValues {
public:
    ListValues(CallContext& ctx, std::string_view procedure) : m_procedure(procedure) {
        for (const auto& [subscript, value] : ctx.list(0)) {
            if (!m_values.emplace(subscript, value).second) {
                refuse("The subscript " + shown(subscript) + " was sent twice.");
            }
        }
    }
    const std::string& operator[](std::string_view subscript) const {
        const auto it = m_values.find(subscript);
        if (it == m_values.end()) {
            refuse(std::string(m_procedure) + " needs the value under the subscript \"" +
                   std::string(subscript) + "\".");
        }
        return it->second;
    }
    bool has(std::string_view subscript) const { return m_values.contains(subscript); }
    std::size_t size() const { return m_values.size(); }

private:
    std::string_view m_procedure;
    std::map<std::string, std::string, std::less<>> m_values;
};

std::vector<std::string> exactPieces(const std::string& line, std::size_t count,
                                     std::string_view what) {
    std::vector<std::string> pieces = splitPieces(line);
    if (pieces.size() != count) {
        refuse("The " + std::string(what) + " has " + std::to_string(pieces.size()) +
               " pieces, not " + std::to_string(count) + ".");
    }
    return pieces;
}

// One of the values a piece may take.
const std::string& oneOf(const std::string& value, std::initializer_list<std::string_view> allowed,
                         std::string_view what) {
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
        refuse("The " + std::string(what) + " " + shown(value) + " is not one the server knows.");
    }
    return value;
}

void requireUser(CallContext& ctx, const std::string& userNumber) {
    if (userNumber != std::to_string(ctx.userId())) {
        refuse("The user number " + shown(userNumber) + " is not the signed-on user's.");
    }
}

// A memo's lines as the client joins them with "^": trailing lines without text are dropped,
// so an edited memo that the user emptied (sent as one blank) leaves no line.
std::vector<std::string> memoLines(const std::string& joined) {
    std::vector<std::string> lines = splitPieces(joined);
    while (!lines.empty() && lines.back().find_first_not_of(" \t") == std::string::npos) {
        lines.pop_back();
    }
    return lines;
}

void replaceRecordLines(Database& db, std::int64_t patientId, std::string_view kind,
                        const std::vector<std::string>& lines) {
    db.run("DELETE FROM record_lines WHERE patient_id = ? AND kind = ?", patientId, kind);
    int seq = 0;
    for (const std::string& line : lines) {
        db.run("INSERT INTO record_lines(patient_id, kind, seq, text) VALUES (?, ?, ?, ?)",
               patientId, kind, ++seq, line);
    }
}

// ---- "TOLV1 ADDTOP"

// The record as "TOLV1 ADDTOP" files it, each value checked.
struct RecordFiling {
    std::int64_t patientId = 0;
    std::string goal;
    std::string indicationText;
    std::string indicationCode;
    std::optional<DateTime> nextDraw; // none: discharged
    std::string startDate;
    std::string stopDate;
    std::string duration;
    std::string signedAgreement;
    std::string orientationDate;
    int complexity = 0;
    int messagePermission = 1;
    int morningMeds = 0;
    int feeBasis = 0;
    int nextDayCallback = 0;
    std::optional<Date> reminderDate;
    // Memos: nothing when the item came empty (the memo stays as it is).
    std::optional<std::vector<std::string>> instructions;
    std::optional<std::vector<std::string>> risks;
    std::optional<std::vector<std::string>> persons;
    std::vector<std::string> reminderLines;
    bool bridgingEligible = false;
    std::optional<std::vector<std::string>> bridgingComments;
};

std::optional<std::vector<std::string>> memoItem(const std::string& item) {
    if (item.empty()) {
        return std::nullopt;
    }
    return memoLines(item);
}

int digit(const std::string& value) {
    return value[0] - '0';
}

RecordFiling readRecordFiling(CallContext& ctx) {
    const ListValues values(ctx, "TOLV1 ADDTOP");
    RecordFiling r;
    r.patientId = ctx.patientNumber(values["0"]);
    requireRecord(ctx, r.patientId);
    const auto p = exactPieces(values["1"], kRecordLinePieces, "record line");
    if (p[0] != values["0"]) {
        refuse("The record line is for the patient " + shown(p[0]) + ", not " + shown(values["0"]) +
               ".");
    }
    r.goal = p[1];
    const std::size_t equals = p[2].find('=');
    r.indicationText = p[2].substr(0, equals);
    r.indicationCode = equals == std::string::npos ? std::string() : p[2].substr(equals + 1);
    if (!p[3].empty()) {
        r.nextDraw = parseClientDateTime(p[3], ctx.today());
        if (!r.nextDraw) {
            refuse("The next draw date " + shown(p[3]) + " cannot be read.");
        }
    }
    r.startDate = p[4];
    r.stopDate = p[5];
    r.duration = p[6];
    r.signedAgreement = oneOf(p[7], {"Y", "N"}, "signed agreement");
    r.orientationDate = p[8];
    r.complexity = digit(oneOf(p[9], {"0", "1", "2"}, "level of complexity"));
    r.messagePermission = digit(oneOf(p[10], {"1", "2"}, "message permission"));
    r.morningMeds = digit(oneOf(p[11], {"0", "1"}, "morning medication flag"));
    // Piece 13 is the record status as the client loaded it: the visit filing sets it.
    r.feeBasis = digit(oneOf(p[13].empty() ? "0" : p[13], {"0", "1", "2"}, "fee basis"));
    requireUser(ctx, p[15]);
    if (!p[17].empty()) {
        r.reminderDate = parseClientDate(p[17], ctx.today());
        if (!r.reminderDate) {
            refuse("The reminder date " + shown(p[17]) + " cannot be read.");
        }
    }
    r.nextDayCallback = digit(oneOf(p[19], {"0", "1"}, "next day callback flag"));
    if (r.complexity == 2 && r.nextDraw) {
        refuse("A patient discharged from the clinic has no next draw date.");
    }

    r.instructions = memoItem(values["2"]);
    r.risks = memoItem(values["3"]);
    r.persons = memoItem(values["4"]);
    r.reminderLines = memoLines(values["5"]);
    r.bridgingEligible = oneOf(values["6"], {"0", "1"}, "bridging flag") == "1";
    r.bridgingComments = memoItem(values["7"]);
    return r;
}

// What one value was and becomes, for the audit trail; nothing when it stays.
class Changes {
public:
    void add(std::string_view name, const std::string& before, const std::string& after) {
        if (before != after) {
            m_text += (m_text.empty() ? "" : "; ") + std::string(name) + " " + quoted(before) +
                      " -> " + quoted(after);
        }
    }
    void addLines(std::string_view name, const std::vector<std::string>& before,
                  const std::vector<std::string>& after) {
        if (before != after) {
            m_text += (m_text.empty() ? "" : "; ") + std::string(name) + " " + quotedLines(before) +
                      " -> " + quotedLines(after);
        }
    }
    std::string text() const { return m_text.empty() ? "no change" : m_text; }

private:
    std::string m_text;
};

constexpr const char* kRecordColumns =
    "goal, indication_text, indication_code, coalesce(next_appointment, ''), start_date, "
    "stop_date, duration, signed_agreement, orientation_date, complexity, message_permission, "
    "morning_meds, fee_basis, next_day_callback, bridging_eligible";

std::vector<std::string> storedRecord(Database& db, std::int64_t patientId) {
    auto r =
        db.query(std::string("SELECT ") + kRecordColumns + " FROM ac_records WHERE patient_id = ?",
                 patientId);
    std::vector<std::string> out;
    if (r.step()) {
        for (int i = 0; i < 15; ++i) {
            out.push_back(r.text(i));
        }
    }
    return out;
}

std::vector<std::string> filedRecord(const RecordFiling& r) {
    return {r.goal,
            r.indicationText,
            r.indicationCode,
            r.nextDraw ? isoDateTime(*r.nextDraw) : std::string(),
            r.startDate,
            r.stopDate,
            r.duration,
            r.signedAgreement,
            r.orientationDate,
            std::to_string(r.complexity),
            std::to_string(r.messagePermission),
            std::to_string(r.morningMeds),
            std::to_string(r.feeBasis),
            std::to_string(r.nextDayCallback),
            r.bridgingEligible ? "1" : "0"};
}

void fileMemo(Database& db, Changes& changes, std::int64_t patientId, std::string_view kind,
              const std::optional<std::vector<std::string>>& lines) {
    if (!lines) {
        return;
    }
    changes.addLines(kind, storedRecordLines(db, patientId, kind), *lines);
    replaceRecordLines(db, patientId, kind, *lines);
}

// "TOLV1 ADDTOP": the record header and preferences from the record line; a memo only when its
// item came with text; the reminder when it came with a date and text.
Answer fileRecord(CallContext& ctx) {
    Transaction tx(ctx.db());
    const RecordFiling r = readRecordFiling(ctx);
    requireRecordLockHeld(ctx, r.patientId);
    Database& db = ctx.db();

    static constexpr std::string_view kNames[] = {
        "goal",      "indication", "ICD-9",     "next draw",   "start date",
        "stop date", "duration",   "agreement", "orientation", "complexity",
        "messages",  "AM meds",    "fee basis", "callback",    "bridging"};
    const std::vector<std::string> before = storedRecord(db, r.patientId);
    const std::vector<std::string> after = filedRecord(r);
    Changes changes;
    for (std::size_t i = 0; i < after.size(); ++i) {
        changes.add(kNames[i], before[i], after[i]);
    }
    db.run("UPDATE ac_records SET goal = ?, indication_text = ?, indication_code = ?, "
           "next_appointment = ?, start_date = ?, stop_date = ?, duration = ?, "
           "signed_agreement = ?, orientation_date = ?, complexity = ?, message_permission = ?, "
           "morning_meds = ?, fee_basis = ?, next_day_callback = ?, bridging_eligible = ?, "
           "updated_at = ?, updated_by = ? WHERE patient_id = ?",
           r.goal, r.indicationText, r.indicationCode,
           r.nextDraw ? std::optional<std::string>(isoDateTime(*r.nextDraw)) : std::nullopt,
           r.startDate, r.stopDate, r.duration, r.signedAgreement, r.orientationDate, r.complexity,
           r.messagePermission, r.morningMeds, r.feeBasis, r.nextDayCallback,
           r.bridgingEligible ? 1 : 0, ctx.clock().stamp(), ctx.userId(), r.patientId);
    fileMemo(db, changes, r.patientId, "instructions", r.instructions);
    fileMemo(db, changes, r.patientId, "risks", r.risks);
    fileMemo(db, changes, r.patientId, "persons", r.persons);
    fileMemo(db, changes, r.patientId, "bridging", r.bridgingComments);
    if (r.reminderDate && !r.reminderLines.empty()) {
        const auto held = findReminder(db, r.patientId);
        if (!held || held->due != *r.reminderDate || held->lines != r.reminderLines) {
            changes.addLines("reminder", held ? held->lines : std::vector<std::string>{},
                             r.reminderLines);
            saveReminder(db, r.patientId, *r.reminderDate, r.reminderLines, ctx.userId(),
                         ctx.clock().stamp());
        }
    }
    ctx.audit("record filed", r.patientId, changes.text());
    // Save/Exit ends the program without unlocking; a completion files more after this.
    releaseLockWhenSessionEnds(ctx, r.patientId);
    tx.commit();
    return Answer::list({"1"});
}

// ---- "TOLV1 PTENTER"

bool inFile(Database& db, std::int64_t patientId) {
    return db.query("SELECT 1 FROM ac_records WHERE patient_id = ?", patientId).step();
}

bool holdsLock(CallContext& ctx, std::int64_t patientId) {
    return ctx.db()
        .query("SELECT 1 FROM record_locks WHERE patient_id = ? AND user_id = ?", patientId,
               ctx.userId())
        .step();
}

// "TOLV1 PTENTER": the patient enters the anticoagulation file, locked in the caller's name.
// Entered again by the same user while the lock is held (a completion tried again), it stays
// as it is.
Answer enterPatient(CallContext& ctx) {
    Transaction tx(ctx.db());
    const std::int64_t patientId = ctx.patientParam(0);
    if (inFile(ctx.db(), patientId)) {
        if (holdsLock(ctx, patientId)) {
            return Answer::list({"1"});
        }
        refuse("The patient is already in the anticoagulation file; open the patient again "
               "before filing.");
    }
    if (!ctx.db().query("SELECT 1 FROM clinics WHERE has_parameters = 1").step()) {
        refuse("No clinic has its parameters set to take a new patient.");
    }
    lockNewRecord(ctx, patientId);
    const std::string stamp = ctx.clock().stamp();
    ctx.db().run("INSERT INTO ac_records(patient_id, entered_at, updated_at, updated_by) "
                 "VALUES (?, ?, ?, ?)",
                 patientId, stamp, stamp, ctx.userId());
    ctx.audit("patient entered", patientId);
    tx.commit();
    return Answer::list({"1"});
}

// ---- "TOLV1 COMPTEST"

// The flowsheet entry as "TOLV1 COMPTEST" files it, each value checked.
struct VisitFiling {
    std::int64_t patientId = 0;
    bool temporary = false; // "TEMPSAVE"
    Date date;
    std::string inr;
    std::string labLocation;
    std::string labPhone;
    std::string labFax;
    std::string pillStrength;
    std::string weeklyDose;
    std::string dailyMg;
    std::string notice;
    std::string indication;
    std::string goal;
    int visitCode = 0;
    // The lab line: the no-draw days, the clinic following the patient, an outside HCT.
    std::string noDrawDays;
    std::optional<std::int64_t> clinicId;
    std::string hctValue;
    std::optional<Date> hctDate;
    std::string hctLocation;
    std::string complication; // empty: none
    std::vector<std::string> comments;
    std::optional<std::string> letter;
};

bool complicationCode(std::int64_t code) {
    return code > 0 && code < 200 && code % 10 <= 6 && (code / 10) % 10 <= 1;
}

void readVisitLine(CallContext& ctx, const std::string& line, VisitFiling& v) {
    const auto p = exactPieces(line, kVisitLinePieces, "visit line");
    const auto date = parseClientDate(p[0], ctx.today());
    if (!date) {
        refuse("The visit date " + shown(p[0]) + " cannot be read.");
    }
    if (*date > ctx.today()) {
        refuse("The visit date " + answerDate(*date) + " lies in the future.");
    }
    v.date = *date;
    v.inr = p[2];
    if (!v.inr.empty() && !inrNumber(v.inr)) {
        refuse("The INR " + shown(v.inr) + " is not a number.");
    }
    const std::vector<std::string> lab = splitPieces(p[3], '|');
    if (lab.size() > 3) {
        refuse("The lab " + shown(p[3]) + " has more than a location, a phone and a fax.");
    }
    v.labLocation = lab[0].empty() ? std::string(kHospitalLab) : lab[0];
    v.labPhone = lab.size() > 1 ? lab[1] : std::string();
    v.labFax = lab.size() > 2 ? lab[2] : std::string();
    v.pillStrength = p[4];
    if (!v.pillStrength.empty() && !decimalNumber(v.pillStrength)) {
        refuse("The pill strength " + shown(v.pillStrength) + " is not a number of mg.");
    }
    v.weeklyDose = p[5];
    if (!v.weeklyDose.empty() && v.weeklyDose != "---" && !decimalNumber(v.weeklyDose)) {
        refuse("The total weekly dose " + shown(v.weeklyDose) + " is not a number of mg.");
    }
    v.dailyMg = p[6];
    const std::vector<std::string> days = splitPieces(p[6], '|');
    if (!p[6].empty() &&
        (days.size() != 7 || std::any_of(days.begin(), days.end(), [](const std::string& d) {
             return !d.empty() && !decimalNumber(d);
         }))) {
        refuse("The daily dosing " + shown(p[6]) + " is not seven doses in mg.");
    }
    v.notice = p[7];
    requireUser(ctx, p[9]);
    v.indication = p[10];
    v.goal = p[11];
    v.visitCode = digit(oneOf(p[12].empty() ? "0" : p[12], {"0", "1", "2", "3"}, "visit code"));
}

void readLabLine(CallContext& ctx, const std::string& line, VisitFiling& v) {
    const std::vector<std::string> p = splitPieces(line);
    if (p.size() > 4) {
        refuse("The lab line has " + std::to_string(p.size()) + " pieces, not 4.");
    }
    v.noDrawDays = p[0];
    if (v.noDrawDays.find_first_not_of("12345") != std::string::npos) {
        refuse("The no-draw days " + shown(v.noDrawDays) + " are not weekdays 1 to 5.");
    }
    if (p.size() > 1 && !p[1].empty()) {
        const auto clinic = wholeNumber(p[1]);
        if (!clinic ||
            !ctx.db()
                 .query("SELECT 1 FROM clinics WHERE id = ? AND has_parameters = 1", *clinic)
                 .step()) {
            refuse("The clinic " + shown(p[1]) + " is not a clinic with parameters.");
        }
        v.clinicId = clinic;
    }
    if (p.size() > 3 && !p[3].empty()) {
        const std::vector<std::string> hct = splitPieces(p[3], '|');
        v.hctValue = hct[0];
        if (!decimalNumber(v.hctValue)) {
            refuse("The outside HCT " + shown(v.hctValue) + " is not a number.");
        }
        v.hctDate = hct.size() > 1 ? parseClientDate(hct[1], ctx.today()) : std::nullopt;
        if (!v.hctDate || *v.hctDate > ctx.today()) {
            refuse("The date of the outside HCT " + shown(hct.size() > 1 ? hct[1] : "") +
                   " cannot be read or lies in the future.");
        }
        v.hctLocation = hct.size() > 2 ? hct[2] : std::string();
    }
}

void readComplicationLine(CallContext& ctx, const std::string& line, VisitFiling& v) {
    if (line.empty()) {
        return;
    }
    const std::size_t bar = line.find('|');
    const std::size_t caret = line.find('^');
    const auto code = wholeNumber(line.substr(0, bar));
    const auto date = bar == std::string::npos || caret == std::string::npos || caret < bar
                          ? std::nullopt
                          : parseClientDate(line.substr(bar + 1, caret - bar - 1), ctx.today());
    if (!code || !complicationCode(*code) || !date || *date > ctx.today()) {
        refuse("The complication line " + shown(line) + " cannot be read.");
    }
    v.complication = line;
}

VisitFiling readVisitFiling(CallContext& ctx) {
    const ListValues values(ctx, "TOLV1 COMPTEST");
    VisitFiling v;
    v.patientId = ctx.patientNumber(values["0"]);
    requireRecord(ctx, v.patientId);
    readVisitLine(ctx, values["1"], v);
    v.temporary = oneOf(values["2"], {"SAVE", "TEMPSAVE"}, "mode") == "TEMPSAVE";
    readLabLine(ctx, values["3"], v);
    readComplicationLine(ctx, values["4"], v);

    // The comment lines, the letter count and (with a letter, or empty) the letter text.
    const auto count = wholeNumber(values["5"]);
    const std::size_t n = count && *count >= 0 ? static_cast<std::size_t>(*count) : 0;
    const std::size_t letterCount = kFirstCommentSubscript + n;
    if (!count || *count < 0 ||
        (values.size() != letterCount + 1 && values.size() != letterCount + 2)) {
        refuse("The comment line count " + shown(values["5"]) + " does not match the lines sent.");
    }
    for (std::size_t i = 0; i < n; ++i) {
        v.comments.push_back(values[std::to_string(kFirstCommentSubscript + i)]);
    }
    const bool letter =
        oneOf(values[std::to_string(letterCount)], {"0", "1"}, "letter count") == "1";
    const bool textSent = values.size() == letterCount + 2;
    const std::string letterText = textSent ? values[std::to_string(letterCount + 1)] : "";
    if (letter && !textSent) {
        refuse("The letter count 1 came without a letter text.");
    }
    if (!letter && !letterText.empty()) {
        refuse("A letter text came with the letter count 0.");
    }
    if (letter) {
        v.letter = letterText;
    }
    return v;
}

// The patient's entry saved unfinished, which the next filing of a visit replaces.
std::optional<std::int64_t> temporaryEntry(Database& db, std::int64_t patientId) {
    auto e = db.query("SELECT id FROM flowsheet_entries WHERE patient_id = ? AND "
                      "status = 'tempsave' ORDER BY id DESC LIMIT 1",
                      patientId);
    if (e.step()) {
        return e.integer(0);
    }
    return std::nullopt;
}

std::int64_t storeEntry(CallContext& ctx, const VisitFiling& v,
                        std::optional<std::int64_t> replaced) {
    Database& db = ctx.db();
    auto clinic = db.query("SELECT p.clinic_id, r.complexity FROM patients p JOIN ac_records r "
                           "ON r.patient_id = p.id WHERE p.id = ?",
                           v.patientId);
    clinic.step();
    // The clinic of the lab line, else the one that follows the patient (there may be none).
    std::optional<std::int64_t> clinicId;
    if (v.clinicId) {
        clinicId = *v.clinicId;
    } else if (!clinic.isNull(0)) {
        clinicId = clinic.integer(0);
    }
    const int complex = clinic.integer(1) == 1 ? 1 : 0;
    const std::string status = v.temporary ? "tempsave" : "complete";
    const std::string stamp = ctx.clock().stamp();
    if (replaced) {
        db.run("UPDATE flowsheet_entries SET inr_date = ?, inr = ?, lab_location = ?, "
               "lab_phone = ?, lab_fax = ?, pill_strength = ?, weekly_dose = ?, daily_mg = ?, "
               "notice = ?, entered_by = ?, indication = ?, goal = ?, visit_code = ?, "
               "complex = ?, status = ?, clinic_id = ?, filed_at = ? WHERE id = ?",
               isoDate(v.date), v.inr, v.labLocation, v.labPhone, v.labFax, v.pillStrength,
               v.weeklyDose, v.dailyMg, v.notice, ctx.userId(), v.indication, v.goal, v.visitCode,
               complex, status, clinicId, stamp, *replaced);
        db.run("DELETE FROM flowsheet_lines WHERE entry_id = ?", *replaced);
        db.run("DELETE FROM letters WHERE entry_id = ?", *replaced);
        return *replaced;
    }
    db.run("INSERT INTO flowsheet_entries(patient_id, inr_date, inr, lab_location, lab_phone, "
           "lab_fax, pill_strength, weekly_dose, daily_mg, notice, entered_by, indication, goal, "
           "visit_code, complex, status, clinic_id, filed_at) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           v.patientId, isoDate(v.date), v.inr, v.labLocation, v.labPhone, v.labFax, v.pillStrength,
           v.weeklyDose, v.dailyMg, v.notice, ctx.userId(), v.indication, v.goal, v.visitCode,
           complex, status, clinicId, stamp);
    return db.lastInsertId();
}

void storeEntryLines(Database& db, std::int64_t entry, const VisitFiling& v) {
    int seq = 0;
    for (const std::string& line : v.comments) {
        db.run("INSERT INTO flowsheet_lines(entry_id, kind, seq, text) VALUES (?, 'comment', ?, ?)",
               entry, ++seq, line);
    }
    if (!v.complication.empty()) {
        db.run("INSERT INTO flowsheet_lines(entry_id, kind, seq, text) "
               "VALUES (?, 'complication', 1, ?)",
               entry, v.complication);
    }
    if (v.letter) {
        db.run("INSERT INTO letters(entry_id, text) VALUES (?, ?)", entry, *v.letter);
    }
}

// An outside HCT becomes the patient's HCT of its day, once, whatever the saves before.
void storeOutsideHct(CallContext& ctx, const VisitFiling& v) {
    if (!v.hctDate) {
        return;
    }
    const std::string collected = isoDateTime(DateTime{*v.hctDate, 0});
    if (ctx.db()
            .query("SELECT 1 FROM lab_results WHERE patient_id = ? AND test = 'HCT' AND "
                   "collected = ? AND value = ?",
                   v.patientId, collected, v.hctValue)
            .step()) {
        return;
    }
    ctx.db().run("INSERT INTO lab_results(patient_id, test, test_name, value, collected, location) "
                 "VALUES (?, 'HCT', 'HEMATOCRIT', ?, ?, ?)",
                 v.patientId, v.hctValue, collected, v.hctLocation);
}

// "TOLV1 COMPTEST": the visit's entry with its comments, complication and letter; the record
// marked "TEMPSAVE" for a temporary save (the next load resumes it) and unmarked for a
// completed visit. An entry saved unfinished before is replaced, not added to.
Answer fileVisit(CallContext& ctx) {
    Transaction tx(ctx.db());
    const VisitFiling v = readVisitFiling(ctx);
    requireRecordLockHeld(ctx, v.patientId);
    Database& db = ctx.db();
    const auto replaced = temporaryEntry(db, v.patientId);
    const std::int64_t entry = storeEntry(ctx, v, replaced);
    storeEntryLines(db, entry, v);
    storeOutsideHct(ctx, v);
    db.run("UPDATE ac_records SET status = ?, no_draw_days = ?, updated_at = ?, updated_by = ? "
           "WHERE patient_id = ?",
           v.temporary ? "TEMPSAVE" : "", v.noDrawDays, ctx.clock().stamp(), ctx.userId(),
           v.patientId);
    if (v.clinicId) {
        db.run("UPDATE patients SET clinic_id = ? WHERE id = ?", *v.clinicId, v.patientId);
    }
    ctx.audit(v.temporary ? "visit saved unfinished" : "visit filed", v.patientId,
              "entry " + std::to_string(entry) +
                  (replaced ? " (replacing the entry saved unfinished)" : "") + ": date " +
                  quoted(answerDate(v.date)) + "; INR " + quoted(v.inr) + "; visit code " +
                  std::to_string(v.visitCode) + "; comments " + quotedLines(v.comments) +
                  "; complication " + quoted(v.complication) + "; letter " +
                  (v.letter ? "filed" : "none"));
    // The program ends after this without unlocking; the orders and the note still follow.
    releaseLockWhenSessionEnds(ctx, v.patientId);
    tx.commit();
    return Answer::list({"1"});
}

// ---- "TOLV1 TERASE"

// "TOLV1 TERASE": the patient leaves the clinic's team list (the next day callback and the
// draws scheduled after today), before a new next draw is filed or the patient is discharged.
// "0^reason" when the clinic named has no parameters.
Answer eraseTeamList(CallContext& ctx) {
    Transaction tx(ctx.db());
    const std::int64_t patientId = ctx.patientParam(0);
    requireRecord(ctx, patientId);
    const std::string name = ctx.literal(1);
    auto clinic =
        ctx.db().query("SELECT id FROM clinics WHERE name = ? AND has_parameters = 1", name);
    if (!clinic.step()) {
        refuse("The team list parameters of the clinic " + shown(name) + " are not defined.");
    }
    const std::int64_t clinicId = clinic.integer(0);
    requireRecordLockHeld(ctx, patientId);
    ctx.db().run("UPDATE ac_records SET next_day_callback = 0 WHERE patient_id = ?", patientId);
    ctx.db().run("UPDATE appointments SET status = 'cancelled' WHERE patient_id = ? AND "
                 "clinic_id = ? AND status = 'scheduled' AND substr(at, 1, 10) > ?",
                 patientId, clinicId, isoDate(ctx.today()));
    ctx.audit("team list erased", patientId,
              quoted(name) + ": " + std::to_string(ctx.db().changes()) +
                  " scheduled draws cancelled");
    tx.commit();
    return Answer::list({"1"});
}

} // namespace

void registerVisitProcedures(Registry& registry) {
    const std::string option(kAnticoagulationOption);
    // Each files in one transaction with its audit row and answers "1", or "0^reason" when it
    // refuses (nothing changed). Each needs the record's lock (see requireRecordLockHeld),
    // except "TOLV1 PTENTER", which takes it.
    //
    // "TOLV1 ADDTOP", list parameter 1: "0" patient; "1" the record line (20 pieces: patient,
    // goal, indication "text=ICD-9", next draw date[@time] or empty when discharged, start,
    // stop, duration, agreement Y/N, orientation, complexity 0/1/2, messages 1/2, AM meds 0/1,
    // status as loaded (not read), fee basis 0/1/2, "", user, "", reminder date, "0",
    // callback 0/1); "2" instructions, "3" risks, "4" persons, "7" bridging comments: lines
    // joined with "^", replacing the memo only when sent with text (one blank empties it);
    // "5" the reminder text, kept with the reminder date of piece 18 when both are sent;
    // "6" bridging eligible 0/1.
    registry.add(
        "TOLV1 ADDTOP", Access::Context, [](CallContext& ctx) { return asFiling(ctx, fileRecord); },
        option);
    // "TOLV1 PTENTER", literal: the patient number. Enters the patient into the file and takes
    // the new record's lock in the caller's name.
    registry.add(
        "TOLV1 PTENTER", Access::Context,
        [](CallContext& ctx) { return asFiling(ctx, enterPatient); }, option);
    // "TOLV1 COMPTEST", list parameter 1: "0" patient; "1" the visit line (13 pieces, as an
    // entry line of "TOLV1 FLOWTT"); "2" "SAVE" or "TEMPSAVE"; "3" the lab line (no-draw days,
    // clinic number, "", outside HCT "value|date|location"); "4" the complication line
    // ("code|date^text" or empty); "5" n; "6" to "5+n" the comment lines; "6+n" the letter
    // count 0/1; "7+n" the letter text.
    registry.add(
        "TOLV1 COMPTEST", Access::Context,
        [](CallContext& ctx) { return asFiling(ctx, fileVisit); }, option);
    // "TOLV1 TERASE", literals: the patient number, the clinic's configured name.
    registry.add(
        "TOLV1 TERASE", Access::Context,
        [](CallContext& ctx) { return asFiling(ctx, eraseTeamList); }, option);
}

} // namespace tolvane::server
