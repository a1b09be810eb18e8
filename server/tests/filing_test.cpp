// Procedures that change the record at once: the reminder and flowsheet corrections.
#include "procedures/fields.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>
#include <optional>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

// Gives the tests one starting point: Anna may file for patient 10 and Ben for patient 12. The
// tests file through a call and then look at the next reading call and the audit table, so both
// the client's view and the trail are checked.
class Filing : public FixtureStoreTest {
protected:
    // Anna has patient 10 open, as the client has after its load; Ben holds 12's lock.
    Filing() { anna.db().exec("INSERT INTO record_locks VALUES (10, 1, '2026-03-10T08:00')"); }

    // The reminder as the next record load reads it: line 5 and header piece 18.
    std::pair<std::string, std::string> reminderOf(InProcessCaller& caller, const char* patient) {
        const Lines record = caller.lines("TOLV1 ACDATA", {patient});
        return {record.at(4), piece(record.at(3), 18)};
    }
};

// The cases run in order on one patient, and each replaces what the one before it left. The audit
// checks at the end depend on that order.
TEST_F(Filing, ReminderIsFiledReplacedAndClearedForTheNextLoad) {
    using Shown = std::pair<std::string, std::string>;
    // Pins the reminder from the fixture, because the first audit row below must show it as the
    // old value.
    EXPECT_EQ(reminderOf(anna, "10"), (Shown{"2^Call the dentist^Check bridging", "03/10/2026"}));

    // In "First^^Third^^" the empty middle line comes back as a single space and the two empty
    // ends are gone, which gives a count of 3. The short date 4/2/26 is read as 04/02/2026.
    const struct {
        const char* date;
        const char* text;
        Shown shown;
    } cases[] = {
        {"03/24/2026",
         "Ask about the new knee^Bring the pill box",
         {"2^Ask about the new knee^Bring the pill box", "03/24/2026"}},
        {"4/2/26", "One line", {"1^One line", "04/02/2026"}},
        // A blank line inside is kept; trailing empty lines are dropped.
        {"04/03/2026", "First^^Third^^", {"3^First^ ^Third", "04/03/2026"}},
        // A date that has passed is kept: the load shows the reminder as due.
        {"03/01/2026", "Overdue", {"1^Overdue", "03/01/2026"}},
        // Without text the reminder is removed, whatever the date.
        {"03/24/2026", "", {"0", ""}},
        {"", "^", {"0", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(anna.lines("TOLV2 REMIND", {"10", c.date, c.text}), Lines{"1"}) << c.text;
        EXPECT_EQ(reminderOf(anna, "10"), c.shown) << c.date << " " << c.text;
    }
    // Four of the six cases carry text and are recorded as set; the other two are recorded as
    // cleared.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE patient_id = 10 AND action = 'reminder set'"),
              4);
    // The lowest id belongs to the first case, so the detail goes from the fixture's reminder to
    // the one of 03/24/2026.
    EXPECT_EQ(text("SELECT detail FROM audit WHERE action = 'reminder set' ORDER BY id LIMIT 1"),
              R"(due "03/10/2026" -> "03/24/2026"; text ["Call the dentist", "Check bridging"] -> )"
              R"(["Ask about the new knee", "Bring the pill box"])");
    // The second clearing finds no reminder left, yet it is answered "1" and gets its audit row as
    // well.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'reminder cleared'"), 2);
}

// There are two kinds of refusal: values that cannot be used give a server error, while a lock
// held by another user gives a "0^" answer with its reason.
TEST_F(Filing, ReminderRefusalsChangeNothing) {
    const struct {
        const char* who;
        std::vector<WireParam> params;
    } refused[] = {
        {"a date that cannot be read", {"10", "13/45/2026", "Text"}},
        {"no date with text", {"10", "", "Text"}},
        {"a date with a time", {"10", "03/24/2026@10:00", "Text"}},
        {"a patient not in the file", {"11", "03/24/2026", "Text"}},
        {"no patient", {"", "03/24/2026", "Text"}},
    };
    for (const auto& r : refused) {
        EXPECT_TRUE(anna.call("TOLV2 REMIND", r.params).serverError()) << r.who;
    }
    // The values are good and patient 12 is known, so the lock is the sole reason for this
    // refusal.
    EXPECT_EQ(anna.lines("TOLV2 REMIND", {"12", "03/24/2026", "Text"}),
              Lines{"0^The record is in use by TEST,BEN."});
    EXPECT_EQ(reminderOf(anna, "10").second, "03/10/2026");
    EXPECT_EQ(count("SELECT count(*) FROM reminders WHERE patient_id IN (11, 12)"), 0);
    // The pattern covers both "reminder set" and "reminder cleared". It has to be checked before
    // Ben's filing below, which adds a row.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action LIKE 'reminder%'"), 0);
    // The holder of the lock may file it.
    EXPECT_EQ(ben.lines("TOLV2 REMIND", {"12", "03/24/2026", "Text"}), Lines{"1"});
    EXPECT_EQ(reminderOf(ben, "12"), (std::pair<std::string, std::string>{"1^Text", "03/24/2026"}));
}

// The two parameters of "TOLV1 LOG" as the client builds them.
struct Log {
    // The flag comes last and defaults to empty, because most of the corrections below send an
    // empty second parameter.
    Log(std::string entryNumber, std::string inrDate, std::string inrValue, std::string ptNotice,
        std::string twd, Lines lines, std::string complicationFlag = {})
        : entry(std::move(entryNumber)), date(std::move(inrDate)), inr(std::move(inrValue)),
          notice(std::move(ptNotice)), weeklyDose(std::move(twd)), comments(std::move(lines)),
          flag(std::move(complicationFlag)) {}
    // A deletion: the loaded date and the lines, nothing else.
    static Log deletion(std::string entryNumber, std::string inrDate, Lines lines,
                        std::string complicationFlag = {}) {
        // The INR, the notice and the weekly dose go out empty. The patient, the user number and
        // the count of lines are still sent, from the defaults and from params().
        return Log(std::move(entryNumber), std::move(inrDate), "", "", "", std::move(lines),
                   std::move(complicationFlag));
    }

    std::string patient = "10";
    std::string entry;
    std::string date;
    // Kept as text, because a stored value such as ">4.0" has to go back exactly as it was loaded.
    std::string inr;
    std::string notice;
    std::string weeklyDose;
    Lines comments;
    // Sent as the second parameter. The value "0" goes with removing the entry's complications,
    // and "1" is refused.
    std::string flag;
    // Must be the number of the user who signs the call: a log sent by Ben needs "2" here.
    std::string user = "1";
    std::optional<std::string> count; // when it should not match the lines

    // Builds the list with fixed places 0 to 7 and the comment lines from 8 on. Place 7 is the
    // count of those lines unless a test sets its own.
    std::vector<WireParam> params() const {
        ListParam list{{{"0", patient},
                        {"1", entry},
                        {"2", date},
                        {"3", inr},
                        {"4", notice},
                        {"5", weeklyDose},
                        {"6", user},
                        {"7", count.value_or(std::to_string(comments.size()))}}};
        // With two comments, place 7 says "2" and the lines go to places 8 and 9.
        for (std::size_t i = 0; i < comments.size(); ++i) {
            list.entries.emplace_back(std::to_string(8 + i), comments[i]);
        }
        return {list, flag};
    }
};

// The part of a history line behind its counts and date, so a test can put its own counts in
// front. The entry number comes first, then the INR, here 2.5 and within the goal of 2.0-3.0.
const std::string kEntry1 = "^1^2.5^NerithMC^5^35^5|5|5|5|5|5|5^In clinic^^TEST,ANNA^"
                            "Atrial fibrillation^2.0-3.0^0";
// The INR of 1.9 lies below the goal of 2.0-3.0, so this entry counts against percent in goal
// until it is deleted.
const std::string kEntry3 = "^3^1.9^NerithMC^5^35^5|5|5|5|5|5|5^In clinic^^TEST,ANNA^"
                            "Atrial fibrillation^2.0-3.0^0";

// The "Next draw" line must stay last among the comments after one edit and after a second one,
// with the edit lines in front of it in the order they were made.
TEST_F(Filing, CorrectionIsInTheNextHistoryWithItsEditLineBeforeTheSameTrailer) {
    const std::string trailer = "Next draw: 02/17/2026 -TEST,ANNA";
    const std::string firstEdit = "Edited by: TEST,ANNA - 03/10/2026 9:15:02 AM";
    Log edit = Log("1", "02/04/2026", "2.7", "Phone: spoke with patient", "35",
                   Lines{"In goal", "Drew at the pharmacy", firstEdit, trailer});
    ASSERT_EQ(anna.lines("TOLV1 LOG", edit.params()), Lines{"1"});
    Lines history = anna.lines("TOLV1 FLOWTT", {"10"});
    const std::string corrected = "^1^2.7^NerithMC^5^35^5|5|5|5|5|5|5^Phone: spoke with patient^^"
                                  "TEST,ANNA^Atrial fibrillation^2.0-3.0^0";
    // "4,0" stands for four comment lines and no complication lines, so the entry takes the first
    // five lines of the history.
    EXPECT_EQ(Lines(history.begin(), history.begin() + 5),
              (Lines{"4,0|02/04/2026" + corrected, "In goal", "Drew at the pharmacy", firstEdit,
                     trailer}));

    // A second edit of the same entry: the client sets the trailer aside and puts it back
    // behind its own edit line, after the first one.
    const std::string secondEdit = "Edited by: TEST,ANNA - 03/10/2026 9:40:10 AM";
    // Just the comments change. The count in the list follows by itself, because params() takes it
    // from the number of lines.
    edit.comments = {"In goal", "Drew at the pharmacy", firstEdit, secondEdit, trailer};
    ASSERT_EQ(anna.lines("TOLV1 LOG", edit.params()), Lines{"1"});
    history = anna.lines("TOLV1 FLOWTT", {"10"});
    EXPECT_EQ(Lines(history.begin(), history.begin() + 6),
              (Lines{"5,0|02/04/2026" + corrected, "In goal", "Drew at the pharmacy", firstEdit,
                     secondEdit, trailer}));
    // Percent in goal counts the corrected value.
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", "1"}), Lines{"50^2"});

    // The oldest audit row is the first correction. It lists the old and the new value of every
    // field, even where they are equal, as with the weekly dose and the status.
    EXPECT_EQ(text("SELECT action || ': ' || detail FROM audit ORDER BY id LIMIT 1"),
              R"(entry corrected: entry 1: date "02/03/2026" -> "02/04/2026"; INR "2.5" -> "2.7"; )"
              R"(notice "In clinic" -> "Phone: spoke with patient"; weekly dose "35" -> "35"; )"
              R"(comments ["In goal", "Next draw: 02/17/2026 -TEST,ANNA"] -> ["In goal", )"
              R"("Drew at the pharmacy", "Edited by: TEST,ANNA - 03/10/2026 9:15:02 AM", )"
              R"("Next draw: 02/17/2026 -TEST,ANNA"]; complications [] -> []; )"
              R"(status "complete" -> "complete")");
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'entry corrected' AND "
                    "patient_id = 10 AND user_id = 1"),
              2);
}

