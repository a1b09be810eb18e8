// Clinic-wide figures of the Utilities tab and the list of records left locked. Every query
// covers the active patients of one clinic: in the anticoagulation file and not discharged.
#include "procedures/fields.h"
#include "procedures/registry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace tolvane::server {

namespace {

// The day boxes of the tab hold at most three digits.
constexpr long kMostDays = 999;
// How far ahead the clinic load looks.
constexpr int kLoadDays = 45;

// A day count as the user typed it; the tab sends it unchecked, so the server judges it.
long dayCount(CallContext& ctx, std::size_t index) {
    const std::string typed = ctx.literal(index);
    const auto days = wholeNumber(typed);
    if (!days || *days < 0 || *days > kMostDays) {
        throw ProcedureFailure("The number of days \"" + field(typed.substr(0, 20)) +
                               "\" is not a whole number from 0 to " + std::to_string(kMostDays) +
                               ".");
    }
    return static_cast<long>(*days);
}

std::string lastFour(const std::string& ssn) {
    return ssn.size() > 4 ? ssn.substr(ssn.size() - 4) : ssn;
}

// "NAME (1234)": how a coordinator tells two patients of the same name apart.
std::string who(const Statement& row, int nameColumn, int ssnColumn) {
    return field(row.text(nameColumn)) + " (" + lastFour(row.text(ssnColumn)) + ")";
}

constexpr const char* kActivePatients =
    "SELECT p.id, p.name, p.ssn, r.goal, r.next_appointment FROM patients p "
    "JOIN ac_records r ON r.patient_id = p.id "
    "WHERE p.clinic_id = ? AND r.complexity <> 2 ORDER BY p.name, p.id";

struct Goal {
    double low = 0;
    double high = 0;
};

std::optional<Goal> goalRange(const std::string& text) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    const auto low = decimalNumber(text.substr(0, dash));
    const auto high = decimalNumber(text.substr(dash + 1));
    if (!low || !high || *low > *high) {
        return std::nullopt;
    }
    return Goal{*low, *high};
}

// A value written with ">" or "<" was not measured inside any range: it is out of goal.
bool inGoal(const std::string& inr, const std::string& goalText) {
    const auto value = decimalNumber(inr);
    const auto goal = goalRange(goalText);
    return value && goal && *value >= goal->low && *value <= goal->high;
}

// "TOLV2 ALLGOAL" days ^ clinic: the percentage of patients seen within the days whose INR at
// their last visit lay in the goal of that visit; then one line per patient who was not.
Answer allGoal(CallContext& ctx) {
    const long days = dayCount(ctx, 0);
    const std::int64_t clinic = clinicParam(ctx, 1);
    const std::string since = isoDate(ctx.today() - std::chrono::days(days));
    const std::string until = isoDate(ctx.today());
    int seen = 0;
    std::vector<std::string> notAtGoal;
    auto patients = ctx.db().query(kActivePatients, clinic);
    while (patients.step()) {
        auto last = ctx.db().query("SELECT inr, goal, inr_date FROM flowsheet_entries "
                                   "WHERE patient_id = ? AND status = 'complete' AND "
                                   "inr_date >= ? AND inr_date <= ? "
                                   "ORDER BY inr_date DESC, id DESC LIMIT 1",
                                   patients.integer(0), since, until);
        if (!last.step()) {
            continue;
        }
        ++seen;
        const std::string goal = last.text(1).empty() ? patients.text(3) : last.text(1);
        const auto visited = parseIsoDate(last.text(2));
        const std::string on = visited ? " on " + answerDate(*visited) : std::string();
        if (last.text(0).empty()) {
            notAtGoal.push_back(who(patients, 1, 2) + ": no INR at the last visit" + on);
        } else if (!inGoal(last.text(0), goal)) {
            notAtGoal.push_back(who(patients, 1, 2) + ": INR " + field(last.text(0)) + on +
                                ", goal " + field(goal));
        }
    }
    std::vector<std::string> lines;
    lines.push_back(seen == 0 ? std::string()
                              : std::to_string(std::lround(
                                    100.0 * (seen - static_cast<int>(notAtGoal.size())) / seen)));
    lines.insert(lines.end(), notAtGoal.begin(), notAtGoal.end());
    return Answer::list(std::move(lines));
}

std::optional<Date> nextDraw(const std::string& stored) {
    const auto at = parseIsoDateTime(stored);
    return at ? std::optional<Date>(at->date) : std::nullopt;
}

const char* weekdayName(Date date) {
    static constexpr std::array<const char*, 7> kNames = {"Sun", "Mon", "Tue", "Wed",
                                                          "Thu", "Fri", "Sat"};
    return kNames[std::chrono::weekday(date).c_encoding()];
}

