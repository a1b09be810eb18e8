// Pending anticoagulation consults and their completion with a progress note.
#include "procedures/fields.h"
#include "procedures/registry.h"

namespace tolvane::server {

namespace {

// "TOLVX CONSULT": patient, service (empty: every service). One pending consult a line:
// date requested ^ consult number ^ service ^ what is asked.
Answer pendingConsults(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    const std::string service = ctx.literal(1);
    // The service literal is bound twice: when it is empty the first test holds for each row and
    // the filter drops out, otherwise only rows of that service pass. The id as second sort key
    // keeps consults requested on the same day in a fixed order.
    auto c = ctx.db().query("SELECT id, service, summary, requested_on FROM consults "
                            "WHERE patient_id = ? AND status = 'pending' "
                            "AND (? = '' OR service = ?) ORDER BY requested_on, id",
                            patient, service, service);
    std::vector<std::string> lines;
    while (c.step()) {
        const auto requested = parseIsoDate(c.text(3));
        // A request date that cannot be parsed leaves its piece empty instead of dropping the
        // line, so the consult stays visible and can still be completed by its number.
        lines.push_back(
            joinPieces({requested ? answerDate(*requested) : std::string(),
                        std::to_string(c.integer(0)), field(c.text(1)), field(c.text(2))}));
    }
    return Answer::list(std::move(lines));
}

// "TOLV CONCOMP": consult, note, user. "1" when the consult is completed with the note.
Answer completeConsult(CallContext& ctx) {
    const auto consult = wholeNumber(ctx.literal(0));
    const auto note = wholeNumber(ctx.literal(1));
    const auto user = wholeNumber(ctx.literal(2));
    // An unreadable user number is an empty optional, which equals no user id, so it is refused
    // here as well.
    if (user != ctx.userId()) {
        return Answer::list({"0^A consult is completed in the signed-on user's name only."});
    }
    // The 0 only fills the placeholder when the number could not be read. The test below looks at
    // the optional before stepping, so "abc" is refused whatever row 0 may hold.
    auto c =
        ctx.db().query("SELECT patient_id, status FROM consults WHERE id = ?", consult.value_or(0));
    if (!consult || !c.step()) {
        return Answer::list({"0^There is no such consult."});
    }
    const std::int64_t patient = c.integer(0);
    // A repeated call for a finished consult ends here, before the UPDATE that would replace its
    // note, user and time.
    if (c.text(1) != "pending") {
        return Answer::list({"0^The consult has already been completed."});
    }
    auto n = ctx.db().query("SELECT patient_id, author_id, status FROM notes WHERE id = ?",
                            note.value_or(0));
    // A note marked deleted gets the same answer as one that does not exist.
    if (!note || !n.step() || n.text(2) == "deleted") {
        return Answer::list({"0^There is no such note."});
    }
    if (n.integer(0) != patient || n.integer(1) != ctx.userId()) {
        return Answer::list({"0^The note is not the user's note for the consult's patient."});
    }
    // The update and its audit entry share one transaction, so neither is committed without the
    // other. The lock is asked for by the consult's own patient, since the request names none.
    Transaction tx(ctx.db());
    requireRecordLockHeld(ctx, patient);
    ctx.db().run("UPDATE consults SET status = 'complete', note_id = ?, completed_by = ?, "
                 "completed_at = ? WHERE id = ?",
                 *note, ctx.userId(), ctx.clock().stamp(), *consult);
    ctx.audit("consult completed", patient,
              "consult " + std::to_string(*consult) + "; note " + std::to_string(*note));
    tx.commit();
    return Answer::list({"1"});
}

} // namespace

void registerConsultProcedures(Registry& registry) {
    const std::string option(kAnticoagulationOption);
    registry.add("TOLVX CONSULT", Access::Context, pendingConsults, option);
    registry.add("TOLV CONCOMP", Access::Context, completeConsult, option);
}

} // namespace tolvane::server
