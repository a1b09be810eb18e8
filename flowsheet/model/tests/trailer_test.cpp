/*
 * Checks the closing lines that filing a visit puts under its comments, from writing them to
 * keeping them through a later correction. One table of written forms serves both directions:
 * VisitTrailer must produce each form, and SplitTrailer must separate it again from the comments
 * above it. The last test runs the whole path, from a loaded history through beginEdit to the
 * lines that BuildLogCall sends, so a change to the wording of a trailer has to be made on both
 * sides.
 */
#include "flowsheet/model/history.h"
#include "flowsheet/model/trailer.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QString kEdited = "Edited by: NURSE,PAT - 01/20/2025 9:00:00 AM";

// Every form the visit filing writes, in the order of its cases.
struct Form {
    const char* what;
    // Filled by position: discharge, temporary save, complex and missed, then next draw, callback
    // and user name. The first that applies decides the form, so the discharge row writes its one
    // line although complex and missed are set too.
    TrailerFacts facts;
    QString written;
};
// Only the temporary save writes the name in small letters, and a next draw left empty still gets
// its line.
const Form kForms[] = {
    {"discharge", {true, false, true, true, "03/24/2026", "03/25/2026", "NOVAK,ALICE"},
     "Patient d/c'd from clinic - NOVAK,ALICE"},
    {"temporary save", {false, true, true, false, "03/10/2026", "", "NOVAK,ALICE"},
     "ENTRY IN PROGRESS - novak,alice"},
    {"complex with callback", {false, false, true, false, "03/24/2026", "03/25/2026", "NOVAK,ALICE"},
     "COMPLEX PATIENT\r\nNext draw: 03/24/2026\r\nCallback: 03/25/2026 -NOVAK,ALICE"},
    {"complex", {false, false, true, false, "03/24/2026", "", "NOVAK,ALICE"},
     "COMPLEX PATIENT\r\nNext draw: 03/24/2026 -NOVAK,ALICE"},
    {"missed with callback", {false, false, false, true, "03/24/2026", "03/25/2026", "NOVAK,ALICE"},
     "Missed Appt; return: 03/24/2026\r\nCallback: 03/25/2026 -NOVAK,ALICE"},
    {"next draw with time", {false, false, false, false, "03/24/2026@8:30 AM", "", "NOVAK,ALICE"},
     "Next draw: 03/24/2026@8:30 AM -NOVAK,ALICE"},
    {"no next draw", {false, false, false, false, "", "", "NOVAK,ALICE"},
     "Next draw:  -NOVAK,ALICE"},
};

} // namespace

TEST(VisitTrailer, EveryCase) {
    for (const Form& form : kForms) {
        EXPECT_EQ(VisitTrailer(form.facts), form.written) << form.what;
    }
}

TEST(SplitTrailer, KeepsEveryWrittenFormWhole) {
    for (const Form& form : kForms) {
        // Comments are held line by line, so a form written with line breaks becomes several
        // entries: the complex form with a callback gives three.
        const QStringList trailer = form.written.split(QStringLiteral("\r\n"));
        const QStringList comments = QStringList{"Dose held", "Recheck Friday"} + trailer;
        EXPECT_EQ(SplitTrailer(comments),
                  (CommentsAndTrailer{{"Dose held", "Recheck Friday"}, trailer}))
            << form.what;
        // Corrected before by a program that added its edit line behind the trailer.
        EXPECT_EQ(SplitTrailer(comments + QStringList{kEdited}),
                  (CommentsAndTrailer{{"Dose held", "Recheck Friday", kEdited}, trailer}))
            << form.what;
        // A trailer alone leaves nothing to edit.
        EXPECT_EQ(SplitTrailer(trailer), (CommentsAndTrailer{{}, trailer})) << form.what;
    }
}

