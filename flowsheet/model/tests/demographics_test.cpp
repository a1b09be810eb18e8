/*
 * Feeds caret-separated lines to the demographics readers and checks the structs, captions and
 * chart data that come back. For INRs, one reader turns local lines into points and a header,
 * another turns outside lines into points and the newest value, and later steps choose which value
 * stays in the header and merge both point lists for the chart. Each test builds its own input, so
 * the tests can run in any order. The day taken as today is a fixed argument, which keeps the date
 * limits from moving with the clock.
 */
#include "common/date_text.h"
#include "flowsheet/model/demographics.h"

#include "inr_goal_cases.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {
const QDate kToday(2025, 3, 4);
}

TEST(LastHct, HemoglobinByTestName) {
    // The pieces are value, date and test name. The name picks the caption, and both "Hemoglobin"
    // and "hgb, blood" must count as hemoglobin, so comparing with one exact name would not do.
    const LastHct hct = ReadLastHct({"38.5^03/01/2025^HCT"});
    EXPECT_EQ(hct.value, "38.5");
    EXPECT_EQ(hct.date, "03/01/2025");
    EXPECT_EQ(hct.caption(), "Last HCT");
    EXPECT_EQ(ReadLastHct({"12.1^03/01/2025^Hemoglobin"}).caption(), "Last Hgb");
    EXPECT_TRUE(ReadLastHct({"12.1^03/01/2025^hgb, blood"}).hemoglobin);
    EXPECT_EQ(ReadLastHct({}).value, "");
}

