// Progress notes on the demo site: created, cosigned, placed, signed with the hashed signature
// code, deleted only while unsigned; cosigner lists; pending consults and their completion.
#include "protocol/cipher.h"
#include "store/demo_seed.h"
#include "store/store.h"
#include "support/fixture.h"
#include "support/in_process.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

// User numbers in the demo store: they sign a caller on, and they come back in columns such as
// author_id and completed_by.
constexpr int kNovak = 1;
constexpr int kBrandt = 2;
constexpr int kOkafor = 3;
constexpr const char* kInterimTitle = "2";
constexpr const char* kEastInterimTitle = "5"; // needs a cosigner

// Builds the list parameter that carries a note's text, with keys counted from 1: the second line
// goes under "TEXT",2,0. The server refuses entries that are out of order, so the numbering has to
// follow the vector.
ListParam noteLines(const Lines& lines) {
    ListParam list;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        list.entries.emplace_back("\"TEXT\"," + std::to_string(i + 1) + ",0", lines[i]);
    }
    return list;
}

// Pairs of field number and value for an update. In these tests 1202 is the author, 1208 the
// cosigner, 1205 the clinic and 1211 the visit's clinic.
ListParam fields(std::vector<std::pair<std::string, std::string>> entries) {
    return ListParam{std::move(entries)};
}

// Gives every test its own freshly seeded store and two signed-on users working on it, so note
// counts and audit counts start from zero and tests cannot disturb each other.
class Notes : public ::testing::Test {
protected:
    // The path comes from a lambda so that the store is created and seeded, and its handle gone,
    // before the two callers open it.
    Notes()
        : m_path([this] {
              const std::string path = m_dir.file("demo.db");
              auto db = createStore(path, HashCost::minimal());
              seedDemo(*db, DemoOptions{kFixtureToday, "/reports"});
              return path;
          }()),
          novak(m_path, kNovak), brandt(m_path, kBrandt) {
        // Alice has ANDERSEN's record open, as the client does from its load on.
        EXPECT_EQ(novak.lines("TOLV1 LOCK", {"101^1"}), Lines{"1"});
    }

    // Returns the raw answer: the new note's number, or "0^" and a reason. The first piece of the
    // visit string names the clinic, and the patient's record must be locked by the caller in the
    // cases where the tests do not expect a refusal for it.
    std::string create(InProcessCaller& who, const char* patient = "101",
                       const char* title = kInterimTitle, Lines lines = {"Line one", "Line two"},
                       const char* visit = "1;1;20260310.0900;A;A") {
        return who.call("DNX CREATE RECORD", {patient, title, "", "", "", noteLines(lines), visit})
            .data;
    }
    // An empty code is sent as empty text and not enciphered, because the server answers a missing
    // code differently from a wrong one. at(0) throws if there is no answer line at all.
    std::string sign(InProcessCaller& who, const std::string& note, const std::string& code) {
        return who.lines("DNX SIGN RECORD", {note, code.empty() ? "" : encipherCode(code, 3, 11)})
            .at(0);
    }
    std::string status(const std::string& note) {
        return text("SELECT status FROM notes WHERE id = " + note);
    }
    // Meant for queries that yield a row, as count(*) does even on an empty table; the result of
    // step is therefore not looked at.
    int count(const std::string& sql) {
        auto stmt = novak.db().prepare(sql);
        stmt.step();
        return static_cast<int>(stmt.integer(0));
    }
    // The marker keeps a missing row apart from a row whose text is empty.
    std::string text(const std::string& sql) {
        auto stmt = novak.db().prepare(sql);
        return stmt.step() ? stmt.text(0) : std::string("(no row)");
    }

    // The order of these members matters: they are initialised from top to bottom, so the
    // directory exists before the path is made and the path before the callers open it.
    // Destruction runs the other way, and the callers are gone before the directory.
    TempDir m_dir;
    std::string m_path;
    InProcessCaller novak;
    InProcessCaller brandt;
};

