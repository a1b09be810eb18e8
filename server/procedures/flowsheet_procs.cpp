// The flowsheet history.
#include "procedures/fields.h"
#include "procedures/registry.h"

namespace tolvane::server {

namespace {

bool hospitalLab(const std::string& location) {
    return location.empty() || location == "NerithMC" || location == "PNerithMC";
}

std::vector<std::string> entryLines(Database& db, std::int64_t entry, std::string_view kind) {
    std::vector<std::string> out;
    auto stmt = db.query("SELECT text FROM flowsheet_lines WHERE entry_id = ? AND kind = ? "
                         "ORDER BY seq",
                         entry, kind);
    while (stmt.step()) {
        // A whole answer line: carets may stay, line breaks may not.
        std::string line = stmt.text(0);
        for (char& c : line) {
            if (c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

// One group per entry in the order entered: the entry line, its comments, its complications.
Answer history(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    auto e = ctx.db().query(
        "SELECT f.id, f.inr_date, f.inr, f.lab_location, f.lab_phone, f.lab_fax, "
        "f.pill_strength, f.weekly_dose, f.daily_mg, f.notice, coalesce(u.name, ''), "
        "f.indication, f.goal, f.visit_code "
        "FROM flowsheet_entries f LEFT JOIN users u ON u.id = f.entered_by "
        "WHERE f.patient_id = ? ORDER BY f.id",
        patient);
    std::vector<std::string> lines;
    while (e.step()) {
        const std::int64_t id = e.integer(0);
        const auto comments = entryLines(ctx.db(), id, "comment");
        const auto complications = entryLines(ctx.db(), id, "complication");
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
        lines.insert(lines.end(), comments.begin(), comments.end());
        lines.insert(lines.end(), complications.begin(), complications.end());
    }
    return Answer::list(std::move(lines));
}

} // namespace

void registerFlowsheetProcedures(Registry& registry) {
    registry.add("TOLV1 FLOWTT", Access::Context, history, std::string(kAnticoagulationOption));
}

} // namespace tolvane::server
