// What a completed, temporarily saved or Save/Exit visit files: the record, a patient new to the
// file, the flowsheet entry with its comments, complication and letter, and the team list; each
// comes back in the next load as filed, and each refusal leaves the store as it was.
#include "procedures/fields.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

std::vector<std::string> pieces(const std::string& line) {
    return splitPieces(line);
}

// The list parameter of "TOLV1 ADDTOP" as the client fills it.
struct RecordFiling {
    std::string patient = "10";
    // Indices here are one lower than the piece numbers used with piece(): line[3] is piece 4, the
    // next draw. The server expects exactly 20 pieces. line[0] must repeat `patient`, and line[15]
    // must be the signed-on user's number, here 1 for Anna. line[9] is the level of complexity,
    // where "2" means discharged and then requires line[3] to be empty.
    Lines line = {"10",
                  "2.5-3.5",
                  "Mechanical heart valve=V43.3",
                  "03/24/2026@8:30 AM",
                  "01/05/2025",
                  "",
                  "365",
                  "Y",
                  "01/04/2025",
                  "1",
                  "1",
                  "0",
                  "TEMPSAVE",
                  "2",
                  "",
                  "1",
                  "",
                  "",
                  "0",
                  "1"};
    // In the memo fields an empty string leaves the record's text as it is, while a single blank
    // empties it. A caret separates the lines of a memo.
    std::string instructions;
    std::string risks;
    std::string persons;
    std::string reminder;
    std::string bridging = "0";
    std::string bridgingComments;

    // Builds one list parameter with the fixed names "0" to "7". The record line is a single
    // field, so a caret inside one of its texts adds a piece and shifts what follows.
    std::vector<WireParam> params() const {
        return {ListParam{{{"0", patient},
                           {"1", joinPieces(line)},
                           {"2", instructions},
                           {"3", risks},
                           {"4", persons},
                           {"5", reminder},
                           {"6", bridging},
                           {"7", bridgingComments}}}};
    }
};

// The list parameter of "TOLV1 COMPTEST" as the client fills it.
struct VisitFiling {
    std::string patient = "10";
    // line[0] is the visit date, line[2] the INR and line[6] the seven daily doses, parted by bars
    // so that they stay one piece. line[1] is left empty, and the entry's number stands in that
    // place when the history comes back. line[9] is the user's number, which comes back as the
    // name.
    Lines line = {"03/10/2026",
                  "",
                  "2.4",
                  "NerithMC",
                  "5",
                  "32.5",
                  "5|5|5|5|5|5|2.5",
                  "In clinic, told in person",
                  "",
                  "1",
                  "Atrial fibrillation",
                  "2.0-3.0",
                  "1"};
    std::string mode = "SAVE";
    // The second piece is the clinic, 1 being "Alpha Clinic". The first comes back as piece 21 of
    // the record header, and the fourth can carry an HCT as value, date and place parted by bars.
    std::string lab = "24^1^^";
    std::string complication;
    Lines comments = {"Dose lowered on Saturday", "Next draw: 03/24/2026 -TEST,ANNA"};
    std::optional<std::string> letter;
    std::optional<std::string> count; // when it should not match the lines

    std::vector<WireParam> params() const {
        // The field names depend on the number of comments. With the two default lines, the
        // comments are "6" and "7", the letter flag is "8" and the letter text "9"; without
        // comments, the flag would be "6" and the text "7".
        ListParam list{{{"0", patient},
                        {"1", joinPieces(line)},
                        {"2", mode},
                        {"3", lab},
                        {"4", complication},
                        {"5", count.value_or(std::to_string(comments.size()))}}};
        std::size_t n = 6;
        for (const std::string& comment : comments) {
            list.entries.emplace_back(std::to_string(n++), comment);
        }
        // The flag tells whether a letter is filed; the text field is sent either way, empty when
        // there is none.
        list.entries.emplace_back(std::to_string(n++), letter ? "1" : "0");
        list.entries.emplace_back(std::to_string(n), letter.value_or(""));
        return {list};
    }
};

// The test framework builds this object anew for each test, so each starts from a fresh store and
// sees nothing another test filed. Anna and Ben have separate sessions and connections on the same
// store file, which lets a test show what one user's lock means for the other.
class VisitFilingTest : public FixtureStoreTest {
protected:
    // Anna has patient 10 open, as after her load; Ben holds 12's lock.
    VisitFilingTest() { EXPECT_EQ(anna.lines("TOLV1 LOCK", {"10^1"}), Lines{"1"}); }

