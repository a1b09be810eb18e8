/*
 * Checks two stages of dose advice: ReadNomogram turns rows of text into a table or a stated
 * problem, and SuggestDoseChange applies that table to an INR, its goal, the last entry and the
 * filed weekly dose. The outcome is one of three kinds, hidden, reason or advice, and the tests
 * pin down which inputs lead to which. Inputs builds a set that leads to advice for an ordinary
 * INR such as 3.6, a test then changes the fields it is about, and Suggest runs it with the shared
 * example table unless another is passed. The table cases and the goal cases come from the two
 * included case headers.
 */
#include "flowsheet/model/nomogram.h"
#include "inr_goal_cases.h"
#include "nomogram_cases.h"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::testing::kExampleNomogramRows;

namespace {

// Fixed so that the results do not depend on the clock. Inputs spells the same day as text in the
// INR's date, so the two have to be changed together.
const QDate kToday(2026, 3, 10);

// The cases hold std::string rows while ReadNomogram takes a QStringList. The text is decoded as
// UTF-8, and no rows give an empty list, not a list with one empty line.
QStringList Lines(const std::vector<std::string>& rows) {
    QStringList lines;
    for (const std::string& row : rows) {
        lines.append(QString::fromStdString(row));
    }
    return lines;
}

// Read once, on first use, and then shared as a const table by the tests that name no table of
// their own. If its rows were refused, the tests that expect advice would fail on the kind and not
// on a row.
const NomogramTable& Example() {
    static const NomogramTable table = ReadNomogram(Lines(kExampleNomogramRows));
    return table;
}

// An INR drawn today, after the last entry of a week ago, on 35 mg a week of 5 mg tablets.
SuggestionInputs Inputs(const QString& inr, const QString& goal) {
    SuggestionInputs in;
    // The INR's date must be later than lastEntryDate below. On the same day or earlier the dose
    // filed then counts as the answer to this INR, and no advice is given.
    in.inr = {inr, QStringLiteral("03/10/2026")};
    in.goal = goal;
    in.lastEntryDate = QStringLiteral("03/03/2026");
    // 35 mg of 5 mg tablets is 7 tablets a week, the starting point of the totals expected below.
    in.filedWeeklyMilligrams = 35;
    in.pillStrength = 5;
    in.today = kToday;
    return in;
}

// The C locale fixes the decimal point, so the expected texts hold on a machine set to any
// language. A test of another locale has to call SuggestDoseChange itself.
ProtocolSuggestion Suggest(const SuggestionInputs& in, const NomogramTable& table = Example()) {
    return SuggestDoseChange(table, in, QLocale::c());
}

} // namespace

TEST(NomogramTable, UsableOnlyWhenEveryRuleHolds) {
    // In these cases refusedRow is 0 for a usable table, positive for the number of the row that
    // the problem must name, and negative for a refusal that must not be pinned on a single row.
    for (const auto& c : tolvane::testing::kNomogramTableCases) {
        SCOPED_TRACE(c.name);
        const NomogramTable table = ReadNomogram(Lines(c.rows));
        EXPECT_EQ(table.usable(), c.refusedRow == 0) << table.problem.toStdString();
        if (c.refusedRow > 0) {
            // The colon and blank belong to the match: with "row 1" alone, a problem in row 10
            // would pass as one in row 1.
            EXPECT_TRUE(table.problem.startsWith(QStringLiteral("row %1: ").arg(c.refusedRow)))
                << table.problem.toStdString();
        } else if (c.refusedRow < 0) {
            EXPECT_FALSE(table.problem.startsWith(QStringLiteral("row ")))
                << table.problem.toStdString();
        }
        // A table that is refused keeps none of its rows.
        EXPECT_EQ(table.hasRows(), c.refusedRow == 0);
    }
}

