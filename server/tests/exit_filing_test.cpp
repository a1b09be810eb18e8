// What the Exit tab files: lab orders for the next draw, and the encounter with the questions
// that apply to the patient.
#include "support/store_fixture.h"

#include <gtest/gtest.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

// Two refusal cases below expect this sentence: questions in the wrong order, and an answer of 2.
// It leaves out the closing "The encounter was not filed.", which the loop adds.
constexpr const char* kUnreadableAnswers =
    "The visit-related answers cannot be read: they must give SC, AO, IR, EC, MST, HNC, CV and "
    "SHAD in this order, each empty, 0 or 1.";

// The constructor runs before each test body, so every test starts with Anna (user 1) holding the
// lock on patient 10. Ben's filing for that patient is refused because of this row.
class ExitFiling : public FixtureStoreTest {
protected:
    // Anna has patient 10 open, as the client has after its load; Ben holds 12's lock.
    ExitFiling() { anna.db().exec("INSERT INTO record_locks VALUES (10, 1, '2026-03-10T08:00')"); }

    // The visit string the patient line gave Anna for her patient (10).
    std::string visitString() { return piece(anna.lines("TOLV PATIENT", {""}).at(0), 10); }
};

// Reads each due date back from the orders table, because the answer "1" shows success but not how
// the date was stored. A date without a time is stored without one.
TEST_F(ExitFiling, OrderIsStoredWithItsDrawDateAndTime) {
    const struct {
        const char* due;
        const char* stored;
    } orders[] = {
        {"03/24/2026", "2026-03-24"},
        {"03/10/2026", "2026-03-10"}, // today is not in the past
        {"03/24/2026@8:30", "2026-03-24T08:30"},
        // The client writes the hour without AM or PM: a draw hour from 1 to 5 is afternoon.
        {"03/24/2026@2:30", "2026-03-24T14:30"},
        {"03/24/2026@12:05", "2026-03-24T12:05"},
        {"03/24/2026@5:59", "2026-03-24T17:59"},
        {"03/24/2026@2:30 PM", "2026-03-24T14:30"},
    };
    // Anna may not order herself; she orders for Ben, a provider.
    for (const auto& o : orders) {
        // The parameters are patient, provider, location, orderable item and draw date. The
        // provider is 2 (Ben), while the order is entered by the signed-on user, 1.
        EXPECT_EQ(anna.lines("TOLV ORDER", {"10", "2", "1", "1", o.due}), Lines{"1"}) << o.due;
        // The highest id is the order just placed, so each stored value is compared with its own
        // input: "@2:30" becomes 14:30, while "@8:30" stays in the morning.
        EXPECT_EQ(text("SELECT due FROM orders ORDER BY id DESC LIMIT 1"), o.stored) << o.due;
    }
    // No row order is needed here: the seven orders so far differ in their due date alone, and
    // that column is not selected.
    EXPECT_EQ(text("SELECT patient_id || ' ' || orderable_id || ' ' || provider_id || ' ' || "
                   "entered_by || ' ' || location_id || ' ' || status FROM orders LIMIT 1"),
              "10 1 2 1 1 unsigned");
    // Uses another item and location than the loop, so that the audit detail checked below can
    // come from no other order.
    EXPECT_EQ(anna.lines("TOLV ORDER", {"10", "2", "2", "2", "03/24/2026@9:00"}), Lines{"1"});
    // Seven orders from the loop and the one just placed make 8.
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'order placed'"), 8);
    // The parameter said "9:00", and the audit text shows "9:00 AM": the hour lies outside the
    // afternoon range of 1 to 5, so it is taken as morning.
    EXPECT_EQ(text("SELECT detail FROM audit WHERE action = 'order placed' ORDER BY id DESC"),
              R"(CBC due "03/24/2026@9:00 AM" for provider TEST,BEN at location 2)");
}