    // The entry lines of the patient's history, each with its comment and complication lines.
    Lines history(const std::string& patient = "10") {
        return anna.lines("TOLV1 FLOWTT", {patient});
    }
    std::string header(const std::string& patient = "10") {
        return anna.lines("TOLV1 ACDATA", {patient}).at(3);
    }
    // Everything a refused filing must leave as it was.
    std::string storeState() {
        // Entries, lines and audit rows go in by count, and each record by goal, status and next
        // draw. Since the audit rows count as well, a refusal that wrote one would also show up as
        // a change. The coalesce() is needed because joining with NULL gives NULL, which
        // group_concat() leaves out: a record without a next draw would vanish from the text.
        return text("SELECT (SELECT count(*) FROM flowsheet_entries) || '/' || "
                    "(SELECT count(*) FROM flowsheet_lines) || '/' || "
                    "(SELECT count(*) FROM audit) || '/' || "
                    "(SELECT group_concat(goal || status || coalesce(next_appointment, ''), ',') "
                    "FROM ac_records) || '/' || (SELECT count(*) FROM record_lines)");
    }
    // Needed only for endSession(); the callers hold settings of their own.
    ServerSettings settings;
};

TEST_F(VisitFilingTest, CompletedVisitIsTheNextHistoryEntryExactlyAndReplacesTheTemporaryOne) {
    VisitFiling visit;
    visit.complication = "110|03/08/2026^MB:Death^Minor Bleed^C:found at home^";
    visit.letter = "Please HOLD your dose tonight.\r\nThen continue.";
    ASSERT_EQ(anna.lines("TOLV1 COMPTEST", visit.params()), Lines{"1"});

    // Entry 5 was saved unfinished: the completed visit takes its place and number.
    const Lines h = history();
    // The prefix "2,1|" says that two comment lines and one complication line follow. The client
    // left the second piece empty and sent user number 1; the history shows entry number 5 and the
    // name TEST,ANNA there.
    const std::string filed = "2,1|03/10/2026^5^2.4^NerithMC^5^32.5^5|5|5|5|5|5|2.5^"
                              "In clinic, told in person^^TEST,ANNA^Atrial fibrillation^"
                              "2.0-3.0^1";
    // With fewer than four lines, h.end() - 4 would point before the start, so the test has to
    // stop here.
    ASSERT_GE(h.size(), 4u);
    // The newest entry comes last in the history: one entry line, two comments and one
    // complication make the final four lines.
    EXPECT_EQ(Lines(h.end() - 4, h.end()),
              (Lines{filed, "Dose lowered on Saturday", "Next draw: 03/24/2026 -TEST,ANNA",
                     visit.complication}));
    // Still five, because the visit took over entry 5 instead of adding a row.
    EXPECT_EQ(count("SELECT count(*) FROM flowsheet_entries WHERE patient_id = 10"), 5);
    EXPECT_EQ(text("SELECT status FROM flowsheet_entries WHERE id = 5"), "complete");
    // Piece 13 holds "TEMPSAVE" while an unfinished visit waits; completing the visit clears it.
    EXPECT_EQ(piece(header(), 13), "");
    EXPECT_EQ(piece(header(), 21), "24");
    EXPECT_EQ(text("SELECT text FROM letters WHERE entry_id = 5"), *visit.letter);
    EXPECT_EQ(text("SELECT detail FROM audit WHERE action = 'visit filed'"),
              "entry 5 (replacing the entry saved unfinished): date \"03/10/2026\"; INR \"2.4\"; "
              "visit code 1; comments [\"Dose lowered on Saturday\", \"Next draw: 03/24/2026 "
              "-TEST,ANNA\"]; complication \"110|03/08/2026^MB:Death^Minor Bleed^C:found at "
              "home^\"; letter filed");

    // The orders and the note still follow under the lock; it goes when the session ends.
    EXPECT_EQ(count("SELECT count(*) FROM record_locks WHERE patient_id = 10"), 1);
    // In process there is no connection whose closing could end the session, so its end is called
    // directly.
    endSession(anna.session(), anna.db(), settings);
    EXPECT_EQ(count("SELECT count(*) FROM record_locks WHERE patient_id = 10"), 0);

    // A second visit adds an entry of its own.
    EXPECT_EQ(anna.lines("TOLV1 LOCK", {"10^1"}), Lines{"1"});
    // Nothing unfinished is left to take over now, so this visit becomes the sixth entry.
    ASSERT_EQ(anna.lines("TOLV1 COMPTEST", VisitFiling().params()), Lines{"1"});
    EXPECT_EQ(count("SELECT count(*) FROM flowsheet_entries WHERE patient_id = 10"), 6);
}

