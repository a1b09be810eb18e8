// Complications filed alone, without a visit ("File complication and EXIT").
#include "procedures/fields.h"
#include "procedures/registry.h"

namespace tolvane::server {

namespace {

// What the complication boxes can add up to: the ones digit counts the major kinds (six at
// most), the tens digit is 1 for a minor bleed, the hundreds digit 1 for a thrombotic event.
bool complicationCode(std::int64_t code) {
    return code > 0 && code < 200 && code % 10 <= 6 && (code / 10) % 10 <= 1;
}

std::string shown(const std::string& value) {
    return quoted(value.substr(0, 40));
}

struct ComplicationRequest {
    std::int64_t patientId = 0;
    std::int64_t code = 0;
    std::string text;
    Date date;
};

ComplicationRequest readRequest(CallContext& ctx) {
    ComplicationRequest r;
    r.patientId = ctx.patientParam(0);
    requireRecord(ctx, r.patientId);
    if (ctx.literal(1) != std::to_string(ctx.userId())) {
        throw ProcedureFailure("The user number " + shown(ctx.literal(1)) +
                               " is not the signed-on user's.");
    }
    const auto code = wholeNumber(ctx.literal(2));
    if (!code || !complicationCode(*code)) {
        throw ProcedureFailure("The complication code " + shown(ctx.literal(2)) +
                               " names no complication.");
    }
    r.code = *code;
    r.text = ctx.literal(3);
    if (r.text.find_first_of("\r\n") != std::string::npos) {
        throw ProcedureFailure("The complication text holds a line break.");
    }
    const auto date = parseClientDate(ctx.literal(4), ctx.today());
    if (!date) {
        throw ProcedureFailure("The date of the complication " + shown(ctx.literal(4)) +
                               " cannot be read.");
    }
    if (*date > ctx.today()) {
        throw ProcedureFailure("The date of the complication " + answerDate(*date) +
                               " lies in the future.");
    }
    r.date = *date;
    return r;
}

// While a visit is saved unfinished, its entry is the one the next load resumes; a
// complication-only entry filed after it would take its place as the newest.
void refuseWhileVisitSavedUnfinished(CallContext& ctx, std::int64_t patientId) {
    auto status = ctx.db().query("SELECT status FROM ac_records WHERE patient_id = ?", patientId);
    if (status.step() && status.text(0) == "TEMPSAVE") {
        throw ProcedureFailure("A visit of this patient is saved unfinished; file the "
                               "complication with that visit (\"File on completion\").");
    }
}

std::optional<std::int64_t> entryOfDate(Database& db, std::int64_t patientId, Date date) {
    auto e = db.query("SELECT id FROM flowsheet_entries WHERE patient_id = ? AND inr_date = ? "
                      "AND status = 'complete' ORDER BY id DESC LIMIT 1",
                      patientId, isoDate(date));
    if (e.step()) {
        return e.integer(0);
    }
    return std::nullopt;
}

// An entry of the complication's date that carries nothing but it: the dosing stays that of
// the newest entry (the next visit starts from it), the goal and indication the record's.
std::int64_t addComplicationEntry(CallContext& ctx, std::int64_t patientId, Date date) {
    Database& db = ctx.db();
    std::string strength, weekly, daily;
    auto last = db.query("SELECT pill_strength, weekly_dose, daily_mg FROM flowsheet_entries "
                         "WHERE patient_id = ? AND status = 'complete' ORDER BY id DESC LIMIT 1",
                         patientId);
    if (last.step()) {
        strength = last.text(0);
        weekly = last.text(1);
        daily = last.text(2);
    }
    db.run("INSERT INTO flowsheet_entries(patient_id, inr_date, pill_strength, weekly_dose, "
           "daily_mg, entered_by, indication, goal, complex, status, clinic_id, filed_at) "
           "SELECT r.patient_id, ?, ?, ?, ?, ?, r.indication_text, r.goal, r.complexity = 1, "
           "'complete', p.clinic_id, ? FROM ac_records r JOIN patients p ON p.id = r.patient_id "
           "WHERE r.patient_id = ?",
           isoDate(date), strength, weekly, daily, ctx.userId(), ctx.clock().stamp(), patientId);
    return db.lastInsertId();
}

// "TOLV3 COMPENT": patient, user, code, text, date. The complication line, as a visit would
// file it, is added to the patient's newest entry of that date, or to an entry of its own.
Answer fileComplication(CallContext& ctx) {
    try {
        Transaction tx(ctx.db());
        const ComplicationRequest r = readRequest(ctx);
        requireRecordLockHeld(ctx, r.patientId);
        refuseWhileVisitSavedUnfinished(ctx, r.patientId);
        const auto existing = entryOfDate(ctx.db(), r.patientId, r.date);
        const std::int64_t entry =
            existing ? *existing : addComplicationEntry(ctx, r.patientId, r.date);
        const std::string line = std::to_string(r.code) + "|" + answerDate(r.date) + "^" + r.text;
        ctx.db().run("INSERT INTO flowsheet_lines(entry_id, kind, seq, text) SELECT ?, "
                     "'complication', coalesce(max(seq), 0) + 1, ? FROM flowsheet_lines "
                     "WHERE entry_id = ? AND kind = 'complication'",
                     entry, line, entry);
        ctx.audit("complication filed", r.patientId,
                  "entry " + std::to_string(entry) +
                      (existing ? " (of that date)" : " (complication only)") + ": " +
                      quoted(line));
        tx.commit();
        return Answer::list({"1"});
    } catch (const ProcedureFailure& refused) {
        return Answer::list({"0^" + field(refused.what())});
    }
}

} // namespace

void registerComplicationProcedures(Registry& registry) {
    // "TOLV3 COMPENT" files complications alone, all or nothing, and answers "1", or "0^reason"
    // when it refuses.
    // - Five literals: patient number, user number, complication code, complication text (as
    //   the client writes it, with its "entered" part), date of the complication.
    // - The line "code|date^text" goes behind the patient's newest completed entry of that
    //   date, or behind a complication-only entry of that date (no INR, notice or lab; the
    //   dosing of the newest entry, the record's goal and indication) when there is none. The
    //   next "TOLV1 FLOWTT" shows it as that entry's complication line.
    // - Refused, nothing changed: a patient not in the file, another user's number, a code
    //   that no choice of complications makes, a text with a line break, a date that cannot be
    //   read or lies in the future, a caller who does not hold the record's lock, a visit saved
    //   unfinished.
    // - The audit trail gets the entry and the line.
    registry.add("TOLV3 COMPENT", Access::Context, fileComplication,
                 std::string(kAnticoagulationOption));
}

} // namespace tolvane::server
