/*
 * Loads flowsheet answers into a history and follows an entry through correction, deletion and the
 * update of the loaded rows. Loading walks the answer line by line: the counts at the head of an
 * entry line say how many comment and then complication lines follow it, so one misread count
 * shifts all later entries. Beginning an edit copies an entry into an edit state, building the log
 * call joins that state with the typed values, the editor and the time, and applying the call
 * writes the result back. An entry index counts from 0, while its grid row is one higher because
 * row 0 is the header.
 */
#include "common/pieces.h"
#include "flowsheet/model/answer_lines.h"
#include "flowsheet/model/history.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QDate kToday(2025, 3, 4);

// Counts 0,0; 2,1; a missing k; a k that is no number, and an entry number equal to the largest.
const QStringList kAnswer{
    "0,0|01/02/2025^5^2.5^NerithMC^5^35^5|5|5|5|5|5|5^Phone^^Nurse A^^^0",
    "2,1|01/16/2025^6^3.4^Quest|555-1000|555-1001^5^32.5^5|5|5|5|5|5|2.5^Letter^^Nurse B^^^1",
    "Dose lowered",
    "Next draw: 01/30/2025 -nurse",
    "Minor bleeding (gums)",
    "1|01/30/2025^7^^NerithMC^^---^^^^Nurse C",
    "Next draw: 02/13/2025 -nurse",
    "1,x|02/13/2025^7^2.0^NerithMC^5^35^5|5|5|5|5|5|5^Phone^^^^^2",
    "Stable",
};

// The patient number becomes item 0 of the log call and the user number item 6; the user name
// appears in the edit and deletion lines.
PatientContext Editor() {
    PatientContext context;
    context.patientNumber = "7";
    context.userNumber = "42";
    context.userName = "NURSE,PAT";
    return context;
}

// Hour 14 and minute 5 show both formatting rules in the edit line, which must read 2:05:09 PM.
const QDateTime kNow(kToday, QTime(14, 5, 9));

// The shortest line that still carries an entry number: no comments, no complications, and the
// number in the second piece.
QString EntryWithNumber(const QString& number) {
    return QStringLiteral("0,0|01/02/2025^") + number;
}

} // namespace

TEST(History, LoadsEntriesCommentsAndComplications) {
    // The nine lines are used up as 1, then 1+2+1, then 1+1, then 1+1, which gives four entries.
    // The missing count in "1|" and the unreadable one in "1,x|" both mean no complications, so
    // the line after each single comment starts a new entry or ends the answer.
    const History h = History::Load(kAnswer, kToday);
    ASSERT_EQ(h.entryCount(), 4);
    // An entry without comments gets the placeholder "none", whereas one without complications
    // gets an empty list.
    EXPECT_EQ(h.TCommArr()[0], QStringList({"none"}));
    EXPECT_EQ(h.TCommArr()[1], QStringList({"Dose lowered", "Next draw: 01/30/2025 -nurse"}));
    EXPECT_EQ(h.TCommArr()[2], QStringList({"Next draw: 02/13/2025 -nurse"}));
    EXPECT_EQ(h.TCommArr()[3], QStringList({"Stable"}));
    EXPECT_EQ(h.TCompArr()[0], QStringList());
    EXPECT_EQ(h.TCompArr()[1], QStringList({"Minor bleeding (gums)"}));
    EXPECT_EQ(h.TCompArr()[2], QStringList());
    EXPECT_EQ(h.TCompArr()[3], QStringList());
    // A missing name is kept as an empty text, so the list stays parallel to the entries.
    EXPECT_EQ(h.TDUZArr(), QStringList({"Nurse A", "Nurse B", "Nurse C", ""}));
    EXPECT_EQ(h.newestEntry(), 2); // the first of the two entries numbered 7
    EXPECT_EQ(h.lastEntry(), 3);
    EXPECT_EQ(h.entryLines()[1].labPhone(), "555-1000");
    EXPECT_EQ(h.entryLines()[3].visitCode(), "2");

    EXPECT_EQ(h.row(0), (HistoryRow{"01/02/2025", "2.5", "Phone", "35", ""}));
    EXPECT_EQ(h.row(1), (HistoryRow{"01/16/2025", "3.4", "Letter", "32.5", " *"}));
    EXPECT_EQ(h.row(2), (HistoryRow{"01/30/2025", "", "", "---", ""}));
    // The grid has as many rows as the answer has lines, nine, although the header and four
    // entries fill just five.
    EXPECT_EQ(h.gridRowCount(), 9);
    EXPECT_EQ(h.gridTopRow(), 1);
    // Row 0 is the header and row 5 lies past the last entry; both map to -1, which callers must
    // check before using it as an index.
    EXPECT_EQ(h.entryOfRow(0), -1);
    EXPECT_EQ(h.entryOfRow(4), 3);
    EXPECT_EQ(h.entryOfRow(5), -1);
    // Only the outside lab's INR is a recent outside INR.
    EXPECT_EQ(h.recentInrText(), "^^3.4^01/16/2025");
}