// Every row changes one parameter of the order {"10", "2", "1", "1", "03/24/2026"}, which would
// otherwise be accepted, so the reason given can only come from that parameter. Keep this when
// adding a row.
TEST_F(ExitFiling, OrderRefusalsSayWhyAndStoreNothing) {
    const struct {
        const char* what;
        std::vector<WireParam> params;
        const char* reason;
    } refused[] = {
        {"an unknown orderable item", {"10", "2", "1", "9", "03/24/2026"},
         "The orderable item \"9\" is not known."},
        {"a provider without ordering rights", {"10", "1", "1", "1", "03/24/2026"},
         "TEST,ANNA may not order lab tests."},
        {"a disabled provider", {"10", "5", "1", "1", "03/24/2026"},
         "There is no active user with the number \"5\" to order for."},
        {"no provider", {"10", "", "1", "1", "03/24/2026"},
         "There is no active user with the number \"\" to order for."},
        {"an unknown location", {"10", "2", "7", "1", "03/24/2026"},
         "The clinic \"7\" is not a hospital location."},
        {"a date in the past", {"10", "2", "1", "1", "03/09/2026@9:00"},
         "The draw date 03/09/2026 lies in the past."},
        {"a date that cannot be read", {"10", "2", "1", "1", "13/45/2026"},
         "The draw date \"13/45/2026\" cannot be read."},
        {"no date", {"10", "2", "1", "1", ""}, "The draw date \"\" cannot be read."},
    };
    for (const auto& r : refused) {
        const Lines answer = anna.lines("TOLV ORDER", r.params);
        ASSERT_EQ(answer.size(), 1u) << r.what;
        EXPECT_EQ(piece(answer[0], 1), "0") << r.what;
        // A refusal is "0^" and one text: the reason followed by the sentence that nothing was
        // placed. The lock refusals further down carry the reason alone.
        EXPECT_EQ(piece(answer[0], 2), std::string(r.reason) + " The order was not placed.")
            << r.what;
    }
    // A record another user has open, or nobody, and a patient who does not exist.
    EXPECT_EQ(anna.lines("TOLV ORDER", {"12", "2", "1", "1", "03/24/2026"}),
              Lines{"0^The record is in use by TEST,BEN."});
    // Ben is a provider who may order, and the other values are good, so the lock alone decides
    // here.
    EXPECT_EQ(ben.lines("TOLV ORDER", {"10", "2", "1", "1", "03/24/2026"}),
              Lines{"0^The record is in use by TEST,ANNA."});
    // A patient number that does not exist is answered with a server error, not with a "0^"
    // refusal the client could show as a reason.
    EXPECT_TRUE(anna.call("TOLV ORDER", {"99", "2", "1", "1", "03/24/2026"}).serverError());
    EXPECT_EQ(count("SELECT count(*) FROM orders"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'order placed'"), 0);
}

TEST_F(ExitFiling, QuestionsAndServiceConnectionTextComeFromThePatientsData) {
    // The char(10) puts a line break into the stored text. QLWHARLO SCDIS answers one line for
    // each part, while the questions come back as the one string that was stored.
    anna.db().exec("UPDATE patients SET encounter_questions = '1^;0^;0^;0^;1^;0^;1^;0^', "
                   "service_connection = 'Service connected: 30%' || char(10) || 'Combat service' "
                   "WHERE id = 10");
    const std::string visit = visitString();
    EXPECT_EQ(anna.lines("QLWHARLO SCSEL", {"10", visit, "1"}),
              Lines{"1^;0^;0^;0^;1^;0^;1^;0^"});
    EXPECT_EQ(anna.lines("QLWHARLO SCDIS", {"10"}),
              (Lines{"Service connected: 30%", "Combat service"}));
    // Without data none apply and there is no text.
    EXPECT_EQ(anna.lines("QLWHARLO SCSEL", {"11", "", "1"}), Lines{""});
    // No text means no lines at all, unlike QLWHARLO SCSEL above, which answers one empty line for
    // the same patient.
    EXPECT_EQ(anna.lines("QLWHARLO SCDIS", {"11"}), Lines{});
    EXPECT_TRUE(anna.call("QLWHARLO SCSEL", {"99", "", "1"}).serverError());
}

TEST_F(ExitFiling, EncounterIsFiledWithItsAuditRowAgainstAVisitTheServerMade) {
    const std::string visit = visitString();
    // Stops the test if the string differs, because it is sent with the filing and expected again
    // in the encounter and audit rows.
    ASSERT_EQ(visit, "1;20260310.0945;A");
    // Covers the three permitted answers: SC and CV are 1, MST is 0 and the others are empty.
    const std::string answers = "^SC~1^AO~^IR~^EC~^MST~0^HNC~^CV~1^SHAD~";
    // The second parameter holds five values split at "|": user 1, encounter value EV, visit type
    // O2, diagnosis 427.31 and the answers. The answers use "^" and "~" inside, so they stay one
    // value.
    EXPECT_EQ(anna.lines("TOLVX HARLOSET", {"10", "1|EV|O2|427.31|" + answers, "1", visit, "A",
                                            "Atrial fibrillation", "^"}),
              Lines{"1"});
    // The columns are not in the order of the parameters: EV is sent second but read here next to
    // last, just before the indication.
    EXPECT_EQ(text("SELECT patient_id || ' ' || user_id || ' ' || visit || ' ' || location_id || "
                   "' ' || service_category || ' ' || visit_type_code || ' ' || "
                   "primary_diagnosis || ' ' || encounter_value || ' ' || indication FROM "
                   "encounters"),
              "10 1 1;20260310.0945;A 1 A O2 427.31 EV Atrial fibrillation");
    EXPECT_EQ(text("SELECT answers FROM encounters"), answers);
    EXPECT_EQ(text("SELECT auto_diagnosis FROM encounters"), "^");
    EXPECT_EQ(text("SELECT detail FROM audit WHERE action = 'encounter filed'"),
              "visit \"1;20260310.0945;A\"; location 1; category A; visit type \"O2\"; "
              "diagnosis \"427.31\"; answers \"" + answers + "\"");

    // A new patient (not yet in the file) is filed too: the encounter comes before the record.
    const std::string other = piece(anna.lines("TOLV APPTMTCH", {"11", "2;Beta Clinic"}).at(0), 1);
    // The diagnosis and the indication may be empty. The empty diagnosis keeps its bar, so
    // "1|0|L6||" and the answers still make five values.
    EXPECT_EQ(anna.lines("TOLVX HARLOSET", {"11", "1|0|L6||" + answers, "2", other, "T", "",
                                            "V58.61^Long-term use"}),
              Lines{"1"});
    EXPECT_EQ(count("SELECT count(*) FROM encounters"), 2);
}

TEST_F(ExitFiling, EncounterRefusalsSayWhyAndStoreNothing) {
    const std::string visit = visitString();
    const std::string answers = "^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~";
    // Fixes the patient, the indication and the last parameter, so a row states just the four
    // values that the refusals are about.
    auto params = [&](std::string values, std::string clinic, std::string theVisit,
                      std::string category) {
        return std::vector<WireParam>{"10", std::move(values), std::move(clinic),
                                      std::move(theVisit), std::move(category), "AF", "^"};
    };
    // The count of values follows from the bars: "1|EV|O2|" and the answers make 4, and the split
    // diagnosis "427|31" makes 6. A visit type of 0 is refused like an empty one.
    const struct {
        const char* what;
        std::vector<WireParam> params;
        const char* reason;
    } refused[] = {
        {"a visit string the server did not make", params("1|EV|O2|427.31|" + answers, "1",
                                                          "1;20260310.0930;A", "A"),
         "The visit \"1;20260310.0930;A\" was not made by this server for the patient."},
        {"a made-up text", params("1|EV|O2|427.31|" + answers, "1", "today", "A"),
         "The visit \"today\" was not made by this server for the patient."},
        {"another user's number", params("2|EV|O2|427.31|" + answers, "1", visit, "A"),
         "The user number \"2\" is not the signed-on user's."},
        {"four values", params("1|EV|O2|" + answers, "1", visit, "A"),
         "The encounter data must hold five values separated by \"|\", not 4."},
        {"a bar in the diagnosis", params("1|EV|O2|427|31|" + answers, "1", visit, "A"),
         "The encounter data must hold five values separated by \"|\", not 6."},
        {"no visit type", params("1|EV||427.31|" + answers, "1", visit, "A"),
         "No visit type was given."},
        {"nothing to file", params("1|EV|0|427.31|" + answers, "1", visit, "A"),
         "No visit type was given."},
        {"answers out of order", params("1|EV|O2|427.31|^AO~^SC~^IR~^EC~^MST~^HNC~^CV~^SHAD~",
                                        "1", visit, "A"),
         kUnreadableAnswers},
        {"an answer that is not 0 or 1",
         params("1|EV|O2|427.31|^SC~2^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~", "1", visit, "A"),
         kUnreadableAnswers},
        {"an unknown location", params("1|EV|O2|427.31|" + answers, "8", visit, "A"),
         "The clinic \"8\" is not a hospital location."},
        {"another category", params("1|EV|O2|427.31|" + answers, "1", visit, "X"),
         "The service category must be \"A\" or \"T\", not \"X\"."},
    };
    for (const auto& r : refused) {
        const Lines answer = anna.lines("TOLVX HARLOSET", r.params);
        ASSERT_EQ(answer.size(), 1u) << r.what;
        EXPECT_EQ(piece(answer[0], 1), "0") << r.what;
        // Compares everything behind "0^", not just piece 2, so a "^" inside the reason would show
        // up as a difference.
        EXPECT_EQ(answer[0].substr(2), std::string(r.reason) + " The encounter was not filed.")
            << r.what;
    }
    // Another patient's visit string is not this patient's.
    const Lines answer = anna.lines("TOLVX HARLOSET", {"11", "1|EV|O2||" + answers, "1", visit,
                                                       "A", "", "^"});
    // The empty diagnosis is not the cause of this refusal, since the filing for patient 11 in the
    // test above was accepted without one.
    EXPECT_EQ(piece(answer.at(0), 1), "0");
    // A record another user has open.
    EXPECT_EQ(piece(anna.lines("TOLVX HARLOSET", {"12", "1|EV|O2||" + answers, "1", visit, "A",
                                                  "", "^"})
                        .at(0),
                    2),
              "The record is in use by TEST,BEN.");
    // Counted after all the refusals, including the two outside the table.
    EXPECT_EQ(count("SELECT count(*) FROM encounters"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM audit WHERE action = 'encounter filed'"), 0);
}

} // namespace