TEST_F(Notes, NoteIsCreatedCosignedPlacedSignedAndThenFrozen) {
    // The fixture locks patient 101 only, so this test takes the lock for 108 itself.
    novak.lines("TOLV1 LOCK", {"108^1"});
    const std::string note = create(novak, "108", kEastInterimTitle, {"First", "", "  Third\t "});
    // A refusal such as "0^Nobody holds the lock" converts to 0, so the test stops here and does
    // not carry the refusal text into the SQL below as a note number.
    ASSERT_GT(std::stoi(note), 0);
    // The text is stored as it was sent: the empty line keeps its place, and leading blanks and
    // the trailing tab and blank survive.
    EXPECT_EQ(text("SELECT group_concat(text, '|') FROM note_lines WHERE note_id = " + note),
              "First||  Third\t ");
    EXPECT_EQ(text("SELECT author_id || ' ' || location_id || ' ' || visit FROM notes WHERE id = " +
                   note),
              "1 1 1;1;20260310.0900;A;A");
    // Whether a cosigner is needed hangs on the title here: the same user gets 1 for title 5 and 0
    // for title 2.
    EXPECT_EQ(novak.lines("DNX REQUIRES COSIGNATURE", {kEastInterimTitle, "0", "1"}), Lines{"1"});
    EXPECT_EQ(novak.lines("DNX REQUIRES COSIGNATURE", {kInterimTitle, "0", "1"}), Lines{"0"});

    // The title needs a cosigner: no signature before one is named.
    EXPECT_EQ(sign(novak, note, "NOVAKSIGN1").substr(0, 2), "0^");
    // Naming the author again with the same number is accepted. A successful update answers with
    // the note's number. Cosigner and clinic go in two calls because the server refuses both in
    // one.
    EXPECT_EQ(novak.call("DNX UPDATE RECORD", {note, fields({{"1202", "1"}, {"1208", "3"}})}).data,
              note);
    EXPECT_EQ(novak.call("DNX UPDATE RECORD", {note, fields({{"1205", "4"}, {"1211", "4"}})}).data,
              note);
    // The second update leaves the cosigner from the first one in place.
    EXPECT_EQ(text("SELECT cosigner_id || ' ' || location_id || ' ' || visit_location_id FROM "
                   "notes WHERE id = " +
                   note),
              "3 4 4");

    // A wrong code leaves it unsigned; the right one, in any case, signs it.
    EXPECT_EQ(sign(novak, note, "BRANDTSIGN1"),
              "0^The signature code is not correct; the note stays unsigned.");
    EXPECT_EQ(status(note), "unsigned");
    EXPECT_EQ(sign(novak, note, "novaksign1"), "1");
    EXPECT_EQ(status(note), "signed");

    // Signed: nothing changes it any more, not even a write to the store itself.
    EXPECT_EQ(novak.call("DNX UPDATE RECORD", {note, fields({{"1205", "1"}, {"1211", "1"}})}).data,
              "0^The note is signed and can no longer be changed.");
    EXPECT_EQ(sign(novak, note, "NOVAKSIGN1").substr(0, 2), "0^");
    // The delete call answers the other way round from the rest: 0 means deleted, and 1 is
    // followed by the reason for a refusal.
    EXPECT_EQ(novak.lines("DNX DELETE RECORD", {note}),
              Lines{"1^The note is signed and can no longer be deleted."});
    EXPECT_EQ(status(note), "signed");
    // The store enforces the rule itself, for the note's row and for its lines, so even SQL that
    // goes around the procedures fails.
    EXPECT_THROW(novak.db().exec("UPDATE notes SET status = 'deleted' WHERE id = " + note),
                 StoreError);
    EXPECT_THROW(novak.db().exec("DELETE FROM note_lines WHERE note_id = " + note), StoreError);
    EXPECT_THROW(novak.db().exec("DELETE FROM notes WHERE id = " + note), StoreError);

    // One refusal is recorded although three signatures were refused: the wrong code leaves an
    // entry, but the attempts before a cosigner was named and after signing do not. The inner
    // query fixes the order before the actions are joined.
    EXPECT_EQ(text("SELECT group_concat(action, ', ') FROM (SELECT action FROM audit WHERE "
                   "action LIKE 'note%' ORDER BY id)"),
              "note created, note cosigner named, note clinic set, note signature refused, "
              "note signed");
}