// A line is taken as trailer only if it has the full written form. "Next week: call the daughter"
// and "COMPLEX PATIENT" without a draw line therefore stay comments the user can edit. An empty
// input gives one blank line, unlike a trailer alone, which gives no comment lines.
TEST(SplitTrailer, OrdinaryLastLinesStayComments) {
    const QString next = "Next draw: 01/30/2025 -nurse";
    struct Case {
        const char* what;
        QStringList comments;
        CommentsAndTrailer want;
    } cases[] = {
        {"edit line before the trailer", {"a", kEdited, next}, {{"a", kEdited}, {next}}},
        {"edit line without trailer", {"a", kEdited}, {{"a", kEdited}, {}}},
        {"edit line alone", {kEdited}, {{kEdited}, {}}},
        {"plain date", {"a", "01/30/2025"}, {{"a", "01/30/2025"}, {}}},
        {"a comment that begins like one", {"Next week: call the daughter"},
         {{"Next week: call the daughter"}, {}}},
        {"missed, said otherwise", {"Missed the bus"}, {{"Missed the bus"}, {}}},
        {"complex line without a draw line", {"a", "COMPLEX PATIENT"},
         {{"a", "COMPLEX PATIENT"}, {}}},
        {"callback line alone", {"a", "Callback: 01/31/2025 -nurse"},
         {{"a"}, {"Callback: 01/31/2025 -nurse"}}},
        {"no list", {}, {{""}, {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTrailer(c.comments), c.want) << c.what;
    }
}

TEST(SplitTrailer, CorrectionPutsTheFiledTrailerBackUnchanged) {
    // Filed by a temporary save, a discharge and a complex visit with a callback.
    const QStringList answer{
        "2,0|01/02/2025^5^2.5^NerithMC^5^35^5|5|5|5|5|5|5^Phone^^Nurse A^^^0",
        "Started", "ENTRY IN PROGRESS - nurse,pat",
        "1,0|01/09/2025^6^2.6^NerithMC^5^35^5|5|5|5|5|5|5^Phone^^Nurse A^^^0",
        "Patient d/c'd from clinic - NURSE,PAT",
        "4,0|01/16/2025^7^3.4^NerithMC^5^35^5|5|5|5|5|5|5^Phone^^Nurse A^^^0", "Dose lowered",
        "COMPLEX PATIENT", "Next draw: 01/30/2025", "Callback: 01/31/2025 -NURSE,PAT",
        "0,0|01/23/2025^8^2.2^NerithMC^5^35^5|5|5|5|5|5|5^Phone^^Nurse A^^^0"};
    const History h = History::Load(answer, QDate(2025, 3, 4));
    PatientContext editor;
    editor.userName = "NURSE,PAT";
    // The afternoon hour shows the format of the edit line: 14:05:09 becomes 2:05:09 PM, with no
    // zero before the hour.
    const QDateTime now(QDate(2025, 3, 4), QTime(14, 5, 9));
    const QString edited = "Edited by: NURSE,PAT - 03/04/2025 2:05:09 PM";
    const struct {
        int entry;
        QStringList memo;
        QStringList sent;
    } cases[] = {
        {0, {"Started"}, {"Started", edited, "ENTRY IN PROGRESS - nurse,pat"}},
        {1, {}, {edited, "Patient d/c'd from clinic - NURSE,PAT"}},
        {2,
         {"Dose lowered"},
         {"Dose lowered", edited, "COMPLEX PATIENT", "Next draw: 01/30/2025",
          "Callback: 01/31/2025 -NURSE,PAT"}},
        // Filed without comments: the placeholder is no comment, and nothing is made up.
        {3, {""}, {edited}},
    };
    for (const auto& c : cases) {
        // The state carries the trailer out of the user's sight; the memo holds only what may be
        // edited.
        const EntryEditState state = h.beginEdit(c.entry);
        EXPECT_EQ(state.memo, c.memo) << c.entry;
        EntryEditValues values;
        values.date = QDate(2025, 1, 2);
        // The tab sends no line for a memo left empty.
        values.memo = state.memo == QStringList{""} ? QStringList() : state.memo;
        // The new edit line goes between the memo and the trailer, so the trailer stays last and
        // SplitTrailer can find it at the next correction.
        EXPECT_EQ(BuildLogCall(state, values, editor, now).commentLines, c.sent) << c.entry;
    }
}