TEST_F(Filing, RemovingComplicationsDropsThemFromTheHistory) {
    // Entry 2 keeps its INR as stored (">4.0") and its weekly dose "---".
    const Log edit =
        Log("2", "02/17/2026", ">4.0", "Phone", "---",
            Lines{"Complication entry deleted by: TEST,ANNA on 03/10/2026",
                  "Edited by: TEST,ANNA - 03/10/2026 9:15:02 AM", "Next draw: High; hold one dose"},
            "0");
    ASSERT_EQ(anna.lines("TOLV1 LOG", edit.params()), Lines{"1"});
    const Lines history = anna.lines("TOLV1 FLOWTT", {"10"});
    EXPECT_EQ(history.at(3), "3,0|02/17/2026^2^>4.0^Valley Lab|555-7|555-8^5^---^"
                             "5|5|2.5|5|5|5|2.5^Phone^^TEST,BEN^Atrial fibrillation^^1");
    EXPECT_EQ(history.at(7).substr(0, 5), "0,0|0"); // the next entry follows the three comments
    // The rows themselves are gone from the table, not just left out of the history.
    EXPECT_EQ(count("SELECT count(*) FROM flowsheet_lines WHERE entry_id = 2 AND "
                    "kind = 'complication'"),
              0);
    // The audit row keeps the text of the removed complication, which no longer stands in the
    // flowsheet.
    EXPECT_NE(text("SELECT detail FROM audit WHERE action = 'entry corrected'")
                  .find(R"(complications ["10|02/16/2026^Minor Bleed^"] -> [])"),
              std::string::npos);
}

