#include "common/date_text.h"
#include "flowsheet/model/ttr.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QDate kToday(2026, 3, 10);
// Day 0 of the cases: well inside the last 12 months.
const QDate kDayZero = kToday.addDays(-100);

qint64 Day(int day) {
    return QDate(1970, 1, 1).daysTo(kDayZero.addDays(day));
}

struct Inr {
    int day;
    double value;
    InrLimit limit = InrLimit::none;
};
QList<InrPoint> Inrs(std::initializer_list<Inr> inrs) {
    QList<InrPoint> points;
    for (const Inr& inr : inrs) {
        points.append({double(Day(inr.day)), inr.value, QString(), false, inr.limit});
    }
    return points;
}

// A history of entries (day, goal, complex) with the record's goal after them.
VisitGoals Goals(std::initializer_list<std::tuple<int, const char*, bool>> entries,
                 const QString& recordGoal = "2.0-3.0") {
    QStringList answer;
    for (const auto& [day, goal, complex] : entries) {
        answer << QStringLiteral("%1,0|%2^1^2.5^NerithMC^5^35^5|5|5|5|5|5|5^Phone^^NURSE^AF^%3^0")
                      .arg(complex ? 2 : 1)
                      .arg(ShortDateText(kDayZero.addDays(day)), QString::fromLatin1(goal));
        if (complex) {
            answer << kComplexPatientLine;
        }
        answer << "Next draw: soon -NURSE";
    }
    return VisitGoals(History::Load(answer, kToday), recordGoal, kToday);
}

const TtrScope kStable{kToday, true};

} // namespace

TEST(RosendaalTtr, InterpolatesBetweenInrs) {
    struct Case {
        const char* what;
        QList<InrPoint> inrs;
        int totalDays;
        double inRange;
    } cases[] = {
        {"rise through the lower bound", Inrs({{0, 1.6}, {10, 2.6}}), 10, 6},
        {"fall through the upper bound", Inrs({{0, 3.5}, {10, 2.5}}), 10, 5},
        {"across the whole range", Inrs({{0, 1.0}, {20, 4.0}}), 20, 20.0 / 3},
        {"steady in range", Inrs({{0, 2.5}, {14, 2.5}}), 14, 14},
        {"steady on a bound", Inrs({{0, 3.0}, {7, 3.0}}), 7, 7},
        {"steady below", Inrs({{0, 1.5}, {7, 1.5}}), 7, 0},
        {"same day averaged", Inrs({{0, 1.0}, {0, 2.2}, {10, 2.6}}), 10, 6},
        {"unsorted input", Inrs({{10, 2.6}, {0, 1.6}}), 10, 6},
        {"gap of 56 days kept", Inrs({{0, 2.5}, {56, 2.5}}), 56, 56},
        {"gap over 56 days left out", Inrs({{0, 2.5}, {7, 2.5}, {64, 1.0}}), 7, 7},
        // A sign puts the value beyond the goal on its side, however close its number is.
        {"above the limit", Inrs({{0, 2.5}, {10, 2.5, InrLimit::above}}), 10, 10 * 0.5 / 0.6},
        {"below the limit", Inrs({{0, 2.5}, {10, 2.5, InrLimit::below}}), 10, 10 * 0.5 / 0.6},
        {"far above the limit", Inrs({{0, 2.5}, {10, 10.0, InrLimit::above}}), 10, 10 * 0.5 / 7.5},
        {"steady beyond the limit", Inrs({{0, 3.0, InrLimit::above}, {7, 3.0, InrLimit::above}}), 7,
         0},
    };
    for (const auto& c : cases) {
        const auto ttr = RosendaalTtr(c.inrs, Goals({}), kStable);
        ASSERT_TRUE(ttr) << c.what;
        EXPECT_EQ(ttr->totalDays, c.totalDays) << c.what;
        EXPECT_NEAR(ttr->daysInRange, c.inRange, 1e-9) << c.what;
    }
}

TEST(RosendaalTtr, LastTwelveMonthsOnly) {
    const int first = int(kDayZero.daysTo(kToday.addMonths(-12)));
    const int today = int(kDayZero.daysTo(kToday));
    // Years before, an interval across the period's first day, one ending today, one after it.
    const QList<InrPoint> inrs = Inrs({{first - 400, 1.0},
                                       {first - 390, 1.0},
                                       {first - 10, 1.0},
                                       {first + 10, 3.0},
                                       {today, 3.0},
                                       {today + 7, 1.0}});
    const auto ttr = RosendaalTtr(inrs, Goals({}), kStable);
    ASSERT_TRUE(ttr);
    // 10 days counted of the interval across the start, all in range (2.0 to 3.0); the
    // intervals longer than 56 days and the one after today are left out.
    EXPECT_EQ(ttr->totalDays, 10);
    EXPECT_NEAR(ttr->daysInRange, 10, 1e-9);
    const auto later = RosendaalTtr(inrs + Inrs({{first + 50, 3.0}}), Goals({}), kStable);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->totalDays, 50);
    // The longest interval that still reaches into the period starts 55 days before it.
    const auto edge = RosendaalTtr(Inrs({{first - 86, 2.5}, {first - 55, 2.5}, {first + 1, 2.5}}),
                                   Goals({}), kStable);
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->totalDays, 1);
}

