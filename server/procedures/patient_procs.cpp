// The patient and user of the session, the record lock and security keys.
#include "procedures/fields.h"
#include "procedures/registry.h"
#include "store/users.h"

namespace tolvane::server {

namespace {

// Tells the client which patient and user it is working with, whether that patient is enrolled,
// and who holds the patient's record. Looking up a patient also stores the number in the session,
// where the signature check of the note procedures reads it for its audit entry. The lock is one
// row per patient in record_locks: note creation and lab orders require it, and the record answer
// reports it when another user holds it. Taking or releasing it commits together with its audit
// entry.
constexpr std::string_view kDefaultIdleTimeout = "900";

// The clinic following a patient: the patient's own, else the first clinic with parameters.
std::optional<std::pair<std::int64_t, std::string>> patientClinic(Database& db,
                                                                  std::int64_t patientId) {
    // The inner join yields no row for a patient without a clinic, so such a patient falls through
    // to the fallback below. The patient's own clinic counts even when it has no parameters.
    auto own = db.query("SELECT c.id, c.name FROM patients p JOIN clinics c ON c.id = p.clinic_id "
                        "WHERE p.id = ?",
                        patientId);
    if (own.step()) {
        return std::make_pair(own.integer(0), own.text(1));
    }
    // Ordering by id keeps the fallback stable: the lowest-numbered clinic with parameters is
    // chosen on each call.
    auto first = db.query("SELECT id, name FROM clinics WHERE has_parameters = 1 ORDER BY id");
    if (first.step()) {
        return std::make_pair(first.integer(0), first.text(1));
    }
    return std::nullopt;
}

// Age in completed years, or -1 when the birth date is missing or unreadable. The caller turns a
// negative age into an empty piece, which also covers a birth date in the future.
int ageOn(const std::string& birth, Date today) {
    const auto born = parseIsoDate(birth);
    if (!born) {
        return -1;
    }
    const std::chrono::year_month_day b{*born};
    const std::chrono::year_month_day t{today};
    int age = static_cast<int>(t.year()) - static_cast<int>(b.year());
    // The year difference is one too high until the birthday is reached: born 1950-06-15, on
    // 2024-06-14 it gives 74 and is lowered to 73; on 2024-06-15 it stays 74.
    if (t.month() < b.month() || (t.month() == b.month() && t.day() < b.day())) {
        --age;
    }
    return age;
}

// "TOLV PATIENT": the user's current patient (selected in the clinical record program), or
// the one named; "0" when there is none.
Answer patient(CallContext& ctx) {
    const std::string named = ctx.literal(0);
    std::optional<std::int64_t> id;
    if (named.empty()) {
        auto current =
            ctx.db().query("SELECT current_patient_id FROM users WHERE id = ?", ctx.userId());
        if (current.step() && !current.isNull(0)) {
            id = current.integer(0);
        }
    } else {
        // Text that is not a whole number leaves the id empty and is answered "0", like a user
        // with no current patient.
        id = wholeNumber(named);
    }
    if (!id) {
        return Answer::list({"0"});
    }
    auto p = ctx.db().query("SELECT name, sex, coalesce(birth_date, ''), ssn, idle_timeout "
                            "FROM patients WHERE id = ?",
                            *id);
    if (!p.step()) {
        return Answer::list({"0"});
    }
    // The columns are copied out here because the statement is reset before the answer is built.
    const std::string name = p.text(0);
    const std::string sex = p.text(1);
    const std::string birth = p.text(2);
    const std::string ssn = p.text(3);
    // Null means the patient has no timeout of their own and the site setting applies; a stored 0
    // is passed on as the patient's own value.
    const bool ownIdle = !p.isNull(4);
    const std::int64_t patientIdle = ownIdle ? p.integer(4) : 0;
    // Ends the read before the visit string is written (see visitStringFor).
    p.reset();
    // Set once the patient is known to exist, so a "0" answer leaves the session's earlier patient
    // in place.
    ctx.session().patientId = *id;
    const auto clinic = patientClinic(ctx.db(), *id);
    const std::string idle = ownIdle ? std::to_string(patientIdle)
                                     : siteSetting(ctx.db(), "idle_timeout", kDefaultIdleTimeout);
    const int age = ageOn(birth, ctx.today());
    const auto born = parseIsoDate(birth);
    return Answer::list({joinPieces({
        std::to_string(*id),
        field(name),
        sex,
        born ? answerDate(*born) : "",
        age >= 0 ? std::to_string(age) : "",
        field(ssn),
        answerShortDate(ctx.today()),
        clinic ? clinicKey(clinic->first, clinic->second) : "",
        idle,
        clinic ? visitStringFor(ctx, *id, clinic->first) : "",
    })});
}

Answer provider(CallContext& ctx) {
    const auto user = findUser(ctx.db(), ctx.userId());
    if (!user) {
        throw ProcedureFailure("The signed-on user is no longer in the file.");
    }
    return Answer::list(
        {joinPieces({std::to_string(user->id), field(user->fullName), field(user->name)})});
}

// 1: not in the anticoagulation file; 99: no clinic is set up to take a new patient;
// 0: in the file.
Answer patientCheck(CallContext& ctx) {
    // Enrollment is tested before the clinics, so a patient already in the file gets "0" even when
    // no clinic has parameters.
    const std::int64_t id = ctx.patientParam(0);
    if (ctx.db().query("SELECT 1 FROM ac_records WHERE patient_id = ?", id).step()) {
        return Answer::list({"0"});
    }
    if (!ctx.db().query("SELECT 1 FROM clinics WHERE has_parameters = 1").step()) {
        return Answer::list({"99"});
    }
    return Answer::list({"1"});
}

// The lock is always taken in the signed-on user's name, whatever user number the
// parameter carries, and never taken over from another user: "1" when the caller holds it,
// "0^" and the holder's name when someone else does.
Answer lock(CallContext& ctx) {
    const std::string param = ctx.literal(0);
    // Reads the part before the first "^": "123^45" gives patient 123. Without a "^", find returns
    // npos and substr keeps the whole text.
    const auto id = wholeNumber(param.substr(0, param.find('^')));
    if (!id) {
        throw ProcedureFailure("TOLV1 LOCK needs a patient number.");
    }
    if (!ctx.db().query("SELECT 1 FROM patients WHERE id = ?", *id).step()) {
        throw ProcedureFailure("There is no patient with the number " + std::to_string(*id) + ".");
    }
    Transaction tx(ctx.db());
    // The left join keeps a lock whose user row is gone: it still counts as held, and the name
    // comes back empty.
    auto holder = ctx.db().query("SELECT l.user_id, coalesce(u.name, '') FROM record_locks l "
                                 "LEFT JOIN users u ON u.id = l.user_id WHERE l.patient_id = ?",
                                 *id);
    // Returns before anything is written, so a refused attempt changes no lock and leaves no audit
    // entry here.
    if (holder.step() && holder.integer(0) != ctx.userId()) {
        return Answer::list({"0^" + field(holder.text(1))});
    }
    // Reached when the record is free or already the caller's. Locking again therefore succeeds
    // and renews locked_at instead of failing on the existing row.
    ctx.db().run("INSERT INTO record_locks(patient_id, user_id, locked_at) VALUES (?, ?, ?) "
                 "ON CONFLICT(patient_id) DO UPDATE SET user_id = excluded.user_id, "
                 "locked_at = excluded.locked_at",
                 *id, ctx.userId(), ctx.clock().stamp());
    ctx.audit("lock", *id);
    tx.commit();
    return Answer::list({"1"});
}

// Answers "1" when a lock was removed and "0" when the patient had none; the "0" case is not
// audited.
Answer unlock(CallContext& ctx) {
    const std::int64_t id = ctx.patientParam(0);
    Transaction tx(ctx.db());
    auto holder = ctx.db().query("SELECT user_id FROM record_locks WHERE patient_id = ?", id);
    if (!holder.step()) {
        return Answer::list({"0"});
    }
    // The holder is read before the delete, since the audit entry names them when the lock was not
    // the caller's own.
    const std::int64_t heldBy = holder.integer(0);
    ctx.db().run("DELETE FROM record_locks WHERE patient_id = ?", id);
    ctx.audit("unlock", id, heldBy == ctx.userId() ? "" : "held by user " + std::to_string(heldBy));
    tx.commit();
    return Answer::list({"1"});
}

Answer hasKey(CallContext& ctx) {
    return Answer::list({userHasKey(ctx.db(), ctx.userId(), ctx.literal(0)) ? "1" : "0"});
}

} // namespace

void registerPatientProcedures(Registry& registry) {
    const std::string option(kAnticoagulationOption);
    registry.add("TOLV PATIENT", Access::Context, patient, option);
    registry.add("TOLV PROVIDER", Access::Context, provider, option);
    registry.add("TOLV1 PTCHECK", Access::Context, patientCheck, option);
    registry.add("TOLV1 LOCK", Access::Context, lock, option);
    registry.add("TOLV1 UNLOCK", Access::Context, unlock, option);
    registry.add("QLWU HASKEY", Access::Context, hasKey, option);
}

} // namespace tolvane::server