TEST_F(Filing, DeletionKeepsTheEntryInTheHistoryButNotInPercentInGoal) {
    // With "1" the INRs 2.5 and 1.9 count, one of two in goal. With an empty second parameter the
    // ">4.0" of entry 2 counts too, as out of goal, which gives one of three, or 33 percent.
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", "1"}), Lines{"50^2"});
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", ""}), Lines{"33^3"});
    // What the client sends for a deletion: the loaded date, nothing else but the line.
    const std::string deleted = "Entry deleted by: TEST,ANNA on 03/10/2026";
    ASSERT_EQ(anna.lines("TOLV1 LOG", Log::deletion("3", "03/03/2026", Lines{deleted}).params()),
              Lines{"1"});
    // Without the 1.9 of entry 3, the 2.5 alone is left here, and the 2.5 and the ">4.0" in the
    // next check.
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", "1"}), Lines{"100^1"});
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", ""}), Lines{"50^2"});
    const Lines history = anna.lines("TOLV1 FLOWTT", {"10"});
    // The INR, the weekly dose and the notice are now empty, while the daily doses, the indication
    // and the goal stay. The count of 1 is the deletion line that follows.
    EXPECT_EQ(history.at(6), "1,0|03/03/2026^3^^NerithMC^5^^5|5|5|5|5|5|5^^^TEST,ANNA^"
                             "Atrial fibrillation^2.0-3.0^0");
    EXPECT_EQ(history.at(7), deleted);
    // A deletion keeps the row and changes its status, which is what lets the history still show
    // the entry.
    EXPECT_EQ(text("SELECT status FROM flowsheet_entries WHERE id = 3"), "deleted");
    // The old INR and both statuses must be in the detail, since the entry itself no longer holds
    // the 1.9.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'entry deleted' AND "
                    "detail LIKE '%INR \"1.9\" -> \"\"%status \"complete\" -> \"deleted\"'"),
              1);

    // Deleting with the complications: their removal line comes first.
    const Log both = Log::deletion("2", "02/17/2026",
                                   Lines{"Complication entry deleted by: TEST,ANNA on 03/10/2026",
                                         "Entry deleted by: TEST,ANNA on 03/10/2026"},
                                   "0");
    ASSERT_EQ(anna.lines("TOLV1 LOG", both.params()), Lines{"1"});
    // Entries 2 and 3 are both deleted now, so the 2.5 of entry 1 is the one value left.
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", ""}), Lines{"100^1"});
    // Two comment lines and no complications remain, and the INR behind the entry number is empty.
    EXPECT_EQ(anna.lines("TOLV1 FLOWTT", {"10"}).at(3).substr(0, 18), "2,0|02/17/2026^2^^");

    // An entry that was deleted cannot be changed again.
    EXPECT_TRUE(anna.call("TOLV1 LOG", Log::deletion("3", "03/03/2026", Lines{deleted}).params())
                    .serverError());
}