TEST(NomogramTable, NoRowsIsAClinicWithoutATable) {
    // An empty answer, an empty line and lines of blanks all mean that there is no table. As with
    // a refused table hasRows is false, but here the problem is empty, and that is why the
    // suggestion is hidden instead of giving a reason.
    for (const QStringList& answer : {QStringList{}, QStringList{""}, QStringList{" ", ""}}) {
        const NomogramTable table = ReadNomogram(answer);
        EXPECT_FALSE(table.hasRows());
        EXPECT_TRUE(table.problem.isEmpty());
        EXPECT_EQ(Suggest(Inputs("3.6", "2.0-3.0"), table).kind, ProtocolSuggestion::Kind::hidden);
    }
}

// The row limits are distances from the goal's bounds. With 2.0-3.0 the lowest row ends at 2.0 -
// 0.5 = 1.5 and the "lower 10 %" row starts at 3.0 + 1.0 = 4.0; with 2.0-2.5 that second limit
// becomes 3.5 while the first stays. A label shows a row's end as a tenth below the next start,
// yet no gap is left between rows: 1.95 still belongs to 1.5-1.9 and 3.99 to 3.1-3.9.
TEST(NomogramSuggestion, TheRowMovesWithTheGoal) {
    struct Case {
        const char* inr;
        const char* goal;
        const char* row;
    } cases[] = {
        {"1.4", "2.0-3.0", "INR below 1.5: raise 10-20 %"},
        {"1.5", "2.0-3.0", "INR 1.5-1.9: raise 5-10 %"},
        {"1.9", "2.0-3.0", "INR 1.5-1.9: raise 5-10 %"},
        {"1.95", "2.0-3.0", "INR 1.5-1.9: raise 5-10 %"},
        {"2.0", "2.0-3.0", "INR 2.0-3.0: no change"},
        {"3.0", "2.0-3.0", "INR 2.0-3.0: no change"},
        {"3.1", "2.0-3.0", "INR 3.1-3.9: lower 5-10 %"},
        {"3.6", "2.0-3.0", "INR 3.1-3.9: lower 5-10 %"},
        {"3.99", "2.0-3.0", "INR 3.1-3.9: lower 5-10 %"},
        {"4.0", "2.0-3.0", "INR 4.0-4.9: lower 10 %"},
        {"4.9", "2.0-3.0", "INR 4.0-4.9: lower 10 %"},
        {"5.0", "2.0-3.0", "INR 5.0-8.9: lower 10-15 %"},
        {"8.9", "2.0-3.0", "INR 5.0-8.9: lower 10-15 %"},
        {"9.0", "2.0-3.0", "INR 9.0 or more: no weekly change set"},
        {"12", "2.0-3.0", "INR 9.0 or more: no weekly change set"},
        // The lower goal: every row half a point down.
        {"0.9", "1.5-2.5", "INR below 1.0: raise 10-20 %"},
        {"1.0", "1.5-2.5", "INR 1.0-1.4: raise 5-10 %"},
        {"1.5", "1.5-2.5", "INR 1.5-2.5: no change"},
        {"2.6", "1.5-2.5", "INR 2.6-3.4: lower 5-10 %"},
        {"3.5", "1.5-2.5", "INR 3.5-4.4: lower 10 %"},
        {"8.4", "1.5-2.5", "INR 4.5-8.4: lower 10-15 %"},
        {"8.5", "1.5-2.5", "INR 8.5 or more: no weekly change set"},
        // The higher goal: half a point up.
        {"1.9", "2.5-3.5", "INR below 2.0: raise 10-20 %"},
        {"2.0", "2.5-3.5", "INR 2.0-2.4: raise 5-10 %"},
        {"3.5", "2.5-3.5", "INR 2.5-3.5: no change"},
        {"3.6", "2.5-3.5", "INR 3.6-4.4: lower 5-10 %"},
        {"3.6", " 2.5-3.5 ", "INR 3.6-4.4: lower 5-10 %"},
        {"9.4", "2.5-3.5", "INR 5.5-9.4: lower 10-15 %"},
        {"9.5", "2.5-3.5", "INR 9.5 or more: no weekly change set"},
        // A goal of the clinician's own: the rows below follow its lower bound, those above
        // its upper bound.
        {"1.4", "2.0-2.5", "INR below 1.5: raise 10-20 %"},
        {"2.5", "2.0-2.5", "INR 2.0-2.5: no change"},
        {"2.6", "2.0-2.5", "INR 2.6-3.4: lower 5-10 %"},
        {"3.5", "2.0-2.5", "INR 3.5-4.4: lower 10 %"},
        // Bounds without an exact binary form meet values typed like them.
        {"3.1", "2.1-3.1", "INR 2.1-3.1: no change"},
        {"1.6", "2.1-3.1", "INR 1.6-2.0: raise 5-10 %"},
        {"4.1", "2.1-3.1", "INR 4.1-5.0: lower 10 %"},
        {"5.1", "2.1-3.1", "INR 5.1-9.0: lower 10-15 %"},
        // Beyond what the lab measures: the row only when every such value falls in it.
        {">10", "2.0-3.0", "INR 9.0 or more: no weekly change set"},
        {">9.0", "2.0-3.0", "INR 9.0 or more: no weekly change set"},
        {"<1.2", "2.0-3.0", "INR below 1.5: raise 10-20 %"},
        {"<1.5", "2.0-3.0", "INR below 1.5: raise 10-20 %"},
    };
    for (const Case& c : cases) {
        const ProtocolSuggestion s = Suggest(Inputs(c.inr, c.goal));
        // Without advice there is no row to compare, so the test stops here and prints the reason
        // it got instead.
        ASSERT_EQ(s.kind, ProtocolSuggestion::Kind::advice)
            << c.inr << " " << c.goal << ": " << s.reason.toStdString();
        EXPECT_EQ(s.row, c.row) << c.inr << " " << c.goal;
    }
}