TEST_F(VisitFilingTest, TemporarySaveMarksTheRecordAndIsReplacedByEachLaterSave) {
    // The fixture's own unfinished entry goes first, along with its lines and the record's mark,
    // so that the save below has nothing to replace. Four entries remain.
    anna.db().exec("UPDATE ac_records SET status = '' WHERE patient_id = 10;"
                   "DELETE FROM flowsheet_lines WHERE entry_id = 5;"
                   "DELETE FROM flowsheet_entries WHERE id = 5");
    VisitFiling temporary;
    temporary.mode = "TEMPSAVE";
    // An unfinished visit may lack its INR. The outside laboratory and its two numbers share one
    // piece, joined by bars.
    temporary.line[2] = "";
    temporary.line[3] = "Valley Lab|555-7|555-8";
    temporary.comments = {"Waiting for the outside INR", "ENTRY IN PROGRESS - test,anna"};
    // The fourth piece brings the outside HCT: 38, drawn on 03/09/2026 at Valley Lab. It is stored
    // as a laboratory result, with midnight as its time.
    temporary.lab = "^1^^38|03/09/2026|Valley Lab";
    ASSERT_EQ(anna.lines("TOLV1 COMPTEST", temporary.params()), Lines{"1"});
    EXPECT_EQ(piece(header(), 13), "TEMPSAVE");
    Lines h = history();
    // The entry line stands third from the end, since two comments and no complication follow it,
    // hence "2,0|". The new entry is number 6: the number of the deleted entry 5 is not used
    // again.
    EXPECT_EQ(h.at(h.size() - 3), "2,0|03/10/2026^6^^Valley Lab|555-7|555-8^5^32.5^"
                                  "5|5|5|5|5|5|2.5^In clinic, told in person^^TEST,ANNA^"
                                  "Atrial fibrillation^2.0-3.0^1");
    // The newest result comes first, and text() reads the first row only.
    EXPECT_EQ(text("SELECT value || ' ' || collected || ' ' || location FROM lab_results "
                   "WHERE test = 'HCT' ORDER BY id DESC"),
              "38 2026-03-09T00:00 Valley Lab");

    // Saved again unfinished, then completed: still one entry, the HCT once.
    ASSERT_EQ(anna.lines("TOLV1 COMPTEST", temporary.params()), Lines{"1"});
    // The copy keeps the lab line, so by the end the same HCT has been sent three times.
    VisitFiling completed = temporary;
    completed.mode = "SAVE";
    completed.line[2] = "2.9";
    completed.comments = {"Outside INR in goal", "Next draw: 03/24/2026 -TEST,ANNA"};
    ASSERT_EQ(anna.lines("TOLV1 COMPTEST", completed.params()), Lines{"1"});
    // The four entries left after the deletion, plus this one visit through all its three saves.
    EXPECT_EQ(count("SELECT count(*) FROM flowsheet_entries WHERE patient_id = 10"), 5);
    // Two results in all, of which this visit adds one; filing the HCT again with each save would
    // give four.
    EXPECT_EQ(count("SELECT count(*) FROM lab_results WHERE test = 'HCT'"), 2);
    EXPECT_EQ(piece(header(), 13), "");
    h = history();
    EXPECT_EQ(Lines(h.end() - 2, h.end()), completed.comments);
    EXPECT_EQ(piece(h.at(h.size() - 3), 3), "2.9");
    // Each unfinished save leaves an audit row of its own, although both wrote the same entry.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'visit saved unfinished'"), 2);
}