TEST_F(Filing, CorrectionsThatCannotBeReadAreRefusedWholly) {
    // The pattern for all the cases below, with two comment lines. It is sent unchanged at the end
    // to show that the cases failed because of their one change.
    const Log good = Log("1", "02/03/2026", "2.5", "In clinic", "35",
                         Lines{"In goal", "Edited by: TEST,ANNA - 03/10/2026 9:15:02 AM"});
    // Works on a copy, so a change made for one case does not carry over to the next.
    auto with = [&](auto change) {
        Log log = good;
        change(log);
        return log;
    };
    // An INR has to be a plain decimal: "1e1" and "inf" are refused although number parsers often
    // take them. The counts 3 and 1 lie on either side of the two lines sent. The last member is a
    // part of the message, not all of it.
    const struct {
        const char* what;
        Log log;
        const char* says;
    } refused[] = {
        {"another patient's entry", with([](Log& l) { l.patient = "12"; }),
         "has no flowsheet entry"},
        {"a patient not in the file", with([](Log& l) { l.patient = "11"; }),
         "not in the anticoagulation file"},
        {"an unknown patient", with([](Log& l) { l.patient = "x"; }), "is not a patient number"},
        {"no such entry", with([](Log& l) { l.entry = "99"; }), "has no flowsheet entry"},
        {"an entry number that is no number", with([](Log& l) { l.entry = "1;2"; }),
         "has no flowsheet entry"},
        {"a deleted entry", with([](Log& l) { l.entry = "4"; }), "was deleted"},
        {"a date that does not exist", with([](Log& l) { l.date = "02/30/2026"; }),
         "cannot be read"},
        {"a date that is no date", with([](Log& l) { l.date = "last Tuesday"; }), "cannot be read"},
        {"no date", with([](Log& l) { l.date = ""; }), "cannot be read"},
        {"an INR that is no number", with([](Log& l) { l.inr = "2,5"; }), "is not a number"},
        {"an INR in exponent form", with([](Log& l) { l.inr = "1e1"; }), "is not a number"},
        {"an INR below zero", with([](Log& l) { l.inr = "-2"; }), "is not a number"},
        {"an INR that is not finite", with([](Log& l) { l.inr = "inf"; }), "is not a number"},
        {"a weekly dose that is no number", with([](Log& l) { l.weeklyDose = "lots"; }),
         "weekly dose"},
        {"another user's number", with([](Log& l) { l.user = "2"; }), "not the signed-on user"},
        {"no user number", with([](Log& l) { l.user = ""; }), "not the signed-on user"},
        {"a count above the lines", with([](Log& l) { l.count = "3"; }), "does not match"},
        {"a count below the lines", with([](Log& l) { l.count = "1"; }), "does not match"},
        {"a count that is no number", with([](Log& l) { l.count = "two"; }), "does not match"},
        {"a second parameter other than 0", with([](Log& l) { l.flag = "1"; }), "second parameter"},
    };
    for (const auto& r : refused) {
        const Reply reply = anna.call("TOLV1 LOG", r.log.params());
        EXPECT_TRUE(reply.serverError()) << r.what;
        EXPECT_NE(reply.data.find(r.says), std::string::npos) << r.what << ": " << reply.data;
        // Besides its reason, each message must tell the user that the entry still stands as it
        // was.
        EXPECT_NE(reply.data.find("The entry was not changed."), std::string::npos) << r.what;
    }
    // A value missing from the list, and no list at all.
    auto params = good.params();
    // Takes out place 4, the notice. The count of comment lines still matches, so it is the gap in
    // the list that is refused.
    params[0].list.entries.erase(params[0].list.entries.begin() + 4);
    EXPECT_TRUE(anna.call("TOLV1 LOG", params).serverError());
    EXPECT_TRUE(anna.call("TOLV1 LOG", {"10", ""}).serverError());
    // Read after all the refusals: entry 1 must still have its first date, its INR and its two
    // comments.
    EXPECT_EQ(anna.lines("TOLV1 FLOWTT", {"10"}).at(0), "2,0|02/03/2026" + kEntry1);
    EXPECT_EQ(count("SELECT count(*) FROM audit"), 0);
    // The unchanged values pass.
    EXPECT_EQ(anna.lines("TOLV1 LOG", good.params()), Lines{"1"});
}