TEST(NomogramSuggestion, TheGoalRowIsWhereTheHeaderIsGreen) {
    using tolvane::testing::GoalJudgement;
    // The same cases carry the header's own judgement, so the suggestion and the header's colour
    // cannot drift apart unnoticed.
    for (const auto& c : tolvane::testing::kInrGoalCases) {
        const ProtocolSuggestion s = Suggest(Inputs(c.value, c.goal));
        // The goal row is known by the end of its label. The top row's "no weekly change set" does
        // not end in ": no change" and so is not mistaken for it.
        const bool goalRow =
            s.kind == ProtocolSuggestion::Kind::advice && s.row.endsWith(": no change");
        EXPECT_EQ(goalRow, c.judged == GoalJudgement::inGoal) << c.value << " " << c.goal;
        // Where the header gives no judgement, advice would be unfounded; hidden and reason are
        // both accepted here.
        if (c.judged == GoalJudgement::notJudged) {
            EXPECT_NE(s.kind, ProtocolSuggestion::Kind::advice) << c.value << " " << c.goal;
        }
    }
}

TEST(NomogramSuggestion, SaysWhyRatherThanSuggestSomethingWrong) {
    struct Case {
        const char* name;
        SuggestionInputs in;
        const char* says;
    };
    // Each of these three alters one date of an input that would otherwise get advice. Only an INR
    // later than the last entry is open: 03/10 against an entry of 03/10, or 02/20 against 03/03,
    // is already answered.
    SuggestionInputs noDate = Inputs("3.6", "2.0-3.0");
    noDate.inr.date.clear();
    SuggestionInputs sameDay = Inputs("3.6", "2.0-3.0");
    sameDay.lastEntryDate = QStringLiteral("03/10/2026");
    SuggestionInputs older = Inputs("3.6", "2.0-3.0");
    older.inr.date = QStringLiteral("02/20/2026");
    const Case cases[] = {
        {"no number", Inputs("CANC", "2.0-3.0"), "The INR \"CANC\" is not a result"},
        {"below zero", Inputs("-1", "2.0-3.0"), "is not a result"},
        {"zero", Inputs("0", "2.0-3.0"), "is not a result"},
        {"a sign alone", Inputs(">", "2.0-3.0"), "is not a result"},
        {"goal other", Inputs("3.6", "other"), "The goal \"other\" cannot be read"},
        {"no goal", Inputs("3.6", ""), "cannot be read"},
        {"goal the wrong way round", Inputs("3.6", "3.0-2.0"), "cannot be read"},
        {"goal of words", Inputs("3.6", "x-3.0"), "cannot be read"},
        {"above a value rows split", Inputs(">4.0", "2.0-3.0"), "only as >4.0"},
        {"below a value rows split", Inputs("<1.6", "2.0-3.0"), "only as <1.6"},
        {"the dose filed the same day answered it", sameDay, "already answered"},
        {"an INR older than the last entry", older, "already answered"},
        {"an INR without a date", noDate, "cannot be compared"},
    };
    for (const Case& c : cases) {
        const ProtocolSuggestion s = Suggest(c.in);
        EXPECT_EQ(s.kind, ProtocolSuggestion::Kind::reason) << c.name;
        EXPECT_TRUE(s.reason.contains(QString::fromUtf8(c.says)))
            << c.name << ": " << s.reason.toStdString();
        // A reason is for the screen only: the note line stays empty, so no half-made suggestion
        // can reach a note.
        EXPECT_TRUE(s.noteLine().isEmpty()) << c.name;
    }
    // No INR: nothing to show.
    EXPECT_EQ(Suggest(Inputs("", "2.0-3.0")).kind, ProtocolSuggestion::Kind::hidden);
    // Blanks count as no INR and hide the suggestion, whereas text such as "CANC" is a value that
    // has to be explained.
    EXPECT_EQ(Suggest(Inputs("  ", "2.0-3.0")).kind, ProtocolSuggestion::Kind::hidden);
    // A table the clinic cannot use is told, with where it breaks.
    const NomogramTable broken = ReadNomogram({"^L^5^10^0^0^Raise.", "L^H^0^0^0^Keep."});
    // INR 3.6 with this goal gets advice from the example table, so the reason here comes from the
    // table alone. Its problem text is repeated inside the brackets.
    const ProtocolSuggestion s = Suggest(Inputs("3.6", "2.0-3.0"), broken);
    EXPECT_EQ(s.kind, ProtocolSuggestion::Kind::reason);
    EXPECT_TRUE(s.reason.contains("cannot be read (row 2: has 6 fields, not 7)"))
        << s.reason.toStdString();
    // A patient without history: no filed dose can have answered the INR.
    SuggestionInputs first = Inputs("3.6", "2.0-3.0");
    // A missing last entry date leaves the INR open, while a missing INR date, as in noDate above,
    // blocks the advice.
    first.lastEntryDate.clear();
    first.filedWeeklyMilligrams.reset();
    EXPECT_EQ(Suggest(first).kind, ProtocolSuggestion::Kind::advice);
}

