// Progress notes: creation, cosigner and clinic, electronic signature, deletion while unsigned,
// and the people a note may go to for cosignature.
#include "procedures/fields.h"
#include "procedures/registry.h"
#include "protocol/cipher.h"
#include "protocol/secret.h"
#include "store/credentials.h"
#include "store/users.h"

#include <algorithm>
#include <cctype>

namespace tolvane::server {

namespace {

// Who may cosign a note or be named the provider of an order.
constexpr std::string_view kProviderKey = "PROVIDER";
// People "QLWTPP GETCOS" answers at a time; the picker asks again from a later name.
constexpr int kCosignerPageSize = 44;
// The client wraps note lines at 80 characters; anything far longer was not typed in its editor.
constexpr std::size_t kMaxNoteLineLength = 250;
constexpr std::size_t kMaxNoteLines = 5000;

// The fields of "DNX UPDATE RECORD": author, expected cosigner, location, visit location.
constexpr std::string_view kAuthorField = "1202";
constexpr std::string_view kCosignerField = "1208";
constexpr std::string_view kLocationField = "1205";
constexpr std::string_view kVisitLocationField = "1211";

struct StoredNote {
    std::int64_t id = 0;
    std::int64_t patientId = 0;
    std::int64_t authorId = 0;
    std::optional<std::int64_t> titleId;
    std::optional<std::int64_t> cosignerId;
    std::string status;
};

std::optional<StoredNote> findNote(Database& db, std::string_view number) {
    const auto id = wholeNumber(number);
    if (!id) {
        return std::nullopt;
    }
    auto n = db.query("SELECT patient_id, author_id, title_id, cosigner_id, status FROM notes "
                      "WHERE id = ?",
                      *id);
    if (!n.step()) {
        return std::nullopt;
    }
    StoredNote out;
    out.id = *id;
    out.patientId = n.integer(0);
    out.authorId = n.integer(1);
    if (!n.isNull(2)) {
        out.titleId = n.integer(2);
    }
    if (!n.isNull(3)) {
        out.cosignerId = n.integer(3);
    }
    out.status = n.text(4);
    return out;
}

// Why the signed-on user may not change the note; empty when they may.
std::string changeProblem(CallContext& ctx, const std::optional<StoredNote>& note,
                          std::string_view number) {
    if (!note || note->status == "deleted") {
        return "There is no note with the number " + field(number.substr(0, 20)) + ".";
    }
    if (note->status == "signed") {
        return "The note is signed and can no longer be changed.";
    }
    if (note->authorId != ctx.userId()) {
        return "Only the note's author may change an unsigned note.";
    }
    return {};
}

// The signed-on user's signature hash; empty when none was ever set.
std::string signatureHash(CallContext& ctx) {
    auto u =
        ctx.db().query("SELECT coalesce(signature_hash, '') FROM users WHERE id = ?", ctx.userId());
    return u.step() ? u.text(0) : std::string();
}

Answer refusedWith(std::string reason) {
    return Answer::value("0^" + reason);
}

bool titleRequiresCosignature(Database& db, std::optional<std::int64_t> titleId) {
    if (!titleId) {
        return false;
    }
    auto t = db.query("SELECT requires_cosignature FROM note_titles WHERE id = ?", *titleId);
    return t.step() && t.integer(0) != 0;
}

bool locationExists(Database& db, std::int64_t id) {
    return db.query("SELECT 1 FROM locations WHERE id = ?", id).step();
}

bool mayCosign(Database& db, std::int64_t userId) {
    auto u = db.query("SELECT disabled FROM users WHERE id = ?", userId);
    return u.step() && u.integer(0) == 0 && userHasKey(db, userId, kProviderKey);
}

std::string userName(Database& db, std::optional<std::int64_t> id) {
    if (!id) {
        return "none";
    }
    auto u = db.query("SELECT name FROM users WHERE id = ?", *id);
    return u.step() ? quoted(u.text(0)) : std::to_string(*id);
}

// The note's text: list entries "TEXT",n,0 for n = 1, 2, ... in order. Empty on success.
std::string readNoteLines(const std::vector<std::pair<std::string, std::string>>& entries,
                          std::vector<std::string>& lines) {
    if (entries.empty()) {
        return "The note has no text; nothing was created.";
    }
    if (entries.size() > kMaxNoteLines) {
        return "The note has more than " + std::to_string(kMaxNoteLines) +
               " lines; nothing was created.";
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string expected = "\"TEXT\"," + std::to_string(i + 1) + ",0";
        if (entries[i].first != expected) {
            return "Line " + std::to_string(i + 1) +
                   " of the note is out of order; nothing was "
                   "created.";
        }
        if (entries[i].second.size() > kMaxNoteLineLength) {
            return "Line " + std::to_string(i + 1) + " of the note is longer than " +
                   std::to_string(kMaxNoteLineLength) + " characters; nothing was created.";
        }
        lines.push_back(entries[i].second);
    }
    return {};
}

// "DNX CREATE RECORD": patient, title, three unused values, the lines, and the visit as
// location ";" visit string ";" service category. Answers the new note's number.
Answer createRecord(CallContext& ctx) {
    const std::int64_t patient = ctx.patientParam(0);
    const auto title = wholeNumber(ctx.literal(1));
    if (!title || !ctx.db().query("SELECT 1 FROM note_titles WHERE id = ?", *title).step()) {
        return refusedWith("The note title \"" + field(ctx.literal(1).substr(0, 20)) +
                           "\" is not known; nothing was created.");
    }
    std::vector<std::string> lines;
    if (const std::string problem = readNoteLines(ctx.list(5), lines); !problem.empty()) {
        return refusedWith(problem);
    }
    const std::string visit = ctx.literal(6);
    const std::string locationPiece = visit.substr(0, visit.find(';'));
    std::optional<std::int64_t> location;
    if (!locationPiece.empty()) {
        location = wholeNumber(locationPiece);
        if (!location || !locationExists(ctx.db(), *location)) {
            return refusedWith("The note's clinic \"" + field(locationPiece.substr(0, 20)) +
                               "\" is not known; nothing was created.");
        }
    }
    Transaction tx(ctx.db());
    // The note is written while the record is open; once created it is its author's alone, so
    // its cosigner, clinic, signature and deletion follow the author rule, also after the record
    // was unlocked at close.
    requireRecordLockHeld(ctx, patient);
    ctx.db().run("INSERT INTO notes(patient_id, title_id, author_id, visit, location_id, "
                 "visit_location_id, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 patient, *title, ctx.userId(), visit, location, location, ctx.clock().stamp());
    const std::int64_t id = ctx.db().lastInsertId();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ctx.db().run("INSERT INTO note_lines(note_id, seq, text) VALUES (?, ?, ?)", id,
                     static_cast<std::int64_t>(i + 1), lines[i]);
    }
    ctx.audit("note created", patient,
              "note " + std::to_string(id) + "; title " + std::to_string(*title) + "; " +
                  std::to_string(lines.size()) + " lines; visit " + quoted(visit));
    tx.commit();
    return Answer::value(std::to_string(id));
}

// "DNX REQUIRES COSIGNATURE": title, "0", user. The title decides.
Answer requiresCosignature(CallContext& ctx) {
    return Answer::list(
        {titleRequiresCosignature(ctx.db(), wholeNumber(ctx.literal(0))) ? "1" : "0"});
}

Answer updateCosigner(CallContext& ctx, const StoredNote& note) {
    const std::string author = ctx.listValue(1, kAuthorField);
    if (!author.empty() && wholeNumber(author) != note.authorId) {
        return refusedWith("The author of a note cannot be changed.");
    }
    const auto cosigner = wholeNumber(ctx.listValue(1, kCosignerField));
    if (!cosigner || !mayCosign(ctx.db(), *cosigner)) {
        return refusedWith("The cosigner is not a provider who may cosign notes.");
    }
    if (*cosigner == note.authorId) {
        return refusedWith("The author cannot cosign their own note.");
    }
    Transaction tx(ctx.db());
    ctx.db().run("UPDATE notes SET cosigner_id = ? WHERE id = ?", *cosigner, note.id);
    ctx.audit("note cosigner named", note.patientId,
              "note " + std::to_string(note.id) + "; cosigner " +
                  userName(ctx.db(), note.cosignerId) + " -> " + userName(ctx.db(), *cosigner));
    tx.commit();
    return Answer::value(std::to_string(note.id));
}

Answer updateLocation(CallContext& ctx, const StoredNote& note) {
    const auto location = wholeNumber(ctx.listValue(1, kLocationField));
    const std::string visitText = ctx.listValue(1, kVisitLocationField);
    const auto visitLocation = visitText.empty() ? location : wholeNumber(visitText);
    if (!location || !visitLocation || !locationExists(ctx.db(), *location) ||
        !locationExists(ctx.db(), *visitLocation)) {
        return refusedWith("The note's clinic is not known.");
    }
    Transaction tx(ctx.db());
    ctx.db().run("UPDATE notes SET location_id = ?, visit_location_id = ? WHERE id = ?", *location,
                 *visitLocation, note.id);
    ctx.audit("note clinic set", note.patientId,
              "note " + std::to_string(note.id) + "; location " + std::to_string(*location) +
                  "; visit location " + std::to_string(*visitLocation));
    tx.commit();
    return Answer::value(std::to_string(note.id));
}

// "DNX UPDATE RECORD": note, then a list of fields: the cosigner (1202 author, 1208 cosigner)
// or the clinic (1205, 1211). Answers the note number, or 0 and the reason.
Answer updateRecord(CallContext& ctx) {
    const auto note = findNote(ctx.db(), ctx.literal(0));
    if (const std::string problem = changeProblem(ctx, note, ctx.literal(0)); !problem.empty()) {
        return refusedWith(problem);
    }
    bool cosigner = false;
    bool location = false;
    for (const auto& [name, value] : ctx.list(1)) {
        if (name == kAuthorField || name == kCosignerField) {
            cosigner = true;
        } else if (name == kLocationField || name == kVisitLocationField) {
            location = true;
        } else {
            return refusedWith("The field " + field(name.substr(0, 20)) +
                               " of a note cannot be changed here.");
        }
    }
    if (cosigner == location) {
        return refusedWith("Name either the cosigner or the clinic of the note.");
    }
    return cosigner ? updateCosigner(ctx, *note) : updateLocation(ctx, *note);
}

// "DNX SIGN RECORD": note, the signature code enciphered. The code is checked against the
// author's hash and goes nowhere else: not into the store, the audit trail or the log.
Answer signRecord(CallContext& ctx) {
    const auto note = findNote(ctx.db(), ctx.literal(0));
    if (const std::string problem = changeProblem(ctx, note, ctx.literal(0)); !problem.empty()) {
        return refusedWith(problem);
    }
    if (ctx.literal(1).empty()) {
        return refusedWith("No signature code was given; the note stays unsigned.");
    }
    if (titleRequiresCosignature(ctx.db(), note->titleId) && !note->cosignerId) {
        return refusedWith("The note needs a cosigner before it is signed; it stays unsigned.");
    }
    std::optional<std::string> deciphered = decipherCode(ctx.literal(1));
    const SecretText code(deciphered ? std::move(*deciphered) : std::string());
    if (deciphered) {
        wipe(*deciphered);
    }
    const bool valid = deciphered && verifySecret(signatureHash(ctx), code.view());
    Transaction tx(ctx.db());
    if (!valid) {
        ctx.audit("note signature refused", note->patientId, "note " + std::to_string(note->id));
        tx.commit();
        return refusedWith("The signature code is not correct; the note stays unsigned.");
    }
    ctx.db().run("UPDATE notes SET status = 'signed', signed_at = ?, signed_by = ? WHERE id = ?",
                 ctx.clock().stamp(), ctx.userId(), note->id);
    ctx.audit("note signed", note->patientId, "note " + std::to_string(note->id));
    tx.commit();
    return Answer::list({"1"});
}

// "DNX DELETE RECORD": "0" when the note is deleted; "1" and the reason when it may not be.
Answer deleteRecord(CallContext& ctx) {
    const auto note = findNote(ctx.db(), ctx.literal(0));
    if (note && note->status == "signed") {
        return Answer::list({"1^The note is signed and can no longer be deleted."});
    }
    if (const std::string problem = changeProblem(ctx, note, ctx.literal(0)); !problem.empty()) {
        return Answer::list({"1^" + problem});
    }
    Transaction tx(ctx.db());
    ctx.db().run("UPDATE notes SET status = 'deleted', deleted_at = ? WHERE id = ?",
                 ctx.clock().stamp(), note->id);
    ctx.audit("note deleted", note->patientId, "note " + std::to_string(note->id));
    tx.commit();
    return Answer::list({"0"});
}

// "TOLV SIGCHECK": "1" when the code is the signed-on user's signature code.
Answer signatureCheck(CallContext& ctx) {
    const std::string& code = ctx.literal(0);
    const bool typed = !code.empty();
    const bool valid = typed && verifySecret(signatureHash(ctx), code);
    if (!valid && typed) {
        ctx.audit("signature code refused", ctx.session().patientId);
    }
    return Answer::list({valid ? "1" : "0"});
}

// "QLWTPP GETDCOS": the user's default cosigner, number ^ name; empty when there is none.
Answer defaultCosigner(CallContext& ctx) {
    auto d = ctx.db().query("SELECT c.id, c.name FROM users u JOIN users c "
                            "ON c.id = u.default_cosigner_id WHERE u.id = ? AND c.disabled = 0",
                            ctx.userId());
    if (!d.step()) {
        return Answer::list({});
    }
    return Answer::list({joinPieces({std::to_string(d.integer(0)), field(d.text(1))})});
}

// "QLWTPP GETCOS": providers by name from the start text on ("1") or before it ("-1"), a page
// at a time: number ^ name ^ title.
Answer cosigners(CallContext& ctx) {
    std::string start = ctx.literal(0);
    std::transform(start.begin(), start.end(), start.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const bool backwards = ctx.literal(1) == "-1";
    auto p =
        ctx.db().query(std::string("SELECT u.id, u.name, u.title FROM users u JOIN user_keys k "
                                   "ON k.user_id = u.id AND k.key = ? WHERE u.disabled = 0 AND ") +
                           (backwards ? "upper(u.name) < ? ORDER BY upper(u.name) DESC, u.id DESC"
                                      : "upper(u.name) >= ? ORDER BY upper(u.name), u.id") +
                           " LIMIT ?",
                       kProviderKey, start, kCosignerPageSize);
    std::vector<std::string> lines;
    while (p.step()) {
        lines.push_back(
            joinPieces({std::to_string(p.integer(0)), field(p.text(1)), field(p.text(2))}));
    }
    return Answer::list(std::move(lines));
}

} // namespace

void registerNoteProcedures(Registry& registry) {
    const std::string option(kAnticoagulationOption);
    registry.add("DNX CREATE RECORD", Access::Context, createRecord, option);
    registry.add("DNX REQUIRES COSIGNATURE", Access::Context, requiresCosignature, option);
    registry.add("DNX UPDATE RECORD", Access::Context, updateRecord, option);
    registry.add("DNX SIGN RECORD", Access::Context, signRecord, option);
    registry.add("DNX DELETE RECORD", Access::Context, deleteRecord, option);
    registry.add("TOLV SIGCHECK", Access::Context, signatureCheck, option);
    registry.add("QLWTPP GETDCOS", Access::Context, defaultCosigner, option);
    registry.add("QLWTPP GETCOS", Access::Context, cosigners, option);
}

} // namespace tolvane::server