// The results fit a search that starts at entry 0 with a largest number of 0 and moves on a
// strictly larger one. So ties keep the first entry, unreadable numbers are passed over, and
// {"-4", "0"} stays at 0 because 0 is not larger than the starting value.
TEST(History, NewestEntryRules) {
    struct Case {
        QStringList numbers;
        int want;
    } cases[] = {
        {{"", "", ""}, 0}, {{"3", "5", "5"}, 1}, {{"abc", "2"}, 1},      {{"-4", "0"}, 0},
        {{"0", "x"}, 0},   {{"1", "", "2"}, 2},  {{"9", "abc", "8"}, 0},
    };
    for (const auto& c : cases) {
        QStringList answer;
        for (const QString& n : c.numbers) {
            answer.append(EntryWithNumber(n));
        }
        EXPECT_EQ(History::Load(answer, kToday).newestEntry(), c.want)
            << c.numbers.join(',').toStdString();
    }
}

TEST(History, EmptyAndMalformedAnswers) {
    const History none = History::Load({}, kToday);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.newestEntry(), -1);
    EXPECT_EQ(none.lastEntry(), -1);
    // The header row remains even when there is nothing to show.
    EXPECT_EQ(none.gridRowCount(), 1);
    EXPECT_EQ(none.recentInrText(), "^");
    // An index without an entry gives a default row, and an edit state whose entry is -1, instead
    // of reading past the lists.
    EXPECT_EQ(none.row(0), HistoryRow{});
    EXPECT_EQ(none.beginEdit(0).entry, -1);

    // Counts beyond the end of the answer take what is there.
    const History cut = History::Load({"3,2|01/02/2025^1", "only one"}, kToday);
    ASSERT_EQ(cut.entryCount(), 1);
    EXPECT_EQ(cut.TCommArr()[0], QStringList({"only one"}));
    EXPECT_TRUE(cut.TCompArr()[0].isEmpty());
    // Two complications were announced but the answer ended first, so the mark follows the lines
    // that were read and not the count.
    EXPECT_EQ(cut.row(0).comp, "");

    // A negative or unreadable comment count is none; a trailing empty line is no entry.
    const History odd =
        History::Load({"-5,1|01/02/2025^1", "a complication", "x,0|01/09/2025^2", ""}, kToday);
    ASSERT_EQ(odd.entryCount(), 2);
    EXPECT_EQ(odd.TCommArr()[0], QStringList({"none"}));
    EXPECT_EQ(odd.TCompArr()[0], QStringList({"a complication"}));
    EXPECT_EQ(odd.entryLines()[1].dateText(), "01/09/2025");
    // The trailing empty line is no entry but still counts as a line: four lines, four rows.
    EXPECT_EQ(odd.gridRowCount(), 4);
}

// An entry line finds its pieces once; every piece must read as the caret split reads it,
// however the line is cut short, ended by a character 0 or made longer.
TEST(EntryLine, PiecesReadAsTheCaretSplit) {
    // Made from a QChar because a character 0 inside a plain literal would end the text when it is
    // converted.
    const QString nul(QChar(0));
    const QString lines[] = {
        "",
        "0,0|01/02/2025",
        kAnswer[1],
        "1|01/30/2025^7^^NerithMC^^---",
        "2,1|01/16/2025^6^3.4" + nul + "^Quest^5",
        "3,2|01/16/2025" + nul + "^6",
        nul + "^6^7",
        "a^b^c^d^e^f^g^h^i^j^k^l^m^n^o^p",
        "^^^^^^^^^^^^^^",
    };
    for (const QString& text : lines) {
        EntryLine line(text);
        // The range runs past both ends on purpose: -1 and 0 lie before the first piece, and 17
        // lies after the last of the longest line, which has 16.
        for (int n = -1; n <= 17; ++n) {
            ASSERT_EQ(line.piece(n), CaretPiece(text, n)) << n << " of " << text.toStdString();
        }
        const QString first = CaretPiece(text, 1);
        EXPECT_EQ(line.dateText(), Piece(first, '|', 2)) << text.toStdString();
        const QString counts = Piece(first, '|', 1);
        // toInt gives 0 for text that is no number, and max turns a negative count into 0.
        EXPECT_EQ(line.counts().comments, std::max(0, Piece(counts, ',', 1).toInt()))
            << text.toStdString();
        EXPECT_EQ(line.counts().complications, std::max(0, Piece(counts, ',', 2).toInt()))
            << text.toStdString();
        // Editing changes the length of the text, so piece positions found earlier no longer hold.
        // Piece 9 lies behind all four edited pieces and would read wrongly if they were not found
        // again. Lines too short to hold an INR must be lengthened, since inr() has to return
        // "2.2" even for the empty line.
        line.setEdited("03/01/2025", "2.2", "Phone", "30");
        EXPECT_EQ(line.inr(), "2.2") << text.toStdString();
        EXPECT_EQ(line.piece(9), CaretPiece(line.text(), 9)) << text.toStdString();
    }
}