TEST_F(Notes, CreationRefusalsCreateNothing) {
    // Each row breaks a single rule and keeps the other arguments valid, so the answer shows which
    // check refused it. The answers are beginnings, compared as prefixes.
    const struct {
        const char* why;
        const char* patient;
        const char* title;
        Lines lines;
        const char* visit;
        const char* answer;
    } cases[] = {
        {"unknown title", "101", "99", {"x"}, "1;v;A", "0^The note title \"99\" is not known"},
        {"no text", "101", "2", {}, "1;v;A", "0^The note has no text"},
        {"a line far too long", "101", "2", {std::string(251, 'x')}, "1;v;A", "0^Line 1 of"},
        {"unknown clinic", "101", "2", {"x"}, "77;v;A", "0^The note's clinic \"77\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(create(novak, c.patient, c.title, c.lines, c.visit).rfind(c.answer, 0), 0u)
            << c.why;
    }
    // Lines out of order.
    ListParam shuffled{{{"\"TEXT\",2,0", "b"}, {"\"TEXT\",1,0", "a"}}};
    EXPECT_EQ(novak.call("DNX CREATE RECORD", {"101", "2", "", "", "", shuffled, "1;v;A"})
                  .data.rfind("0^Line 1 of the note is out of order", 0),
              0u);
    // FISCHER's record is open at HOLT's workstation; BELL's at nobody's.
    EXPECT_EQ(create(novak, "106").rfind("0^", 0), 0u);
    EXPECT_NE(create(novak, "106").find("HOLT,SIMON"), std::string::npos);
    EXPECT_EQ(create(novak, "102").rfind("0^Nobody holds the lock", 0), 0u);
    // Refused creations leave neither a note nor a note entry in the audit, so the checks have to
    // come before the first write.
    EXPECT_EQ(count("SELECT count(*) FROM notes"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action LIKE 'note%'"), 0);
}

TEST_F(Notes, UpdateRefusalsLeaveTheNoteAsItWas) {
    const std::string note = create(novak);
    // The caller is part of the case, since the first one needs a user who is not the author. The
    // rest run as the author, so that check cannot hide the one they are after.
    const struct {
        const char* why;
        InProcessCaller* who;
        std::string number;
        ListParam list;
        const char* answer;
    } cases[] = {
        {"another user's note", &brandt, note, fields({{"1208", "3"}}),
         "0^Only the note's author may change an unsigned note."},
        {"no such note", &novak, "9999", fields({{"1208", "3"}}),
         "0^There is no note with the number 9999."},
        {"not a provider", &novak, note, fields({{"1202", "1"}, {"1208", "2"}}),
         "0^The cosigner is not a provider who may cosign notes."},
        {"a disabled provider", &novak, note, fields({{"1208", "12"}}),
         "0^The cosigner is not a provider who may cosign notes."},
        {"the author", &novak, note, fields({{"1208", "1"}}),
         "0^The author cannot cosign their own note."},
        {"another author", &novak, note, fields({{"1202", "3"}, {"1208", "7"}}),
         "0^The author of a note cannot be changed."},
        {"unknown location", &novak, note, fields({{"1205", "42"}, {"1211", "42"}}),
         "0^The note's clinic is not known."},
        {"an unknown field", &novak, note, fields({{".01", "5"}}),
         "0^The field .01 of a note cannot be changed here."},
        {"cosigner and clinic at once", &novak, note, fields({{"1208", "3"}, {"1205", "1"}}),
         "0^Name either the cosigner or the clinic of the note."},
        {"nothing", &novak, note, fields({}),
         "0^Name either the cosigner or the clinic of the note."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.who->call("DNX UPDATE RECORD", {c.number, c.list}).data, c.answer) << c.why;
    }
    // A cosigner that was never set is null, and joining null with || would make the whole text
    // null; coalesce turns it into "-". No WHERE is needed, as the store holds this one note.
    EXPECT_EQ(text("SELECT coalesce(cosigner_id, '-') || ' ' || location_id FROM notes"), "- 1");
    // The one entry is the creation; the refused updates add none.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action LIKE 'note%'"), 1);
}

TEST_F(Notes, OnlyTheAuthorDeletesAnUnsignedNote) {
    const std::string note = create(novak);
    EXPECT_EQ(brandt.lines("DNX DELETE RECORD", {note}),
              Lines{"1^Only the note's author may change an unsigned note."});
    EXPECT_EQ(novak.lines("DNX DELETE RECORD", {note}), Lines{"0"});
    EXPECT_EQ(status(note), "deleted");
    // Deleting keeps the row with status "deleted", but from then on the procedures treat its
    // number as unknown.
    EXPECT_EQ(novak.lines("DNX DELETE RECORD", {note}),
              Lines{"1^There is no note with the number " + note + "."});
    EXPECT_EQ(sign(novak, note, "NOVAKSIGN1").substr(0, 2), "0^");
    // Saved without a signature code: it stays unsigned.
    const std::string unsignedNote = create(novak);
    EXPECT_EQ(sign(novak, unsignedNote, ""),
              "0^No signature code was given; the note stays unsigned.");
    EXPECT_EQ(status(unsignedNote), "unsigned");
}

TEST_F(Notes, SignatureCheckAnswersOneOnlyForTheUsersOwnCode) {
    // Covers both users with their own and each other's code. Case does not matter, but a trailing
    // blank does: it is not trimmed away, and the code is refused.
    const struct {
        InProcessCaller* who;
        const char* code;
        const char* answer;
    } cases[] = {
        {&novak, "NOVAKSIGN1", "1"},   {&novak, "novaksign1", "1"},
        {&novak, "BRANDTSIGN1", "0"},  {&novak, "", "0"},
        {&brandt, "BRANDTSIGN1", "1"}, {&brandt, "NOVAKSIGN1", "0"},
        {&novak, "NOVAKSIGN1 ", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.who->lines("TOLV SIGCHECK", {c.code}), Lines{c.answer}) << c.code;
    }
    // Four of the calls above answer 0, yet three entries are expected: not every 0 is recorded as
    // a refused code.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'signature code refused'"), 3);
    // Every code tried above contains SIGN1 except the empty one and the lower-case one, so this
    // would find a code that had been written into the audit detail.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE detail LIKE '%SIGN1%'"), 0);
}

TEST_F(Notes, CosignersComeByNameFromTheStartText) {
    // The answer depends on who is signed on: Novak gets one line with number and name, Okafor
    // gets none.
    EXPECT_EQ(novak.lines("QLWTPP GETDCOS"), Lines{"3^OKAFOR,GRACE"});
    EXPECT_EQ(InProcessCaller(m_path, kOkafor).lines("QLWTPP GETDCOS"), Lines{});
    // Keeps the second piece of each line, the name; a full line looks like
    // 8^OKADA,KENJI^Cardiologist.
    const auto names = [&](const char* start, const char* direction = "1") {
        Lines out;
        for (const std::string& line : novak.lines("QLWTPP GETCOS", {start, direction, ""})) {
            out.push_back(piece(line, 2));
        }
        return out;
    };
    // The start text itself is included when it is a full name, and the list runs on to the end of
    // the names, not just those that share the beginning.
    EXPECT_EQ(names("OKAFOR,GRACE"),
              (Lines{"OKAFOR,GRACE", "OKONKWO,CHIDI", "OLSEN,MARK", "PRESCOTT,DIANA"}));
    // Providers only (no nurse), the disabled one left out, lower case read as capitals.
    EXPECT_EQ(names("oka"), (Lines{"OKADA,KENJI", "OKAFOR,GRACE", "OKONKWO,CHIDI", "OLSEN,MARK",
                                   "PRESCOTT,DIANA"}));
    // Direction -1 walks backwards from the start text, nearest name first, so OKADA,KENJI, which
    // sorts after "OKA", is not in it.
    EXPECT_EQ(names("OKA", "-1"), (Lines{"NOVAK,ALICE", "HOLT,SIMON", "ABERNATHY,RUTH"}));
    EXPECT_EQ(names("").front(), "ABERNATHY,RUTH");
    EXPECT_EQ(names("Z"), Lines{});
    EXPECT_EQ(novak.lines("QLWTPP GETCOS", {"OKAD", "1", ""}).at(0), "8^OKADA,KENJI^Cardiologist");
}

TEST_F(Notes, PendingConsultsAreCompletedWithTheUsersNote) {
    // Two consults wait under this service; an empty service name below lifts the filter and
    // brings a third one.
    const Lines pending = novak.lines("TOLVX CONSULT", {"105", "ANTICOAGULATION CONSULT"});
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(piece(pending[0], 1), "03/07/2026");
    EXPECT_EQ(piece(pending[0], 4), "Start warfarin for new atrial fibrillation");
    EXPECT_EQ(novak.lines("TOLVX CONSULT", {"105", ""}).size(), 3u);
    EXPECT_EQ(novak.lines("TOLVX CONSULT", {"101", "ANTICOAGULATION CONSULT"}), Lines{});

    // The second piece of a row is the consult's number, which the completion call takes.
    const std::string consult = piece(pending[1], 2);
    const std::string note = create(novak, "105", "1");
    const std::string otherPatient = create(novak, "101", "1");
    const std::string brandtsNote = create(brandt, "105", "1");
    // The order matters: the refusals come first, while the consult is still pending, then the one
    // call that completes it, then the same call again, which must now fail. The two notes that do
    // not fit differ in one point each: one has the wrong patient, the other the wrong author, and
    // both get the same answer.
    const struct {
        InProcessCaller* who;
        std::string consult, note, user;
        const char* answer;
    } cases[] = {
        {&novak, consult, note, "2", "0^A consult is completed in the signed-on user's name only."},
        {&novak, "999", note, "1", "0^There is no such consult."},
        {&novak, consult, "999", "1", "0^There is no such note."},
        {&novak, consult, otherPatient, "1",
         "0^The note is not the user's note for the consult's patient."},
        {&novak, consult, brandtsNote, "1",
         "0^The note is not the user's note for the consult's patient."},
        {&novak, consult, note, "1", "1"},
        {&novak, consult, note, "1", "0^The consult has already been completed."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.who->lines("TOLV CONCOMP", {c.consult, c.note, c.user}), Lines{c.answer})
            << c.consult << " " << c.note;
    }
    // Of the two pending consults one is left, so completing one does not touch its neighbour.
    EXPECT_EQ(novak.lines("TOLVX CONSULT", {"105", "ANTICOAGULATION CONSULT"}).size(), 1u);
    EXPECT_EQ(text("SELECT note_id || ' ' || completed_by FROM consults WHERE id = " + consult),
              note + " 1");
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'consult completed'"), 1);
}

} // namespace