TEST_F(VisitFilingTest, RecordLineComesBackInTheNextRecordAndMemosChangeOnlyWhenSent) {
    RecordFiling record;
    // The caret makes two lines of this memo. The load returns them behind their number, as
    // "2^Falls^Alcohol".
    record.risks = "Falls^Alcohol";
    record.persons = "wife Mary^son Bob";
    record.reminder = "Call about the dentist";
    record.line[17] = "03/20/2026";
    record.bridging = "1";
    ASSERT_EQ(anna.lines("TOLV1 ADDTOP", record.params()), Lines{"1"});

    const Lines acdata = anna.lines("TOLV1 ACDATA", {"10"});
    const auto h = pieces(acdata.at(3));
    // The header returns these values at the places they had in the filed line, so h[n] answers
    // line[n] and h[12] is what piece() calls 13. The places left out here are not checked.
    EXPECT_EQ((Lines{h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], h[9], h[10], h[11], h[12],
                     h[13], h[17]}),
              (Lines{"2.5-3.5", "Mechanical heart valve=V43.3", "03/24/2026@8:30 AM", "01/05/2025",
                     "", "365", "Y", "01/04/2025", "1", "1", "0", "TEMPSAVE", "2", "03/20/2026"}));
    // The instructions were not sent: they stay; the others are replaced.
    EXPECT_EQ(acdata.at(0), "3^Take with supper^ ^Pill box weekly");
    EXPECT_EQ(acdata.at(1), "2^Falls^Alcohol");
    EXPECT_EQ(acdata.at(2), "2^wife Mary^son Bob");
    EXPECT_EQ(acdata.at(4), "1^Call about the dentist");
    // The bridging comments were not sent either, so the fixture's text stays although the
    // bridging field was set.
    EXPECT_EQ(acdata.at(5), "1^Enoxaparin plan");
    EXPECT_EQ(count("SELECT next_day_callback FROM ac_records WHERE patient_id = 10"), 1);
    // Each change is logged with its old and new value, and dates of the next draw in the stored
    // form: 03/24/2026@8:30 AM reads 2026-03-24T08:30. The indication piece is logged as two
    // changes, the text before "=" and the ICD-9 code after it. This has to be read before the
    // second filing below adds another row of the same action.
    EXPECT_EQ(text("SELECT detail FROM audit WHERE action = 'record filed'"),
              "goal \"2.0-3.0\" -> \"2.5-3.5\"; indication \"Atrial fibrillation\" -> "
              "\"Mechanical heart valve\"; ICD-9 \"427.31\" -> \"V43.3\"; next draw "
              "\"2026-03-24T14:30\" -> \"2026-03-24T08:30\"; stop date \"Indefinite\" -> \"\"; "
              "duration \"Indefinite\" -> \"365\"; messages \"2\" -> \"1\"; AM meds "
              "\"1\" -> \"0\"; fee basis \"1\" -> \"2\"; callback \"0\" -> \"1\"; risks "
              "[\"Falls\"] -> [\"Falls\", \"Alcohol\"]; persons [] -> [\"wife Mary\", "
              "\"son Bob\"]; reminder [\"Call the dentist\", \"Check bridging\"] -> "
              "[\"Call about the dentist\"]");

    // A memo the user emptied travels as one blank and empties the record's; a discharge has
    // no next draw.
    RecordFiling discharge;
    // An empty string would leave the two persons filed above in place.
    discharge.persons = " ";
    // Has to be cleared along with the discharge below, since a discharge that still names a next
    // draw is refused.
    discharge.line[3] = "";
    discharge.line[5] = "03/10/2026";
    discharge.line[9] = "2";
    ASSERT_EQ(anna.lines("TOLV1 ADDTOP", discharge.params()), Lines{"1"});
    EXPECT_EQ(anna.lines("TOLV1 ACDATA", {"10"}).at(2), "0");
    EXPECT_EQ(piece(header(), 4), "");
    EXPECT_EQ(piece(header(), 10), "2");
}