TEST(History, TenEntriesScrollToTheLastEight) {
    QStringList answer;
    for (int i = 0; i < 10; ++i) {
        answer.append(EntryWithNumber(QString::number(i + 1)));
    }
    const History ten = History::Load(answer, kToday);
    // Ten entries fill rows 1 to 10, so starting at row 3 shows rows 3 to 10, the last eight.
    EXPECT_EQ(ten.gridTopRow(), 3);
    EXPECT_EQ(ten.gridRowCount(), 11); // never fewer than entries plus the header row
    EXPECT_EQ(ten.newestEntry(), 9);
    answer.removeLast();
    // With nine entries the grid still starts at row 1, not at row 2 as a plain "last eight" would
    // give.
    EXPECT_EQ(History::Load(answer, kToday).gridTopRow(), 1);
}

TEST(EntryEdit, BeginLoadsTheRow) {
    const History h = History::Load(kAnswer, kToday);
    const EntryEditState s = h.beginEdit(1);
    EXPECT_EQ(s.row, 2);
    EXPECT_EQ(s.entryNumber, "6");
    EXPECT_EQ(s.loadedDate, "01/16/2025");
    // The closing "Next draw" line is split off into the trailer, so it is not edited as part of
    // the memo and can be put back at the end when the entry is logged.
    EXPECT_EQ(s.memo, QStringList({"Dose lowered"}));
    EXPECT_EQ(s.trailer, QStringList{"Next draw: 01/30/2025 -nurse"});
    EXPECT_TRUE(s.hasComplications);
    EXPECT_EQ(s.enteredBy, "Entered by: Nurse B");
    EXPECT_FALSE(h.beginEdit(0).hasComplications);
    EXPECT_EQ(h.beginEdit(3).enteredBy, "Entered by: ");
}

TEST(EntryEdit, CorrectionParameters) {
    const History h = History::Load(kAnswer, kToday);
    EntryEditValues v;
    v.date = {2025, 1, 17};
    v.inr = "3.2";
    v.notice = "Phone";
    v.weeklyDose = "32.5";
    v.memo = {"Dose lowered", "Rechecked"};
    const LogCall call = BuildLogCall(h.beginEdit(1), v, Editor(), kNow);
    using Items = QList<std::pair<QString, QString>>;
    // Items 0 to 6 are patient, entry number, date, INR, notice, weekly dose and user. Item 7
    // counts the comment lines that start at item 8, here 4: two memo lines, the edit line and the
    // trailer. The trailer must stay last, because that is where the next load looks for it.
    EXPECT_EQ(call.listParameter(), (Items{{"0", "7"},
                                           {"1", "6"},
                                           {"2", "01/17/2025"},
                                           {"3", "3.2"},
                                           {"4", "Phone"},
                                           {"5", "32.5"},
                                           {"6", "42"},
                                           {"7", "4"},
                                           {"8", "Dose lowered"},
                                           {"9", "Rechecked"},
                                           {"10", "Edited by: NURSE,PAT - 03/04/2025 2:05:09 PM"},
                                           {"11", "Next draw: 01/30/2025 -nurse"}}));
    // Empty means that complications are left as they are; removing them sends "0" instead.
    EXPECT_EQ(call.literalParameter(), "");
}

TEST(EntryEdit, DeletionParameters) {
    const History h = History::Load(kAnswer, kToday);
    EntryEditValues v;
    v.date = {2025, 2, 1}; // a deletion keeps the loaded date
    v.inr = "3.2";
    v.memo = {"typed"};
    v.deleteEntry = true;
    const LogCall call = BuildLogCall(h.beginEdit(1), v, Editor(), kNow);
    const auto items = call.listParameter();
    // Eight fixed items and one comment line: the typed memo and the trailer are both dropped, and
    // INR, notice and dose go out empty.
    ASSERT_EQ(items.size(), 9);
    EXPECT_EQ(items[2].second, "01/16/2025");
    EXPECT_EQ(items[3].second, "");
    EXPECT_EQ(items[4].second, "");
    EXPECT_EQ(items[5].second, "");
    EXPECT_EQ(items[7].second, "1");
    EXPECT_EQ(items[8].second, "Entry deleted by: NURSE,PAT on 03/04/2025");
    EXPECT_EQ(call.literalParameter(), "");

    // Removing the complications as well adds its own line ahead of the deletion line, so the
    // count in item 7 rises to 2.
    v.removeComplications = true;
    const LogCall both = BuildLogCall(h.beginEdit(1), v, Editor(), kNow);
    EXPECT_EQ(both.commentLines,
              QStringList({"Complication entry deleted by: NURSE,PAT on 03/04/2025",
                           "Entry deleted by: NURSE,PAT on 03/04/2025"}));
    EXPECT_EQ(both.listParameter()[7].second, "2");
    EXPECT_EQ(both.literalParameter(), "0");
}