TEST(RosendaalTtr, EachIntervalAgainstTheGoalOfItsEntry) {
    const QList<InrPoint> inrs = Inrs({{0, 2.2}, {10, 2.2}, {20, 2.2}});
    // The goal was raised at the visit of day 10; today's goal would call all 20 days out.
    const VisitGoals goals = Goals({{0, "2.0-3.0", false}, {10, "2.5-3.5", false}}, "2.5-3.5");
    const auto ttr = RosendaalTtr(inrs, goals, kStable);
    ASSERT_TRUE(ttr);
    EXPECT_EQ(ttr->totalDays, 20);
    EXPECT_NEAR(ttr->daysInRange, 10, 1e-9);
    // An entry without a goal of its own stands for the record's goal; before any entry the
    // record's goal holds too.
    EXPECT_EQ(Goals({{10, "", false}}, "1.5-2.5").goalOn(Day(10))->high, 2.5);
    EXPECT_EQ(Goals({{10, "2.0-3.0", false}}, "1.5-2.5").goalOn(Day(5))->high, 2.5);
    EXPECT_FALSE(Goals({{10, "other", false}}).goalOn(Day(12)));
    // Of the entries long before the 12 months, the latest (the later one of its day) holds
    // until the next entry.
    const VisitGoals old = Goals({{-1000, "1.5-2.5", false},
                                  {-500, "3.0-4.0", false},
                                  {-500, "2.5-3.5", false},
                                  {-900, "1.0-2.0", false},
                                  {10, "2.0-3.0", false}});
    EXPECT_EQ(old.goalOn(Day(0))->low, 2.5);
    EXPECT_EQ(old.goalOn(Day(10))->low, 2.0);
}

TEST(RosendaalTtr, ComplexVisitsLeftOutWhilePercentInGoalDoes) {
    const QList<InrPoint> inrs = Inrs({{0, 2.5}, {10, 5.0}, {20, 2.5}});
    const VisitGoals goals = Goals({{0, "2.0-3.0", false}, {10, "2.0-3.0", true}});
    const auto stable = RosendaalTtr(inrs, goals, kStable);
    ASSERT_TRUE(stable);
    EXPECT_EQ(stable->totalDays, 20);
    EXPECT_NEAR(stable->daysInRange, 20, 1e-9);
    const auto all = RosendaalTtr(inrs, goals, {kToday, false});
    ASSERT_TRUE(all);
    EXPECT_NEAR(all->daysInRange, 4, 1e-9);
}

TEST(RosendaalTtr, NotEnoughData) {
    EXPECT_FALSE(RosendaalTtr({}, Goals({}), kStable));
    EXPECT_FALSE(RosendaalTtr(Inrs({{0, 2.5}}), Goals({}), kStable));
    EXPECT_FALSE(RosendaalTtr(Inrs({{0, 2.5}, {0, 2.7}}), Goals({}), kStable));
    EXPECT_FALSE(RosendaalTtr(Inrs({{0, 2.5}, {60, 2.7}}), Goals({}), kStable));
    EXPECT_FALSE(RosendaalTtr(Inrs({{0, 2.5}, {10, 2.7}}), Goals({}, "other"), kStable));
}

TEST(TtrText, SaysThePeriod) {
    EXPECT_EQ(TtrText(Inrs({{0, 1.6}, {10, 2.6}}), Goals({}), kStable),
              "TTR (Rosendaal), last 12 months: 60 % of 10 days");
    EXPECT_EQ(TtrText(Inrs({{0, 1.0}, {20, 4.0}}), Goals({}), kStable),
              "TTR (Rosendaal), last 12 months: 33 % of 20 days");
    EXPECT_EQ(TtrText(Inrs({{0, 1.6}, {10, 2.6}}), Goals({}, ""), kStable),
              "TTR (Rosendaal), last 12 months: not enough data");
    EXPECT_EQ(TtrText(Inrs({{0, 2.5}}), Goals({}), kStable),
              "TTR (Rosendaal), last 12 months: not enough data");
}
