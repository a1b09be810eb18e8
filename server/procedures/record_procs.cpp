// Clinic configuration, indications and the anticoagulation record.
#include "procedures/fields.h"
#include "procedures/registry.h"
#include "store/reminders.h"

namespace tolvane::server {

namespace {

// Answers the client's questions about clinics, indications and a patient's anticoagulation
// record, reading the database without changing it. Rows become lines of pieces that the client
// finds by position, so empty pieces hold their places and the order of the pieces is part of the
// protocol. Free text goes through field() before it is joined, and a null id becomes an empty
// piece. Missing clinics, configuration or indications are answered "0", while a missing patient
// record is a failure.
std::string text(const Statement& row, int column) {
    return field(row.text(column));
}

// Keeps an id that was never set apart from a real number: null gives an empty piece, 12 gives
// "12".
std::string optionalId(const Statement& row, int column) {
    return row.isNull(column) ? std::string() : std::to_string(row.integer(column));
}

// Lists the clinics that have parameters, by name, with the key that clinicConfiguration takes
// back to find the clinic.
Answer clinics(CallContext& ctx) {
    // The leading "1" tells the client that clinics follow. It is put in first, so a list still of
    // size one after the loop means no clinic was found and "0" is answered instead.
    std::vector<std::string> lines = {"1"};
    auto stmt = ctx.db().query("SELECT id, name FROM clinics WHERE has_parameters = 1 "
                               "ORDER BY name");
    while (stmt.step()) {
        lines.push_back(joinPieces({text(stmt, 1), clinicKey(stmt.integer(0), stmt.text(1))}));
    }
    if (lines.size() == 1) {
        return Answer::list({"0"});
    }
    return Answer::list(std::move(lines));
}

// The three configuration lines; "0" for a clinic without parameters.
Answer clinicConfiguration(CallContext& ctx) {
    // A key that yields no clinic id gets the same "0" as a clinic that is absent or has no
    // parameters.
    const auto id = clinicFromKey(ctx.literal(0));
    if (!id) {
        return Answer::list({"0"});
    }
    // The code below reads these columns by index, from 0 for name to 33 for auto_indication_text.
    // A column added anywhere but at the end shifts the later indexes and would put values in the
    // wrong pieces.
    auto c = ctx.db().query(
        "SELECT name, start_title_id, interim_title_id, discharge_title_id, visit_simple_phone, "
        "visit_subsequent_office, visit_complex_phone, visit_orientation, visit_initial_office, "
        "consult_setting, encounter_filing, visit_letter, address1, address2, address3, "
        "signer_name, signer_title, letter_clinic_name, phone, fax, letter_heading, "
        "pill_strength, appointment_times, toll_free, location_in_person, location_telephone, "
        "location_no_encounter, order_inr, order_cbc, encounter_value, consult_service, "
        "report_folder, auto_indication_code, auto_indication_text "
        "FROM clinics WHERE id = ? AND has_parameters = 1",
        *id);
    if (!c.step()) {
        return Answer::list({"0"});
    }
    // Eighteen pieces, of which the 3rd and 15th are always empty. Dropping one would move the
    // address lines and the other pieces behind it.
    const std::string line1 = joinPieces(
        {text(c, 0), std::to_string(*id), "", optionalId(c, 1), optionalId(c, 2), optionalId(c, 3),
         text(c, 4), text(c, 5), text(c, 6), text(c, 7), text(c, 8), std::to_string(c.integer(9)),
         std::to_string(c.integer(10)), text(c, 11), "", text(c, 12), text(c, 13), text(c, 14)});
    // Phone and fax share the fourth piece, split by "|", so the bar is present even when both are
    // empty.
    const std::string line2 =
        joinPieces({text(c, 15), text(c, 16), text(c, 17), text(c, 18) + "|" + text(c, 19),
                    text(c, 20), text(c, 21), std::to_string(c.integer(22)), text(c, 23)});
    // "0" means that neither test is set up for ordering. With one set, the bar shows which: INR
    // item 12 alone gives "12|", CBC item 12 alone gives "|12".
    const std::string orders =
        c.isNull(27) && c.isNull(28) ? "0" : optionalId(c, 27) + "|" + optionalId(c, 28);
    // The consult service is sent when consult_setting is exactly 1; for other settings its piece
    // stays empty, even if a service is stored.
    const bool consults = c.integer(9) == 1;
    const std::string line3 = joinPieces(
        {optionalId(c, 24) + "|" + optionalId(c, 25) + "|" + optionalId(c, 26), orders, "", "",
         text(c, 29), consults ? text(c, 30) : "", "", text(c, 31), text(c, 32), text(c, 33)});
    return Answer::list({line1, line2, line3});
}

// Rows follow their sort value, then their text where sort values are equal. An empty table is
// answered "0", without the leading "1" that the clinic list uses.
Answer indications(CallContext& ctx) {
    std::vector<std::string> lines;
    auto stmt = ctx.db().query("SELECT text, code FROM indications ORDER BY sort, text");
    while (stmt.step()) {
        lines.push_back(joinPieces({text(stmt, 0), text(stmt, 1)}));
    }
    if (lines.empty()) {
        return Answer::list({"0"});
    }
    return Answer::list(std::move(lines));
}

// "TOLV1 ACDATA": six lines; the header is line 4, its piece 19 tells who else holds the lock.
Answer record(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    auto r = ctx.db().query(
        "SELECT goal, indication_text, indication_code, coalesce(next_appointment, ''), "
        "start_date, stop_date, duration, signed_agreement, orientation_date, complexity, "
        "message_permission, morning_meds, status, fee_basis, coalesce(fee_basis_expires, ''), "
        "coalesce(standing_order_expires, ''), no_draw_days, bridging_eligible "
        "FROM ac_records WHERE patient_id = ?",
        patient);
    // There is no "0" answer here: a patient who is not enrolled ends the call with a failure.
    // TOLV1 PTCHECK answers that question without failing.
    if (!r.step()) {
        throw ProcedureFailure("The patient is not in the anticoagulation file.");
    }
    // Stays "0" when the record is free or locked by the caller; another holder gives "1|" and
    // their name. This reports the lock and does not take it.
    std::string lockPiece = "0";
    auto lock = ctx.db().query("SELECT u.id, u.name FROM record_locks l JOIN users u "
                               "ON u.id = l.user_id WHERE l.patient_id = ?",
                               patient);
    if (lock.step() && lock.integer(0) != ctx.userId()) {
        lockPiece = "1|" + field(lock.text(1));
    }
    const auto reminder = findReminder(ctx.db(), patient);
    const std::string reminderDate = reminder ? answerDate(reminder->due) : std::string();
    // Text and code share one piece around "=", which is there even when one side is empty.
    const std::string indication = field(r.text(1)) + "=" + field(r.text(2));
    // Pieces 16 and 20 are empty placeholders; the first keeps the lock state at piece 19, the
    // second keeps no_draw_days at piece 21.
    const std::string header = joinPieces({std::to_string(patient),
                                           text(r, 0),
                                           indication,
                                           answerStored(r.text(3)),
                                           text(r, 4),
                                           text(r, 5),
                                           text(r, 6),
                                           text(r, 7),
                                           text(r, 8),
                                           std::to_string(r.integer(9)),
                                           std::to_string(r.integer(10)),
                                           std::to_string(r.integer(11)),
                                           text(r, 12),
                                           std::to_string(r.integer(13)),
                                           answerStored(r.text(14)),
                                           "",
                                           answerStored(r.text(15)),
                                           reminderDate,
                                           lockPiece,
                                           "",
                                           text(r, 16)});
    // Line 6 carries the bridging flag where the other text lines carry their count.
    const std::string line6 = (r.integer(17) != 0 ? "1" : "0") +
                              linePieces(storedRecordLines(ctx.db(), patient, "bridging"));
    // The client tells these lines apart by position alone, so a text with no stored lines must
    // still produce its line.
    return Answer::list({
        countedLines(storedRecordLines(ctx.db(), patient, "instructions")),
        countedLines(storedRecordLines(ctx.db(), patient, "risks")),
        countedLines(storedRecordLines(ctx.db(), patient, "persons")),
        header,
        countedLines(reminder ? reminder->lines : std::vector<std::string>{}),
        line6,
    });
}

} // namespace

// All four are registered with context access under the anticoagulation option, the same as the
// patient, note and order procedures.
void registerRecordProcedures(Registry& registry) {
    const std::string option(kAnticoagulationOption);
    registry.add("TOLVSET GETCLINS", Access::Context, clinics, option);
    registry.add("TOLVSET GET", Access::Context, clinicConfiguration, option);
    registry.add("TOLVSET INDICS", Access::Context, indications, option);
    registry.add("TOLV1 ACDATA", Access::Context, record, option);
}

} // namespace tolvane::server