TEST_F(VisitFilingTest, RefusalsSayWhyAndChangeNothing) {
    // Each case starts from a filing the server accepts and changes only what it is about, so the
    // refusal can be traced to that change.
    auto record = [](auto change) {
        RecordFiling r;
        change(r);
        return r.params();
    };
    auto visit = [](auto change) {
        VisitFiling v;
        change(v);
        return v.params();
    };
    // Each row pairs a filing with the exact reason expected. "365^days" adds a caret to a line of
    // 20 pieces, which makes 21. Rows about another patient's record change `patient` and line[0]
    // together, because a mismatch between the two is a refusal of its own. The complication
    // "Minor Bleed^" is quoted with a blank for its caret, since a caret would split the reason.
    const struct {
        const char* what;
        const char* procedure;
        std::vector<WireParam> params;
        std::string reason;
    } refused[] = {
        {"a caret in a text", "TOLV1 ADDTOP",
         record([](RecordFiling& r) { r.line[6] = "365^days"; }),
         "The record line has 21 pieces, not 20."},
        {"another user's number", "TOLV1 ADDTOP", record([](RecordFiling& r) { r.line[15] = "2"; }),
         "The user number \"2\" is not the signed-on user's."},
        {"an unreadable next draw", "TOLV1 ADDTOP",
         record([](RecordFiling& r) { r.line[3] = "next week"; }),
         "The next draw date \"next week\" cannot be read."},
        {"a complexity beyond 2", "TOLV1 ADDTOP", record([](RecordFiling& r) { r.line[9] = "3"; }),
         "The level of complexity \"3\" is not one the server knows."},
        {"a discharge with a next draw", "TOLV1 ADDTOP",
         record([](RecordFiling& r) { r.line[9] = "2"; }),
         "A patient discharged from the clinic has no next draw date."},
        {"the line of another patient", "TOLV1 ADDTOP",
         record([](RecordFiling& r) { r.line[0] = "12"; }),
         "The record line is for the patient \"12\", not \"10\"."},
        {"a patient not in the file", "TOLV1 ADDTOP",
         record([](RecordFiling& r) { r.patient = r.line[0] = "11"; }),
         "The patient is not in the anticoagulation file."},
        {"a record locked by another", "TOLV1 ADDTOP",
         record([](RecordFiling& r) { r.patient = r.line[0] = "12"; }),
         "The record is in use by TEST,BEN."},
        {"a visit in the future", "TOLV1 COMPTEST",
         visit([](VisitFiling& v) { v.line[0] = "03/11/2026"; }),
         "The visit date 03/11/2026 lies in the future."},
        {"an INR that is no number", "TOLV1 COMPTEST",
         visit([](VisitFiling& v) { v.line[2] = "2,4"; }), "The INR \"2,4\" is not a number."},
        {"six daily doses", "TOLV1 COMPTEST",
         visit([](VisitFiling& v) { v.line[6] = "5|5|5|5|5|5"; }),
         "The daily dosing \"5|5|5|5|5|5\" is not seven doses in mg."},
        {"an unknown mode", "TOLV1 COMPTEST", visit([](VisitFiling& v) { v.mode = "DRAFT"; }),
         "The mode \"DRAFT\" is not one the server knows."},
        {"a count that does not match", "TOLV1 COMPTEST",
         visit([](VisitFiling& v) { v.count = "1"; }),
         "The comment line count \"1\" does not match the lines sent."},
        {"a complication line that cannot be read", "TOLV1 COMPTEST",
         visit([](VisitFiling& v) { v.complication = "Minor Bleed^"; }),
         "The complication line \"Minor Bleed \" cannot be read."}, // a reason is one piece
        {"a clinic without parameters", "TOLV1 COMPTEST",
         visit([](VisitFiling& v) { v.lab = "^3^^"; }),
         "The clinic \"3\" is not a clinic with parameters."},
        {"a record locked by another", "TOLV1 COMPTEST",
         visit([](VisitFiling& v) { v.patient = "12"; }),
         "The record is in use by TEST,BEN."},
        {"a clinic without parameters",
         "TOLV1 TERASE",
         {"10", "Gamma Clinic"},
         "The team list parameters of the clinic \"Gamma Clinic\" are not defined."},
        {"a patient already in the file",
         "TOLV1 PTENTER",
         {"12"},
         "The patient is already in the anticoagulation file; open the patient again before "
         "filing."},
    };
    // Taken once before the loop, so each row is held against the same untouched store.
    const std::string before = storeState();
    for (const auto& r : refused) {
        // A refusal is one line, "0^" and the reason. EXPECT lets the remaining rows run after a
        // failure, and r.what names the row concerned.
        EXPECT_EQ(anna.lines(r.procedure, r.params), Lines{"0^" + r.reason}) << r.what;
        EXPECT_EQ(storeState(), before) << r.what;
    }
}

