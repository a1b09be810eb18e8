/*
 * Feeds literal answer lines to the utilities functions and compares the labels, day counts and
 * overdue texts they give. The clinic load is tested as a chain: ReadClinicLoad turns lines into
 * days with counts, and EveryDayOfLoad lays these over a fixed span. Both take today as an
 * argument, here 10 March 2026, so the results do not change with the clock.
 */
#include "flowsheet/model/utilities.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tolvane;

TEST(UtilitiesAnswers, PercentInGoalLabel) {
    // An empty list is no answer at all, unlike the list with one empty line below, which is an
    // answer that reports no activity.
    EXPECT_FALSE(ReadPercentInGoalAnswer({}, QStringLiteral("Main"), QStringLiteral("30")));

    const auto none =
        ReadPercentInGoalAnswer({QString()}, QStringLiteral("Main"), QStringLiteral("30"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->label, QStringLiteral("Main: No Activity Last 30 days."));
    EXPECT_TRUE(none->patients.isEmpty());

    const auto some = ReadPercentInGoalAnswer(
        {QStringLiteral("85"), QStringLiteral("DOE,JANE"), QStringLiteral("ROE,RICHARD")},
        QStringLiteral("Main"), QStringLiteral("30"));
    ASSERT_TRUE(some);
    EXPECT_EQ(some->label, QStringLiteral("Main: 85% Last 30 days."));
    EXPECT_EQ(some->patients,
              (QStringList{QStringLiteral("DOE,JANE"), QStringLiteral("ROE,RICHARD")}));
}

TEST(UtilitiesAnswers, ClinicLoadBecomesOneBarPerDay) {
    const QDate today(2026, 3, 10);
    // Two of the five lines survive: "no" is not a date, the Monday line ends without a count, and
    // the empty line does not match.
    const QList<DayLoad> load = ReadClinicLoad(
        {QStringLiteral("03/12/2026 Thu   2"), QStringLiteral("3/24/26 Tue 11"),
         QStringLiteral("no date here 3"), QStringLiteral("03/30/2026 Mon"), QString()},
        today);
    EXPECT_EQ(load, (QList<DayLoad>{{QDate(2026, 3, 12), 2}, {QDate(2026, 3, 24), 11}}));

    const QList<DayLoad> days = EveryDayOfLoad(
        load + QList<DayLoad>{{QDate(2026, 3, 9), 5}, {QDate(2026, 4, 24), 1}}, today);
    // The index is the distance from today, so 12 March is at 2 and 24 March at 14. The size is
    // asserted first because the checks below index into the list.
    ASSERT_EQ(days.size(), kClinicLoadDays);
    EXPECT_EQ(days.first(), (DayLoad{today, 0}));
    EXPECT_EQ(days[2], (DayLoad{QDate(2026, 3, 12), 2}));
    EXPECT_EQ(days[14], (DayLoad{QDate(2026, 3, 24), 11}));
    // Yesterday and the 46th day lie outside the span.
    EXPECT_EQ(days.last(), (DayLoad{QDate(2026, 4, 23), 0}));
}

TEST(UtilitiesAnswers, ADayListedTwiceWithHugeCountsStaysAtTheTop) {
    const QDate today(2026, 3, 10);
    const QList<DayLoad> load = ReadClinicLoad(
        {QStringLiteral("03/12/2026 Thu 2026220366"), QStringLiteral("03/12/2026 Thu 2026220360"),
         QStringLiteral("03/13/2026 Fri 99999999999")},
        today);
    // A count past what an int holds is no count; the day's sum stops at the top.
    ASSERT_EQ(load.size(), 2);
    // The first two counts fit an int one by one, but their sum, 4052440726, is past 2147483647.
    // The 13 March line was dropped on reading, so that day keeps its 0.
    const QList<DayLoad> days = EveryDayOfLoad(load, today);
    EXPECT_EQ(days[2].patients, std::numeric_limits<int>::max());
    EXPECT_EQ(days[3].patients, 0);
}

// The two lines cover the plural and the singular of "day".
TEST(UtilitiesAnswers, OverdueLines) {
    EXPECT_EQ(OverdueTexts({QStringLiteral("22^LONG,AGO^0022^02/01/2026^37"),
                            QStringLiteral("25^NEVER,SEEN^0025^03/09/2026^1")}),
              (QStringList{QStringLiteral("LONG,AGO (0022): due 02/01/2026, 37 days overdue"),
                           QStringLiteral("NEVER,SEEN (0025): due 03/09/2026, 1 day overdue")}));
    EXPECT_EQ(ClinicNumberOf(QStringLiteral("12;Main Clinic")), QStringLiteral("12"));
    EXPECT_EQ(ClinicNumberOf(QStringLiteral("12")), QStringLiteral("12"));
}