// The percentages apply to the filed total, and figures are shown with at most one decimal. INR
// 3.6 lowers by 5-10 %: 35 x 0.90 = 31.5 and 35 x 0.95 = 33.25, shown as 33.3; divided by 5 mg
// that is 6.3 to 6.7 tablets. A single percentage gives one figure instead of a range.
TEST(NomogramSuggestion, WeeklyTotalInMilligramsAndTabletsAndTheDosesToHold) {
    struct Case {
        const char* inr;
        // Both no value and 0 mean that there is no dose to start from. A pill strength of 0 only
        // drops the tablet count and keeps the milligrams.
        std::optional<double> weekly;
        double strength;
        const char* total;
        const char* hold;
    } cases[] = {
        {"3.6", 35, 5, "31.5-33.3 mg (6.3-6.7 tablets of 5 mg), from 35 mg now", "none"},
        {"3.6", 35, 2.5, "31.5-33.3 mg (12.6-13.3 tablets of 2.5 mg), from 35 mg now", "none"},
        {"1.2", 35, 5, "38.5-42 mg (7.7-8.4 tablets of 5 mg), from 35 mg now", "none"},
        {"4.5", 35, 5, "31.5 mg (6.3 tablets of 5 mg), from 35 mg now", "none or 1 dose"},
        {"6.0", 32.5, 5, "27.6-29.3 mg (5.5-5.9 tablets of 5 mg), from 32.5 mg now", "1-2 doses"},
        {"2.5", 35, 5, "35 mg (7 tablets of 5 mg), from 35 mg now", "none"},
        {"9.5", 35, 5, "no new weekly total from the protocol",
         "every dose until the provider decides"},
        {"3.6", 35, 0,
         "31.5-33.3 mg (tablets not counted: the pill strength 0 cannot be used), "
         "from 35 mg now",
         "none"},
        {"3.6", std::nullopt, 5, "none: no weekly dose was filed to start from", "none"},
        {"3.6", 0, 5, "none: no weekly dose was filed to start from", "none"},
    };
    for (const Case& c : cases) {
        SuggestionInputs in = Inputs(c.inr, "2.0-3.0");
        in.filedWeeklyMilligrams = c.weekly;
        in.pillStrength = c.strength;
        const ProtocolSuggestion s = Suggest(in);
        ASSERT_EQ(s.kind, ProtocolSuggestion::Kind::advice) << c.inr;
        EXPECT_EQ(s.weeklyTotal, c.total) << c.inr << " " << c.strength;
        EXPECT_EQ(s.hold, c.hold) << c.inr;
    }
    // The user's decimal separator in the dose figures.
    SuggestionInputs in = Inputs("3.6", "2.0-3.0");
    // A strength with a decimal of its own shows that the separator changes there too, not just in
    // the totals.
    in.pillStrength = 2.5;
    EXPECT_EQ(SuggestDoseChange(Example(), in, QLocale(QLocale::German)).weeklyTotal,
              "31,5-33,3 mg (12,6-13,3 tablets of 2,5 mg), from 35 mg now");
}