// The expected texts fit a cut after '>' followed by a cut after '<': "a>b<c" becomes "b<c" and
// then "c". A second '>' ends the piece, so ">10>x" gives "10", and "8>" gives an empty text
// because nothing follows the sign.
TEST(InrValue, Cuts) {
    struct Case {
        const char* value;
        const char* want;
    } cases[] = {{">10", "10"},  {"<1.0", "1.0"}, {"2.5", "2.5"}, {">10>x", "10"},
                 {"a>b<c", "c"}, {"", ""},        {"8>", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(CutInrValue(c.value), c.want) << c.value;
    }
}

TEST(LocalInrs, PointsOldestFirstAndTheHeader) {
    // Lines run newest first, with the value in piece 1, the date in piece 3 and the day number in
    // piece 4. Three of the five give no point: "canc" is no number, "bad" is no day number, and
    // -1 is negative.
    const LocalInrs inrs = ReadLocalInrs({
        ">10^x^03/01/2025^20148",
        "2.5^x^02/01/2025^20120",
        "canc^x^01/25/2025^20113",
        "3.1^x^01/20/2025^bad",
        "-1^x^01/01/2025^20089",
    });
    ASSERT_EQ(inrs.points.size(), 2);
    EXPECT_EQ(inrs.points[0], (InrPoint{20120, 2.5, "02/01/2025", false}));
    // The chart shows the number; the sign is kept for the time in range.
    EXPECT_EQ(inrs.points[1], (InrPoint{20148, 10, "03/01/2025", false, InrLimit::above}));
    EXPECT_EQ(inrs.header, (HeaderInr{"10", "03/01/2025"}));
    EXPECT_DOUBLE_EQ(inrs.axisMaximum, 10);
    // A highest value of 2.5 leaves the axis at kInrAxisMaximum, so the constant is a floor that
    // larger readings raise.
    EXPECT_DOUBLE_EQ(ReadLocalInrs({"2.5^x^02/01/2025^20120"}).axisMaximum, kInrAxisMaximum);

    // The header value is the newest line's, as cut, even when it is no number.
    const LocalInrs cancelled =
        ReadLocalInrs({"canc^x^03/01/2025^20148", "2.5^x^02/01/2025^20120"});
    // The date does not come from the same line as the value: it is that of the newest line that
    // gave a point, here 02/01/2025.
    EXPECT_EQ(cancelled.header, (HeaderInr{"canc", "02/01/2025"}));
    EXPECT_EQ(ReadLocalInrs({}).header, HeaderInr{});
}

TEST(OutsideInrs, PointsAxisAndNewest) {
    // Outside lines put the day number before the date, the reverse of local lines, and run oldest
    // first. Their points come back newest first, so index 0 is day 20130 and index 2 is day
    // 20100; the empty and the "bad" value are dropped.
    const OutsideInrs inrs = ReadOutsideInrs({
        "12^20100^01/10/2025",
        "^20105^01/15/2025",
        "8.5^20120^01/30/2025",
        "bad^20125^02/04/2025",
        ">9^20130^02/09/2025",
    });
    EXPECT_EQ(ReadOutsideInrs({"<0.8^20100^01/10/2025"}).points.value(0).limit, InrLimit::below);
    ASSERT_EQ(inrs.points.size(), 3);
    EXPECT_EQ(inrs.points[0], (InrPoint{20130, 9, "02/09/2025", true, InrLimit::above}));
    EXPECT_EQ(inrs.points[2], (InrPoint{20100, 12, "01/10/2025", true}));
    // The highest value sets the axis, not the last one read.
    EXPECT_DOUBLE_EQ(inrs.axisMaximum, 12);
    // Unlike the local header, the newest outside value keeps its sign: ">9" here, while the point
    // holds 9 with the limit apart.
    EXPECT_EQ(inrs.newest, (HeaderInr{">9", "02/09/2025"}));

    EXPECT_DOUBLE_EQ(ReadOutsideInrs({"2.5^20100^01/10/2025"}).axisMaximum, kInrAxisMaximum);
    EXPECT_EQ(ReadOutsideInrs({}).newest, HeaderInr{});
}

// The optional result has three states: true and false are the outcome of comparing two readable
// dates, and nullopt means no comparison was made. An equal day is not later, so local wins a tie.
// An empty header takes the outside value without comparing, while an empty outside value or an
// unreadable date on either side leaves the header alone.
TEST(OutsideInrs, NewestReplacesTheHeaderWhenLater) {
    const HeaderInr local{"10", "03/01/2025"};
    struct Case {
        HeaderInr header;
        HeaderInr outside;
        HeaderInr want;
        std::optional<bool> later;
    } cases[] = {
        {local, {">10", "03/02/2025"}, {">10", "03/02/2025"}, true},
        {local, {"2.0", "03/01/2025"}, local, false},
        {local, {"2.0", "02/01/2025"}, local, false},
        {{"", ""}, {"2.0", "02/01/2025"}, {"2.0", "02/01/2025"}, std::nullopt},
        {local, {"", "03/02/2025"}, local, std::nullopt},
        {local, {"2.0", "soon"}, local, std::nullopt},
        {{"10", "bad"}, {"2.0", "03/02/2025"}, {"10", "bad"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const HeaderAfterOutside result = ApplyNewestOutsideInr(c.header, c.outside, kToday);
        EXPECT_EQ(result.header, c.want) << c.outside.date.toStdString();
        EXPECT_EQ(result.outsideLater, c.later) << c.outside.date.toStdString();
    }
}

TEST(LaterDay, ByCalendarDay) {
    EXPECT_TRUE(LaterDay({2025, 3, 5}, {2025, 3, 4}));
    EXPECT_FALSE(LaterDay({2025, 3, 4}, {2025, 3, 4}));
    EXPECT_FALSE(LaterDay({2025, 3, 3}, {2025, 3, 4}));
    EXPECT_TRUE(LaterDay({2025, 1, 1}, {2024, 12, 31}));
    // A null date ranks before a real one, on whichever side it stands.
    EXPECT_FALSE(LaterDay({}, {2025, 3, 4}));
    EXPECT_TRUE(LaterDay({2025, 3, 4}, {}));
}

TEST(Chart, PointsAscendingAndTitle) {
    // The two lists run in opposite directions, as the readers return them, so appending one to
    // the other is not enough. Sorted by day they give 20120 local, 20120 outside, 20130, 20148.
    const QList<InrPoint> local{{20120, 2.5, "a", false}, {20148, 3, "b", false}};
    const QList<InrPoint> outside{{20130, 2, "c", true}, {20120, 2.7, "d", true}};
    const QList<InrPoint> points = ChartPoints(local, outside);
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0].label, "a"); // the same day keeps local before outside
    EXPECT_EQ(points[1].label, "d");
    EXPECT_EQ(points[2].label, "c");
    EXPECT_EQ(points[3].label, "b");
    EXPECT_EQ(ChartTitle(""), "INR");
    EXPECT_EQ(ChartTitle("2.0-3.0"), "INR  (Goal: 2.0-3.0)");
}

TEST(ContactAddress, LinesMoveUpOverGaps) {
    struct Case {
        const char* line;
        const char* l1;
        const char* l2;
        const char* l3;
        const char* csz;
    } cases[] = {
        {"1 Main St^Apt 2^Bldg C^Springfield^IL^62701", "1 Main St ", "Apt 2 ", "Bldg C ",
         "Springfield,  IL  62701 "},
        {"1 Main St^^Bldg C^Springfield^IL^62701", "1 Main St ", "Bldg C ", "",
         "Springfield,  IL  62701 "},
        {"1 Main St^^^Springfield^IL^62701", "1 Main St ", "Springfield,  IL  62701 ", "", ""},
        {"1 Main St^Apt 2^^^^", "1 Main St ", "Apt 2 ", " ", ""},
        {"1 Main St^^^^^", "1 Main St ", "", "", ""},
        {"", " ", "", "", ""},
    };
    for (const auto& c : cases) {
        const ContactAddress a = ReadContactAddress({c.line});
        EXPECT_EQ(a.line1, c.l1) << c.line;
        EXPECT_EQ(a.line2, c.l2) << c.line;
        EXPECT_EQ(a.line3, c.l3) << c.line;
        EXPECT_EQ(a.cityStateZip, c.csz) << c.line;
    }
}

TEST(ContactAddress, FlagsAndTelephones) {
    const ContactAddress plain = ReadContactAddress({"1 Main St^^^X^Y^Z^0^.111"});
    EXPECT_FALSE(plain.badAddress);
    EXPECT_EQ(plain.caption(), "Official Contact Information");
    const ContactAddress flagged = ReadContactAddress({"1 Main St^^^X^Y^Z^1^.121"});
    EXPECT_TRUE(flagged.badAddress);
    EXPECT_EQ(flagged.caption(), "TEMPORARY address:");

    const Telephones phones = ReadTelephones({"555-1234^555-9876"});
    EXPECT_EQ(phones.home, "Home Phone: 555-1234 ");
    EXPECT_EQ(phones.work, "Work Phone: 555-9876 ");
    // The label stays without a number, so two blanks remain: the one after the colon and the one
    // that follows the number.
    EXPECT_EQ(ReadTelephones({}).work, "Work Phone:  ");
}

TEST(Statistics, PercentInGoalAndShowRate) {
    const PercentInGoal pig = ReadPercentInGoal({"68^25"});
    EXPECT_EQ(pig.percent, "68%");
    EXPECT_EQ(pig.denominator, "of 25 INR values:");
    // No INR to count is no data, whether the server says so or answers 0 of 0.
    for (const QStringList& none : {QStringList{"^0"}, QStringList{"0^0"}, QStringList{}}) {
        EXPECT_EQ(ReadPercentInGoal(none).percent, "None") << none.join('|').toStdString();
        EXPECT_EQ(ReadPercentInGoal(none).denominator, "");
    }

    // The default scope covers stable patients' values, sent as "1"; the wider scope is sent as an
    // empty flag. switched() returns a new scope, which is why it can be called on a const object
    // and twice in a row.
    const PercentInGoalScope stable;
    EXPECT_EQ(stable.caption(), "Percent in Goal (stable):");
    EXPECT_EQ(stable.flag(), "1");
    EXPECT_EQ(stable.switched().caption(), "Percent in Goal (ALL):");
    EXPECT_EQ(stable.switched().flag(), "");
    EXPECT_TRUE(stable.switched().switched().stableOnly);

    const ShowRate rate = ReadShowRate({"90^10"});
    EXPECT_EQ(rate.rate, "90%");
    EXPECT_EQ(rate.ofVisits, "of 10 visits:");
    // A missing rate reads "None" even though ten visits were counted.
    EXPECT_EQ(ReadShowRate({"^10"}).rate, "None");
    EXPECT_EQ(ReadShowRate({}).ofVisits, "");
}

TEST(InrColouring, JudgesAsTheServerCountsPercentInGoal) {
    using tolvane::testing::GoalJudgement;
    // The cases come from a shared table, so colouring is held to the same judgements as other
    // users of that table. A judgement that is neither in nor out of goal must leave the colours
    // unchanged.
    for (const auto& c : tolvane::testing::kInrGoalCases) {
        const InrColouring want = c.judged == GoalJudgement::inGoal      ? InrColouring::inGoal
                                  : c.judged == GoalJudgement::outOfGoal ? InrColouring::outOfGoal
                                                                         : InrColouring::unchanged;
        EXPECT_EQ(ColourForInr(c.value, c.goal), want) << c.value << " " << c.goal;
    }
    // Two leading blanks mark a header text that is no value: its colours stay.
    EXPECT_EQ(ColourForInr("  2.5", "2.0-3.0"), InrColouring::unchanged);
}

TEST(RecentInrText, OutsideInrsOfTheLastSixMonths) {
    const auto line = [](QDate date, const char* inr, const char* lab) {
        return QStringLiteral("0,0|") + ShortDateText(date) + QStringLiteral("^1^") + inr +
               QLatin1Char('^') + lab;
    };
    const QDate twoMonthsAgo = kToday.addDays(-60);
    RecentInrText text;
    // None of these three may add anything: the first two name the own lab, once with a leading P
    // and telephone pieces, and the third has no INR.
    text.addEntry(line(twoMonthsAgo, "2.5", "NerithMC"), kToday);
    text.addEntry(line(twoMonthsAgo, "2.6", "PNerithMC|555-0000|"), kToday);
    text.addEntry(line(twoMonthsAgo, "", "Quest"), kToday);
    EXPECT_EQ(text.text(), "^");

    text.addEntry(line(twoMonthsAgo, "2.7", "Quest|555-1000|555-1001"), kToday);
    // The limit is 182 days, inclusive: 182 days back is taken and 183 is not. A date 183 days
    // ahead is refused too, as is one that cannot be read.
    text.addEntry(line(kToday.addDays(-182), "1.9", "Quest"), kToday);
    text.addEntry(line(kToday.addDays(-183), "1.8", "Quest"), kToday);
    text.addEntry(line(kToday.addDays(183), "1.7", "Quest"), kToday);
    text.addEntry("0,0|soon^1^1.6^Quest", kToday);
    // Each accepted entry appends "^", the INR, "^" and its date to the initial "^", in the order
    // added, which explains the two carets at the start.
    EXPECT_EQ(text.text(), QStringLiteral("^^2.7^") + ShortDateText(twoMonthsAgo) +
                               QStringLiteral("^1.9^") + ShortDateText(kToday.addDays(-182)));
}