TEST_F(Filing, AFailureHalfwayLeavesTheEntryAsItWas) {
    // The store fails on the second comment line, after the entry's values were written.
    anna.db().exec("CREATE TRIGGER fail_on_boom BEFORE INSERT ON flowsheet_lines "
                   "WHEN NEW.text = 'boom' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The date and the INR change as well, and "fine" is accepted before "boom" fails, so anything
    // left half written would show in the history.
    const Log edit = Log("3", "03/04/2026", "2.2", "Phone", "35", Lines{"fine", "boom"});
    EXPECT_TRUE(anna.call("TOLV1 LOG", edit.params()).serverError());
    // The count "0,0" shows that the first comment, "fine", was taken back together with the new
    // date and INR.
    EXPECT_EQ(anna.lines("TOLV1 FLOWTT", {"10"}).at(6), "0,0|03/03/2026" + kEntry3);
    EXPECT_EQ(count("SELECT count(*) FROM audit"), 0);
}

// The lock is looked at when the correction arrives, so having had the record open earlier is not
// enough.
TEST_F(Filing, ACorrectionIsFiledOnlyUnderTheCallersLock) {
    const Log annas = Log("1", "02/03/2026", "2.7", "In clinic", "35", Lines{"Anna's value"});
    Log bens = Log("1", "02/03/2026", "2.9", "In clinic", "35", Lines{"Ben's value"});
    // Without Ben's own number the call would fail on the user number, and the lock would not be
    // what is tested.
    bens.user = "2";
    // The caller and the log are references, so both must be declared before this table and
    // outlive it. The first case has no SQL because Anna's lock is already what it needs.
    const struct {
        const char* what;
        const char* sql;
        InProcessCaller& caller;
        const Log& log;
        const char* answer;
    } refused[] = {
        {"another user corrects the record Anna has open", "", ben, bens,
         "0^The record is in use by TEST,ANNA."},
        {"the lock went to another user", "UPDATE record_locks SET user_id = 2", anna, annas,
         "0^The record is in use by TEST,BEN."},
        {"nobody holds the lock", "DELETE FROM record_locks", anna, annas,
         "0^Nobody holds the lock on this record; open the patient again before filing."},
    };
    // Deletes before it inserts, so it restores Anna's lock whether the case before it moved the
    // lock to Ben or removed it.
    const char* annaHoldsIt = "DELETE FROM record_locks WHERE patient_id = 10; "
                              "INSERT INTO record_locks VALUES (10, 1, '2026-03-10T08:00')";
    for (const auto& r : refused) {
        anna.db().exec(annaHoldsIt);
        anna.db().exec(r.sql);
        // A lock refusal is a "0^" answer, not a server error, and its text tells a lock held by
        // someone else from one that nobody holds.
        EXPECT_EQ(r.caller.lines("TOLV1 LOG", r.log.params()), Lines{r.answer}) << r.what;
    }
    EXPECT_EQ(anna.lines("TOLV1 FLOWTT", {"10"}).at(0), "2,0|02/03/2026" + kEntry1);
    EXPECT_EQ(count("SELECT count(*) FROM audit"), 0);

    // Ben takes the record once Anna has closed it; his correction is the one filed.
    anna.db().exec(annaHoldsIt);
    // Anna has to let go first, since the record is still hers after the reset above. Ben then
    // takes the lock before he files.
    EXPECT_EQ(anna.lines("TOLV1 UNLOCK", {"10"}), Lines{"1"});
    EXPECT_EQ(ben.lines("TOLV1 LOCK", {"10^2"}), Lines{"1"});
    // This is the same log that was refused in the first case; the lock is all that has changed.
    EXPECT_EQ(ben.lines("TOLV1 LOG", bens.params()), Lines{"1"});
    EXPECT_EQ(piece(anna.lines("TOLV1 FLOWTT", {"10"}).at(0), 3), "2.9");
}

// Calls the lock functions directly with two contexts, one for each user's session, and not
// through a procedure call.
TEST_F(Filing, ANewPatientsRecordIsLockedByWhoeverEntersIt) {
    const std::vector<Param> none;
    const ServerSettings settings;
    CallContext asAnna(anna.db(), anna.session(), settings, none);
    CallContext asBen(ben.db(), ben.session(), settings, none);

    // Not yet in the file and nobody's: filings before the patient is entered pass.
    EXPECT_NO_THROW(requireRecordLockHeld(asAnna, kPatientNew));
    lockNewRecord(asAnna, kPatientNew);
    EXPECT_NO_THROW(lockNewRecord(asAnna, kPatientNew)); // entering twice keeps the one lock
    EXPECT_NO_THROW(requireRecordLockHeld(asAnna, kPatientNew));
    // Once Anna holds the lock, the check that passed for a record without a lock refuses Ben.
    EXPECT_THROW(requireRecordLockHeld(asBen, kPatientNew), FilingRefusal);
    // Catches by hand because the message is checked too; if nothing is thrown, ADD_FAILURE marks
    // the test as failed.
    try {
        lockNewRecord(asBen, kPatientNew);
        ADD_FAILURE() << "Ben took the lock Anna holds";
    } catch (const FilingRefusal& refusal) {
        EXPECT_STREQ(refusal.what(), "The record is in use by TEST,ANNA.");
    }
    // Three calls to lockNewRecord leave one row: Anna's repeated call and Ben's refused one add
    // none.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'lock' AND patient_id = 11"), 1);

    // A completed visit keeps the lock until the session ends, then lets only its own go.
    releaseLockWhenSessionEnds(asAnna, kPatientNew);
    releaseLockWhenSessionEnds(asAnna, kPatientInFile);
    // Gives patient 10 to Ben after Anna's session was told to release it, so the end of her
    // session meets a lock that is no longer hers.
    anna.db().exec("UPDATE record_locks SET user_id = 2 WHERE patient_id = 10");
    // The release is put off: until the session ends, Anna can still file for this patient.
    EXPECT_NO_THROW(requireRecordLockHeld(asAnna, kPatientNew));
    // Releases the lock on patient 11 and leaves the one on patient 10, which now belongs to Ben.
    endSession(anna.session(), anna.db(), settings);
    EXPECT_EQ(count("SELECT count(*) FROM record_locks WHERE patient_id = 11"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM record_locks WHERE patient_id = 10 AND user_id = 2"), 1);
    EXPECT_EQ(text("SELECT detail FROM audit WHERE action = 'unlock'"), "visit completed");
    // One row, for patient 11. The lock that was not Anna's any more was not released and is not
    // recorded as if it had been.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'unlock'"), 1);
}

} // namespace

namespace {

// The tail of a complication text as these tests send it. The spaces belong to the expected text,
// since the history must return them unchanged.
const std::string kEntered = "^         entered: 03/10/2026 -TEST,ANNA";

// The history's groups, each entry line with the lines behind it.
std::vector<Lines> entriesOf(const Lines& history) {
    std::vector<Lines> entries;
    // The loop has no step of its own: the body moves on by the length of the group it has just
    // read.
    for (std::size_t p = 0; p < history.size();) {
        // For "0,2|03/03/2026^3" this gives "0,2", so c is 0, k is 2 and the group is three lines
        // long.
        const std::string counts = history[p].substr(0, history[p].find('|'));
        const std::size_t c = std::stoul(counts.substr(0, counts.find(',')));
        const std::size_t k = std::stoul(counts.substr(counts.find(',') + 1));
        // The range is built from the counts alone, so they must agree with the lines that really
        // follow.
        entries.emplace_back(history.begin() + static_cast<std::ptrdiff_t>(p),
                             history.begin() + static_cast<std::ptrdiff_t>(p + 1 + c + k));
        p += 1 + c + k;
    }
    return entries;
}

} // namespace

TEST_F(Filing, ComplicationFiledAloneJoinsTheEntryOfItsDateOrMakesItsOwn) {
    // A visit saved unfinished is resumed from the newest entry: nothing may come after it.
    const std::vector<WireParam> minor{"10", "1", "10", "Minor Bleed^" + kEntered, "03/03/2026"};
    // The same call is sent again after the status is cleared and then succeeds, so its values are
    // not the reason for this refusal.
    const Lines refused = anna.lines("TOLV3 COMPENT", minor);
    ASSERT_EQ(refused.size(), 1u);
    // With rfind, a start position of 0 and a result of 0 mean that the answer begins with this
    // text; the rest of the message is left open.
    EXPECT_EQ(refused[0].rfind("0^A visit of this patient is saved unfinished", 0), 0u)
        << refused[0];
    // Ends the unfinished state directly in the table, which the filings below need.
    anna.db().exec("UPDATE ac_records SET status = '' WHERE patient_id = 10");

    // Entry 3 is of that date: the line goes behind its comments.
    EXPECT_EQ(anna.lines("TOLV3 COMPENT", minor), Lines{"1"});
    // A second complication for the same entry. The short date 3/3/26 has to find the entry of
    // 03/03/2026.
    EXPECT_EQ(anna.lines("TOLV3 COMPENT",
                         {"10", "1", "100", "Thrombotic event^C:calf DVT^" + kEntered, "3/3/26"}),
              Lines{"1"});
    // Only a deleted entry (4) is of this date: an entry of its own, with the newest dosing.
    EXPECT_EQ(anna.lines("TOLV3 COMPENT",
                         {"10", "1", "2", "MB:Death^MB:Resulting in hospitalization^" + kEntered,
                          "03/05/2026"}),
              Lines{"1"});

    const std::vector<Lines> entries = entriesOf(anna.lines("TOLV1 FLOWTT", {"10"}));
    // Must hold before index 5 is used. The two complications of 03/03/2026 joined entry 3, so the
    // one new entry is number 6.
    ASSERT_EQ(entries.size(), 6u);
    // No comments and two complications, in the order they were filed. Each line starts with its
    // code and the full date, even where the client sent 3/3/26.
    EXPECT_EQ(entries[2],
              (Lines{"0,2|03/03/2026" + kEntry3, "10|03/03/2026^Minor Bleed^" + kEntered,
                     "100|03/03/2026^Thrombotic event^C:calf DVT^" + kEntered}));
    // The new entry has no INR and no notice, but it carries a weekly dose of 35 with seven daily
    // doses of 5.
    EXPECT_EQ(entries[5],
              (Lines{"0,1|03/05/2026^6^^^5^35^5|5|5|5|5|5|5^^^TEST,ANNA^Atrial fibrillation^"
                     "2.0-3.0^0",
                     "2|03/05/2026^MB:Death^MB:Resulting in hospitalization^" + kEntered}));
    // An entry without an INR counts for nothing in percent in goal.
    EXPECT_EQ(anna.lines("TOLV1 PCGOAL", {"10", "1"}), Lines{"50^2"});
    // The newest row is the third filing. The words "complication only" mark that an entry was
    // made just for it.
    EXPECT_EQ(text("SELECT detail FROM audit WHERE action = 'complication filed' ORDER BY id "
                   "DESC LIMIT 1"),
              R"(entry 6 (complication only): "2|03/05/2026^MB:Death^MB:Resulting in )"
              R"(hospitalization^^         entered: 03/10/2026 -TEST,ANNA")");
    // Three filings were accepted; the refused first attempt left no row.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'complication filed' AND "
                    "patient_id = 10 AND user_id = 1"),
              3);
}