TEST_F(VisitFilingTest, NewPatientIsEnteredLockedBeforeTheRecordAndTheVisitAreFiled) {
    RecordFiling record;
    // Both places must name patient 11, or the filing would be refused for the mismatch instead of
    // for the missing record.
    record.patient = record.line[0] = "11";
    VisitFiling visit;
    visit.patient = "11";
    // Before the patient is entered, the record filing is refused; the first piece "0" shows that,
    // and the exact wording is checked among the refusals above.
    EXPECT_EQ(piece(anna.lines("TOLV1 ADDTOP", record.params()).at(0), 1), "0");

    ASSERT_EQ(anna.lines("TOLV1 PTENTER", {"11"}), Lines{"1"});
    // Entering the patient also takes the lock, for user 1, who is Anna; no separate LOCK call is
    // made.
    EXPECT_EQ(count("SELECT count(*) FROM record_locks WHERE patient_id = 11 AND user_id = 1"), 1);
    // Another user cannot enter the patient Anna holds; Anna trying again changes nothing.
    EXPECT_EQ(piece(ben.lines("TOLV1 PTENTER", {"11"}).at(0), 1), "0");
    EXPECT_EQ(anna.lines("TOLV1 PTENTER", {"11"}), Lines{"1"});
    // Anna's second attempt answered "1" as well, but only the first was logged.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'patient entered'"), 1);

    ASSERT_EQ(anna.lines("TOLV1 ADDTOP", record.params()), Lines{"1"});
    ASSERT_EQ(anna.lines("TOLV1 COMPTEST", visit.params()), Lines{"1"});
    EXPECT_EQ(anna.lines("TOLV1 PTCHECK", {"11"}), Lines{"0"});
    EXPECT_EQ(piece(header("11"), 2), "2.5-3.5");
    // One entry line and its two comments; this visit has no complication line.
    EXPECT_EQ(history("11").size(), 3u);
    // The lab line's clinic now follows the patient.
    EXPECT_EQ(count("SELECT clinic_id FROM patients WHERE id = 11"), 1);
    // The lock that came with entering the patient is released at the end of the session, like one
    // taken with LOCK.
    endSession(anna.session(), anna.db(), settings);
    EXPECT_EQ(count("SELECT count(*) FROM record_locks WHERE patient_id = 11"), 0);
}

TEST_F(VisitFilingTest, TeamListIsErasedForTheNamedClinic) {
    // Gives the patient two draws at the same time in different clinics, so that only the clinic
    // can decide which one is cancelled, and sets the callback that the erasing has to clear.
    anna.db().exec("INSERT INTO appointments(patient_id, clinic_id, at, status) VALUES "
                   "(10, 1, '2026-03-31T09:00', 'scheduled'), (10, 2, '2026-03-31T09:00', "
                   "'scheduled'); UPDATE ac_records SET next_day_callback = 1");
    ASSERT_EQ(anna.lines("TOLV1 TERASE", {"10", "Alpha Clinic"}), Lines{"1"});
    // Today's appointment, the visit itself, and the other clinic's stay.
    EXPECT_EQ(text("SELECT group_concat(a, ', ') FROM (SELECT at || ' ' || status AS a "
                   "FROM appointments WHERE patient_id = 10 AND at >= '2026-03-10' "
                   "ORDER BY at, clinic_id)"),
              "2026-03-10T09:45 scheduled, 2026-03-24T14:30 cancelled, "
              "2026-03-31T09:00 cancelled, 2026-03-31T09:00 scheduled");
    EXPECT_EQ(count("SELECT next_day_callback FROM ac_records WHERE patient_id = 10"), 0);
    // The two are the fixture's draw on 03/24 and the one added above for 03/31.
    EXPECT_EQ(text("SELECT detail FROM audit WHERE action = 'team list erased'"),
              "\"Alpha Clinic\": 2 scheduled draws cancelled");
}

TEST_F(VisitFilingTest, DeletingTheTemporarilySavedEntryLeavesNothingToResume) {
    // Field "1" names the entry and "2" its date; "8" is the comment that records who deleted it.
    const ListParam deletion{{{"0", "10"},
                              {"1", "5"},
                              {"2", "03/10/2026"},
                              {"3", ""},
                              {"4", ""},
                              {"5", ""},
                              {"6", "1"},
                              {"7", "1"},
                              {"8", "Entry deleted by: TEST,ANNA on 03/10/2026"}}};
    // Makes sure the fixture starts with an unfinished visit; without that, the empty piece after
    // the deletion would prove nothing.
    ASSERT_EQ(piece(header(), 13), "TEMPSAVE");
    ASSERT_EQ(anna.lines("TOLV1 LOG", {deletion, ""}), Lines{"1"});
    EXPECT_EQ(piece(header(), 13), "");
    // The next visit is an entry of its own; the deleted one stays deleted.
    ASSERT_EQ(anna.lines("TOLV1 COMPTEST", VisitFiling().params()), Lines{"1"});
    EXPECT_EQ(text("SELECT status FROM flowsheet_entries WHERE id = 5"), "deleted");
    // A deleted entry keeps its row and only changes status, so the count is the five from before
    // plus the new visit.
    EXPECT_EQ(count("SELECT count(*) FROM flowsheet_entries WHERE patient_id = 10"), 6);
}

} // namespace