// "TOLV2 PTAPPT" clinic: the days of the next 45 with patients due for their next draw, one
// line each: the date, the weekday and the number of patients.
Answer clinicLoad(CallContext& ctx) {
    const std::int64_t clinic = clinicParam(ctx, 0);
    const Date first = ctx.today();
    const Date last = first + std::chrono::days(kLoadDays - 1);
    std::map<Date, int> perDay;
    auto patients = ctx.db().query(kActivePatients, clinic);
    while (patients.step()) {
        const auto due = nextDraw(patients.text(4));
        if (due && *due >= first && *due <= last) {
            ++perDay[*due];
        }
    }
    std::vector<std::string> lines;
    for (const auto& [day, count] : perDay) {
        lines.push_back(answerDate(day) + " " + weekdayName(day) + "   " + std::to_string(count));
    }
    return Answer::list(std::move(lines));
}

// The date of the patient's newest entry that was not deleted, if any.
std::optional<Date> lastActivity(CallContext& ctx, std::int64_t patient) {
    auto r = ctx.db().query("SELECT max(inr_date) FROM flowsheet_entries "
                            "WHERE patient_id = ? AND status <> 'deleted'",
                            patient);
    return r.step() ? parseIsoDate(r.text(0)) : std::nullopt;
}

// The lines ordered by their keys; lines with equal keys keep the order they came in (by name).
template <typename Key> Answer linesInOrder(std::vector<std::pair<Key, std::string>> keyed) {
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> lines;
    for (auto& entry : keyed) {
        lines.push_back(std::move(entry.second));
    }
    return Answer::list(std::move(lines));
}

// "TOLV2 NOACT" days ^ clinic: active patients without a flowsheet entry within the days,
// longest without first.
Answer noActivity(CallContext& ctx) {
    const long days = dayCount(ctx, 0);
    const std::int64_t clinic = clinicParam(ctx, 1);
    const Date since = ctx.today() - std::chrono::days(days);
    std::vector<std::pair<std::optional<Date>, std::string>> lost;
    auto patients = ctx.db().query(kActivePatients, clinic);
    while (patients.step()) {
        const auto last = lastActivity(ctx, patients.integer(0));
        if (last && *last >= since) {
            continue;
        }
        lost.emplace_back(last, who(patients, 1, 2) + (last ? ": last entry " + answerDate(*last)
                                                            : std::string(": no entries")));
    }
    // Patients who never had an entry come first (nullopt sorts lowest).
    return linesInOrder(std::move(lost));
}

// "TOLV2 OVERDUE" clinic: active patients whose next draw date has passed without an entry
// since, oldest first: patient number ^ name ^ last 4 of the SSN ^ next draw date ^ days over.
Answer overdue(CallContext& ctx) {
    const std::int64_t clinic = clinicParam(ctx, 0);
    std::vector<std::pair<Date, std::string>> late;
    auto patients = ctx.db().query(kActivePatients, clinic);
    while (patients.step()) {
        const auto due = nextDraw(patients.text(4));
        if (!due || *due >= ctx.today()) {
            continue;
        }
        const auto last = lastActivity(ctx, patients.integer(0));
        if (last && *last >= *due) {
            continue;
        }
        late.emplace_back(*due,
                          joinPieces({std::to_string(patients.integer(0)), field(patients.text(1)),
                                      lastFour(patients.text(2)), answerDate(*due),
                                      std::to_string((ctx.today() - *due).count())}));
    }
    return linesInOrder(std::move(late));
}

// "TOLV1 GETPT": every locked record: patient number ^ name ^ last 4 of the SSN ^ the user
// who holds it ^ since when.
Answer lockedRecords(CallContext& ctx) {
    std::vector<std::string> lines;
    auto r = ctx.db().query("SELECT p.id, p.name, p.ssn, u.name, l.locked_at FROM record_locks l "
                            "JOIN patients p ON p.id = l.patient_id "
                            "JOIN users u ON u.id = l.user_id ORDER BY p.name, p.id");
    while (r.step()) {
        const auto since = parseIsoDateTime(r.text(4).substr(0, 16));
        lines.push_back(
            joinPieces({std::to_string(r.integer(0)), field(r.text(1)), lastFour(r.text(2)),
                        field(r.text(3)), since ? answerDateTime(*since) : std::string()}));
    }
    return Answer::list(std::move(lines));
}

} // namespace

void registerUtilityProcedures(Registry& registry) {
    const std::string option(kAnticoagulationOption);
    registry.add("TOLV2 ALLGOAL", Access::Context, allGoal, option);
    registry.add("TOLV2 PTAPPT", Access::Context, clinicLoad, option);
    registry.add("TOLV2 NOACT", Access::Context, noActivity, option);
    registry.add("TOLV2 OVERDUE", Access::Context, overdue, option);
    registry.add("TOLV1 GETPT", Access::Context, lockedRecords, option);
}

} // namespace tolvane::server
