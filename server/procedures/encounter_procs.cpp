// Encounter data: which visit-related questions apply to a patient, the patient's
// service-connection text, and the filing of an encounter.
#include "procedures/fields.h"
#include "procedures/registry.h"

#include <array>

namespace tolvane::server {

namespace {

constexpr std::array<std::string_view, 8> kQuestionTags = {"SC",  "AO",  "IR", "EC",
                                                           "MST", "HNC", "CV", "SHAD"};
constexpr std::size_t kEncounterValues = 5; // user | value | code | ICD-9 | encounter string

// The patient's eight ";" groups; a patient without any data applies none.
Answer questions(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    auto row = ctx.db().query("SELECT encounter_questions FROM patients WHERE id = ?", patient);
    row.step();
    // One answer line: its "^" pieces stay, line breaks may not.
    std::string line = row.text(0);
    std::erase(line, '\r');
    std::erase(line, '\n');
    return Answer::list({line});
}

Answer serviceConnection(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    auto row = ctx.db().query("SELECT service_connection FROM patients WHERE id = ?", patient);
    row.step();
    const std::string text = row.text(0);
    if (text.empty()) {
        return Answer::list({});
    }
    std::vector<std::string> lines;
    for (std::string& line : splitPieces(text, '\n')) {
        // A line of the answer cannot hold a line break of its own.
        std::erase(line, '\r');
        lines.push_back(std::move(line));
    }
    return Answer::list(std::move(lines));
}

// "^SC~1^AO~^IR~0..." with the eight tags in order and each value "", "0" or "1".
bool validAnswers(std::string_view text) {
    const std::vector<std::string> groups = splitPieces(text);
    if (groups.size() != kQuestionTags.size() + 1 || !groups[0].empty()) {
        return false;
    }
    for (std::size_t i = 0; i < kQuestionTags.size(); ++i) {
        const std::string& group = groups[i + 1];
        const std::string prefix = std::string(kQuestionTags[i]) + "~";
        if (group.rfind(prefix, 0) != 0) {
            return false;
        }
        const std::string value = group.substr(prefix.size());
        if (value != "" && value != "0" && value != "1") {
            return false;
        }
    }
    return true;
}

Answer refused(const std::string& why) {
    return Answer::list({"0^" + field(why) + " The encounter was not filed."});
}

Answer fileEncounter(CallContext& ctx) {
    Transaction tx(ctx.db());
    Database& db = ctx.db();
    const std::int64_t patient = ctx.patientParam(0);
    requireRecordLockHeld(ctx, patient);

    const std::vector<std::string> values = splitPieces(ctx.literal(1), '|');
    if (values.size() != kEncounterValues) {
        return refused("The encounter data must hold five values separated by \"|\", not " +
                       std::to_string(values.size()) + ".");
    }
    const std::string& user = values[0];
    const std::string& encounterValue = values[1];
    const std::string& code = values[2];
    const std::string& diagnosis = values[3];
    const std::string& answers = values[4];
    if (user != std::to_string(ctx.userId())) {
        return refused("The user number " + quoted(user.substr(0, 20)) +
                       " is not the signed-on user's.");
    }
    if (code.empty() || code == "0") {
        return refused("No visit type was given.");
    }
    if (!validAnswers(answers)) {
        return refused("The visit-related answers cannot be read: they must give SC, AO, IR, "
                       "EC, MST, HNC, CV and SHAD in this order, each empty, 0 or 1.");
    }
    const std::string location = ctx.literal(2);
    const auto locationId = wholeNumber(location);
    if (!locationId || !db.query("SELECT 1 FROM locations WHERE id = ?", *locationId).step()) {
        return refused("The clinic " + quoted(location.substr(0, 20)) +
                       " is not a hospital location.");
    }
    const std::string visit = ctx.literal(3);
    if (!visitStringIssued(ctx, patient, visit)) {
        return refused("The visit " + quoted(visit.substr(0, 40)) +
                       " was not made by this server for the patient.");
    }
    const std::string category = ctx.literal(4);
    if (category != "A" && category != "T") {
        return refused("The service category must be \"A\" or \"T\", not " +
                       quoted(category.substr(0, 10)) + ".");
    }

    db.run("INSERT INTO encounters(patient_id, user_id, visit, location_id, service_category, "
           "details, indication, auto_diagnosis, visit_type_code, primary_diagnosis, answers, "
           "encounter_value, filed_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
           patient, ctx.userId(), visit, *locationId, category, ctx.literal(1), ctx.literal(5),
           ctx.literal(6), code, diagnosis, answers, encounterValue, ctx.clock().stamp());
    ctx.audit("encounter filed", patient,
              "visit " + quoted(visit) + "; location " + location + "; category " + category +
                  "; visit type " + quoted(code) + "; diagnosis " + quoted(diagnosis) +
                  "; answers " + quoted(answers));
    tx.commit();
    return Answer::list({"1"});
}

} // namespace

void registerEncounterProcedures(Registry& registry) {
    const std::string option(kAnticoagulationOption);
    // "QLWHARLO SCSEL" (patient, visit string, encounter clinic): one line of eight ";" groups
    // in the order SC AO IR EC MST HNC CV SHAD; "1" in a group's piece 1 means the question
    // applies. The patient's service-connection data decide, whatever the visit and clinic.
    registry.add("QLWHARLO SCSEL", Access::Context, questions, option);
    // "QLWHARLO SCDIS" (patient): the service-connection text, one line each.
    registry.add("QLWHARLO SCDIS", Access::Context, serviceConnection, option);
    // "TOLVX HARLOSET" files one encounter and answers "1". Literals: patient; user | value |
    // visit type code | primary ICD-9 | answers; hospital location; visit string; service
    // category; indication; automatic diagnosis code ^ text.
    // - Answers "0^reason", nothing stored: not five "|" values, another user's number, no
    //   visit type (or "0": nothing is to be filed), answers that are not the eight tags with
    //   "", "0" or "1", an unknown location, a visit string this server did not hand out for
    //   the patient, a category other than "A" or "T". Like every filing, refused unless the
    //   caller holds the record's lock; the encounter of a patient not yet in the file comes
    //   before the patient is entered and passes while nobody holds a lock on the patient.
    // - The audit trail gets the visit, location, category, visit type, diagnosis and answers.
    registry.add("TOLVX HARLOSET", Access::Context, fileEncounter, option);
}

} // namespace tolvane::server