TEST_F(Filing, ComplicationRefusalsSayWhyAndChangeNothing) {
    // Without this the unfinished visit would refuse the cases for patient 10 before their own
    // value mattered.
    anna.db().exec("UPDATE ac_records SET status = '' WHERE patient_id = 10");
    // Inside this test the name hides the fixture's text() helper, so a query for a text needs
    // another way here.
    const std::string text = "Minor Bleed^" + kEntered;
    // The place of a digit in the code tells the kind: above, 2 came with two MB pieces, 10 with a
    // minor bleed and 100 with a thrombotic event. So 7 and 20 stand for too many of a kind. The
    // date 03/11/2026 is one day after the fixture's 03/10/2026.
    const struct {
        const char* who;
        std::vector<WireParam> params;
    } refused[] = {
        {"a patient not in the file", {"11", "1", "10", text, "03/03/2026"}},
        {"no patient", {"", "1", "10", text, "03/03/2026"}},
        {"another user's number", {"10", "2", "10", text, "03/03/2026"}},
        {"code 0", {"10", "1", "0", text, "03/03/2026"}},
        {"seven major kinds", {"10", "1", "7", text, "03/03/2026"}},
        {"two minor bleeds", {"10", "1", "20", text, "03/03/2026"}},
        {"a code that is no number", {"10", "1", "ten", text, "03/03/2026"}},
        {"a line break", {"10", "1", "10", "Minor Bleed^\r\nC:x^" + kEntered, "03/03/2026"}},
        {"a date that cannot be read", {"10", "1", "10", text, "13/45/2026"}},
        {"a date in the future", {"10", "1", "10", text, "03/11/2026"}},
        {"a record another user has open", {"12", "1", "10", text, "03/03/2026"}},
    };
    // The fixture already has lines and entries, so the numbers are taken first and compared after
    // the refusals, not checked against 0.
    const int lines = count("SELECT count(*) FROM flowsheet_lines");
    const int entries = count("SELECT count(*) FROM flowsheet_entries");
    for (const auto& r : refused) {
        const Lines answer = anna.lines("TOLV3 COMPENT", r.params);
        ASSERT_EQ(answer.size(), 1u) << r.who;
        // Even a patient who is not in the file gets a "0^" answer here, while TOLV2 REMIND gives
        // a server error for that.
        EXPECT_EQ(answer[0].substr(0, 2), "0^") << r.who << ": " << answer[0];
        // The reason is one piece: it cannot move the pieces of the answer.
        EXPECT_EQ(answer[0].find('^', 2), std::string::npos) << answer[0];
    }
    EXPECT_EQ(count("SELECT count(*) FROM flowsheet_lines"), lines);
    EXPECT_EQ(count("SELECT count(*) FROM flowsheet_entries"), entries);
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'complication filed'"), 0);
    // The holder of the lock may file, and the line is its own with its own date.
    EXPECT_EQ(
        ben.lines("TOLV3 COMPENT", {"12", "2", "1", "C:gum bleeding^" + kEntered, "03/09/2026"}),
        Lines{"1"});
    const Lines history = ben.lines("TOLV1 FLOWTT", {"12"});
    // One entry line and one complication line: patient 12 had no entries before, so this filing
    // made its own.
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].substr(0, 15), "0,1|03/09/2026^");
    // The date behind the code is the one sent with the complication, not the day it was entered,
    // which stands at the end of the text.
    EXPECT_EQ(history[1], "1|03/09/2026^C:gum bleeding^" + kEntered);
}