TEST(EntryEdit, RemovingComplicationsAndNoTrailer) {
    const QStringList answer{"2,1|01/16/2025^6^3.4^NerithMC^5^35", "Rechecked",
                             "Edited by: NURSE,PAT - 01/20/2025 9:00:00 AM", "Bruising"};
    History h = History::Load(answer, kToday);
    const EntryEditState s = h.beginEdit(0);
    // The last comment is an earlier edit line and not a "Next draw" line, so it stays in the memo
    // and is filed again in its old place.
    EXPECT_TRUE(s.trailer.isEmpty());
    EntryEditValues v;
    v.date = {2025, 1, 16};
    v.inr = "3.4";
    v.weeklyDose = "35";
    v.memo = s.memo;
    v.removeComplications = true;
    const LogCall call = BuildLogCall(s, v, Editor(), kNow);
    EXPECT_EQ(call.commentLines,
              QStringList({"Rechecked", "Edited by: NURSE,PAT - 01/20/2025 9:00:00 AM",
                           "Complication entry deleted by: NURSE,PAT on 03/04/2025",
                           "Edited by: NURSE,PAT - 03/04/2025 2:05:09 PM"}));

    // The loaded history is brought up to date from the call itself, without another load.
    // Removing the complications empties their list, and the mark in the row goes with it.
    h.applyLogged(0, call);
    EXPECT_EQ(h.row(0), (HistoryRow{"01/16/2025", "3.4", "", "35", ""}));
    EXPECT_EQ(h.TCommArr()[0], call.commentLines);
    EXPECT_TRUE(h.TCompArr()[0].isEmpty());
}

TEST(EntryEdit, AppliedCorrectionShowsInTheRow) {
    History h = History::Load(kAnswer, kToday);
    EntryEditValues v;
    v.date = {2025, 1, 3};
    v.inr = "2.8";
    v.notice = "Letter";
    v.weeklyDose = "35";
    v.memo = {};
    const LogCall call = BuildLogCall(h.beginEdit(0), v, Editor(), kNow);
    // Filed without comments: nothing to keep but the edit line, and no trailer made up.
    EXPECT_EQ(call.commentLines, QStringList({"Edited by: NURSE,PAT - 03/04/2025 2:05:09 PM"}));
    // Index 0 must be the entry the call was built from, since applyLogged is told separately
    // which entry to change.
    h.applyLogged(0, call);
    EXPECT_EQ(h.row(0), (HistoryRow{"01/03/2025", "2.8", "Letter", "35", ""}));
    EXPECT_EQ(h.entryLines()[0].dailyMilligrams(), "5|5|5|5|5|5|5"); // other pieces untouched
    EXPECT_EQ(h.TCommArr()[0], call.commentLines);
    EXPECT_EQ(h.row(1).comp, " *"); // other entries untouched
}

TEST(LabFields, OwnLabHasNoLocation) {
    const History h = History::Load(kAnswer, kToday);
    EXPECT_EQ(LabFieldsOf(h.entryLines()[1]), (LabFields{"Quest", "555-1000", "555-1001"}));
    EXPECT_EQ(LabFieldsOf(h.entryLines()[0]), (LabFields{"", "", ""}));
    // The leading P still marks the own lab, so the location is empty, but the telephone numbers
    // on the line are kept.
    EXPECT_EQ(LabFieldsOf(EntryLine("0,0|x^1^^PNerithMC|555-1|555-2")),
              (LabFields{"", "555-1", "555-2"}));
}

TEST(History, HugeCountsEndTheAnswer) {
    // Counts as large as a whole number goes must not wrap the line pointer.
    const History h =
        History::Load({"2147483647,0|01/02/2025^1", "a", "1,2147483647|01/03/2025^2"}, kToday);
    ASSERT_EQ(h.entryCount(), 1);
    // The third line looks like an entry, yet the first entry's count claims it as a comment, so
    // one entry remains and its own huge count is not read.
    EXPECT_EQ(h.TCommArr()[0], QStringList({"a", "1,2147483647|01/03/2025^2"}));
    // The same limit applies to the complication count, which is taken after the comments.
    const History k = History::Load({"0,2147483647|01/02/2025^1", "c"}, kToday);
    ASSERT_EQ(k.entryCount(), 1);
    EXPECT_EQ(k.TCompArr()[0], QStringList({"c"}));
}