TEST(NomogramSuggestion, OneNoteLineWithTheAdvice) {
    const ProtocolSuggestion s = Suggest(Inputs("3.6", "2.0-3.0"));
    EXPECT_EQ(s.inr, "3.6 (goal 2.0-3.0)");
    EXPECT_EQ(s.advice, "Recheck the INR in 1-2 weeks.");
    // The line is put together from the fields of the same suggestion, so a change to the wording
    // of inr, row, weeklyTotal, hold or advice changes this text as well.
    EXPECT_EQ(s.noteLine(),
              "Protocol suggestion: INR 3.6 (goal 2.0-3.0), row INR 3.1-3.9: lower 5-10 %; weekly "
              "total 31.5-33.3 mg (6.3-6.7 tablets of 5 mg), from 35 mg now; doses to hold: none; "
              "advice: Recheck the INR in 1-2 weeks. Advice only: the clinician decided the dose.");
    EXPECT_FALSE(s.noteLine().contains('\n'));
}

TEST(NomogramSuggestion, FiledWeeklyMilligrams) {
    // Seven daily amounts are added up: 6 x 5 + 2.5 = 32.5.
    EXPECT_EQ(FiledWeeklyMilligrams("5|5|5|5|5|5|2.5"), 32.5);
    // An empty day counts as nothing taken, 6 x 5 = 30, but an empty text as a whole is no filed
    // dose and not a total of 0.
    EXPECT_EQ(FiledWeeklyMilligrams("5||5|5|5|5|5"), 30);
    EXPECT_EQ(FiledWeeklyMilligrams(""), std::nullopt);
    // One unreadable or negative day voids the whole week, since a sum of the remaining days would
    // pass for a real, lower dose.
    EXPECT_EQ(FiledWeeklyMilligrams("5|x|5|5|5|5|5"), std::nullopt);
    EXPECT_EQ(FiledWeeklyMilligrams("5|-5|5|5|5|5|5"), std::nullopt);
}
