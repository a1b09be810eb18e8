// Laboratory values, contact data, outside INRs and the figures of the Demographics tab.
#include "procedures/fields.h"
#include "procedures/registry.h"
#include "store/reminders.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tolvane::server {

namespace {

constexpr double kDaysPerMonth = 30.4375;
constexpr double kRecentMonths = 6;

std::string text(const Statement& row, int column) {
    return field(row.text(column));
}

// A stored time that cannot be parsed gives an empty piece, so the result itself is still
// answered.
std::string collectedDate(const std::string& stored) {
    const auto at = parseIsoDateTime(stored);
    return at ? answerDate(at->date) : std::string();
}

// Hematocrit and hemoglobin compete for the one line and the later collection wins, the higher id
// on a tie. The test name goes out as third piece because the value alone does not tell which of
// the two it is. Without either the answer has no lines.
Answer lastHematocrit(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    auto r = ctx.db().query("SELECT value, collected, test_name FROM lab_results "
                            "WHERE patient_id = ? AND test IN ('HCT', 'HGB') "
                            "ORDER BY collected DESC, id DESC LIMIT 1",
                            patient);
    if (!r.step()) {
        return Answer::list({});
    }
    return Answer::list({joinPieces({text(r, 0), collectedDate(r.text(1)), text(r, 2)})});
}

// Newest first: value ^ time of collection ^ date ^ days since 1970.
Answer localInrs(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    std::vector<std::string> lines;
    auto r = ctx.db().query("SELECT value, collected FROM lab_results "
                            "WHERE patient_id = ? AND test = 'INR' "
                            "ORDER BY collected DESC, id DESC",
                            patient);
    while (r.step()) {
        // Unlike in lastHematocrit, a result without a readable time is left out altogether: both
        // its date and its day count are derived from it.
        const auto at = parseIsoDateTime(r.text(1));
        if (!at) {
            continue;
        }
        const std::string when = answerDateTime(*at);
        // substr(11) cuts the leading date and its separator off the date-time text, which leaves
        // the time. When minutes tests false the first piece after the value is empty, while date
        // and day count are still sent.
        lines.push_back(
            joinPieces({text(r, 0), at->minutes ? when.substr(11) : "", answerDate(at->date),
                        std::to_string(daysSinceEpoch(at->date))}));
    }
    return Answer::list(std::move(lines));
}

Answer address(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    auto p = ctx.db().query("SELECT street1, street2, street3, city, state, zip, bad_address, "
                            "address_type FROM patients WHERE id = ?",
                            patient);
    p.step();
    return Answer::list({joinPieces({text(p, 0), text(p, 1), text(p, 2), text(p, 3), text(p, 4),
                                     text(p, 5), p.integer(6) != 0 ? "1" : "0", text(p, 7)})});
}

Answer phones(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    auto p = ctx.db().query("SELECT home_phone, work_phone FROM patients WHERE id = ?", patient);
    p.step();
    return Answer::list({joinPieces({text(p, 0), text(p, 1)})});
}

// The distance is taken without its sign, so a date ahead of today is measured like one behind it.
// With whole days, 182 is still recent and 183 is not. Only the results on file pass through this
// test; those the client sends are kept whatever their age.
bool recent(Date date, Date today) {
    return std::abs(static_cast<double>((date - today).count())) < kRecentMonths * kDaysPerMonth;
}

// The outside INRs the client found in the history ("^^INR^date^INR^date..."), with the
// outside results on file for the session's patient, oldest first.
Answer outsideInrs(CallContext& ctx) {
    // The date comes first in the tuple so that sorting orders by day and then by value text.
    std::vector<std::tuple<Date, std::string>> points;
    // "^^2.5^D1^3.1^D2" splits into "", "", "2.5", "D1", "3.1", "D2", so the loop reads pairs at 2
    // and 4. A last value without a date after it is not read.
    const std::vector<std::string> pieces = splitPieces(ctx.literal(0));
    // The text starts with two carets; then value and date alternate.
    for (std::size_t i = 2; i + 1 < pieces.size(); i += 2) {
        // A pair with an unreadable date or an empty value is skipped and the following pairs
        // still count.
        const auto date = parseClientDate(pieces[i + 1], ctx.today());
        if (date && !pieces[i].empty()) {
            points.emplace_back(*date, field(pieces[i]));
        }
    }
    // The request carries no patient number, so the patient comes from the session; without one
    // the answer holds the client's own points only.
    if (ctx.session().patientId) {
        auto r = ctx.db().query("SELECT value, taken_on FROM outside_inrs WHERE patient_id = ?",
                                *ctx.session().patientId);
        while (r.step()) {
            const auto date = parseIsoDate(r.text(1));
            if (date && recent(*date, ctx.today())) {
                points.emplace_back(*date, text(r, 0));
            }
        }
    }
    std::sort(points.begin(), points.end());
    // unique() drops equal neighbours only, so it needs the sort before it. An INR known to both
    // sources is sent once if day and text agree; "2.5" and "2.50" of one day stay two points.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    std::vector<std::string> lines;
    for (const auto& [date, value] : points) {
        lines.push_back(
            joinPieces({value, std::to_string(daysSinceEpoch(date)), answerDate(date)}));
    }
    return Answer::list(std::move(lines));
}

// The factor 100.0 makes the division a floating one, and lround rounds halves away from zero: 1
// of 8 is 12.5 and gives 13. A whole of 0 gives 0 instead of a division by zero.
int percent(int part, int whole) {
    return whole == 0 ? 0 : static_cast<int>(std::lround(100.0 * part / whole));
}

// Percent of completed entries whose INR lay in the goal range of that visit (the record's
// goal when the entry has none), judged as the client's header judges the last INR. "1"
// leaves out visits at which the patient was complex. Without any INR to count the
// percentage is empty, as for no data.
Answer percentInGoal(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    const bool stableOnly = ctx.literal(1) == "1";
    auto rec = ctx.db().query("SELECT goal FROM ac_records WHERE patient_id = ?", patient);
    const std::string recordGoal = rec.step() ? rec.text(0) : std::string();
    auto r = ctx.db().query("SELECT inr, goal, complex FROM flowsheet_entries "
                            "WHERE patient_id = ? AND status = 'complete' AND inr <> ''",
                            patient);
    int counted = 0;
    int inGoal = 0;
    while (r.step()) {
        // A skipped complex visit leaves both the count and the hits, so it does not lower the
        // percentage.
        if (stableOnly && r.integer(2) != 0) {
            continue;
        }
        const auto judged = inrInGoal(r.text(0), r.text(1).empty() ? recordGoal : r.text(1));
        // An entry that cannot be judged is not counted as out of goal. With ten entries, one of
        // them unjudged and six in goal, the answer is 6 of 9, "67^9".
        if (!judged) {
            continue;
        }
        ++counted;
        inGoal += *judged ? 1 : 0;
    }
    if (counted == 0) {
        return Answer::list({"^0"});
    }
    return Answer::list({std::to_string(percent(inGoal, counted)) + "^" + std::to_string(counted)});
}

// Kept appointments among those that lay before today (cancelled ones do not count; one
// still marked scheduled was not kept).
Answer showRate(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    // The comparison yields 1 or 0 per row, so the sum counts kept appointments; coalesce covers
    // the null that sum gives over no rows. The first ten characters of the time are its ISO date,
    // which orders correctly as text, and the strict "<" leaves out today's appointments.
    auto r = ctx.db().query("SELECT count(*), coalesce(sum(status = 'kept'), 0) FROM appointments "
                            "WHERE patient_id = ? AND status <> 'cancelled' AND "
                            "substr(at, 1, 10) < ?",
                            patient, isoDate(ctx.today()));
    r.step();
    const int visits = static_cast<int>(r.integer(0));
    // No past appointment answers "^0", which the client can tell from "0^4", four appointments of
    // which none was kept. Three kept of four give "75^4".
    if (visits == 0) {
        return Answer::list({"^0"});
    }
    return Answer::list({std::to_string(percent(static_cast<int>(r.integer(1)), visits)) + "^" +
                         std::to_string(visits)});
}

Answer appointmentMatch(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    const auto clinic = clinicFromKey(ctx.literal(1));
    // The key must parse before the query runs, as *clinic is read only behind the first test.
    if (!clinic || !ctx.db().query("SELECT 1 FROM clinics WHERE id = ?", *clinic).step()) {
        throw ProcedureFailure("There is no clinic with the key " + field(ctx.literal(1)) + ".");
    }
    return Answer::list({visitStringFor(ctx, patient, *clinic)});
}

// An absent reminder reads as an empty date, so the audit line can show setting and clearing in
// the same form.
std::string dueText(const std::optional<Reminder>& reminder) {
    return reminder ? answerDate(reminder->due) : std::string();
}

// "TOLV2 REMIND": patient number, due date, text lines joined with "^". Without text the
// reminder is removed. A due date that has passed is kept: the next load shows it as due.
Answer setReminder(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    requireRecord(ctx, patient);
    const std::vector<std::string> lines = splitPieces(ctx.literal(2));
    // Text made of carets alone, such as "^^", splits into empty lines only and therefore removes
    // the reminder.
    const bool hasText =
        std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return !l.empty(); });
    // Whether due is set decides below between saving and clearing. The date literal is read only
    // when there is text, so a reminder can be removed whatever that literal holds.
    std::optional<Date> due;
    if (hasText) {
        due = parseClientDate(ctx.literal(1), ctx.today());
        if (!due) {
            throw ProcedureFailure("The reminder date \"" + field(ctx.literal(1).substr(0, 40)) +
                                   "\" cannot be read; the reminder was not filed.");
        }
    }
    Transaction tx(ctx.db());
    requireRecordLockHeld(ctx, patient);
    // The reminder is read before and again after the change, so the audit entry shows what the
    // store held each time and not merely what was asked for.
    const auto before = findReminder(ctx.db(), patient);
    if (due) {
        saveReminder(ctx.db(), patient, *due, lines, ctx.userId(), ctx.clock().stamp());
    } else {
        clearReminder(ctx.db(), patient);
    }
    const auto after = findReminder(ctx.db(), patient);
    // The action is named by what is on file afterwards. Clearing where there was no reminder is
    // still recorded, with both sides empty.
    ctx.audit(after ? "reminder set" : "reminder cleared", patient,
              "due " + quoted(dueText(before)) + " -> " + quoted(dueText(after)) + "; text " +
                  quotedLines(before ? before->lines : std::vector<std::string>{}) + " -> " +
                  quotedLines(after ? after->lines : std::vector<std::string>{}));
    tx.commit();
    return Answer::list({"1"});
}

} // namespace

// The procedures share one access level and one option. setReminder is the one here that also
// opens a transaction and requires the record's lock, as it changes the patient's data.
void registerDemographicsProcedures(Registry& registry) {
    const std::string option(kAnticoagulationOption);
    registry.add("TOLV HCT", Access::Context, lastHematocrit, option);
    registry.add("TOLV INR", Access::Context, localInrs, option);
    registry.add("TOLV3 PTADR", Access::Context, address, option);
    registry.add("TOLV3 PTFONE", Access::Context, phones, option);
    registry.add("TOLV1 OUTINR", Access::Context, outsideInrs, option);
    registry.add("TOLV1 PCGOAL", Access::Context, percentInGoal, option);
    registry.add("TOLV2 SHOWRATE", Access::Context, showRate, option);
    registry.add("TOLV APPTMTCH", Access::Context, appointmentMatch, option);
    registry.add("TOLV2 REMIND", Access::Context, setReminder, option);
}

} // namespace tolvane::server
