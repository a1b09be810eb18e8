#include "flowsheet/model/ttr.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {
QList<InrPoint> Inrs(std::initializer_list<std::pair<double, double>> dayAndValue) {
    QList<InrPoint> points;
    for (const auto& [day, value] : dayAndValue) {
        points.append({20000 + day, value, QString(), false});
    }
    return points;
}
const GoalRange kGoal{2.0, 3.0};
} // namespace

TEST(RosendaalTtr, Table) {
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
    };
    for (const auto& c : cases) {
        const auto ttr = RosendaalTtr(c.inrs, kGoal);
        ASSERT_TRUE(ttr) << c.what;
        EXPECT_EQ(ttr->totalDays, c.totalDays) << c.what;
        EXPECT_NEAR(ttr->daysInRange, c.inRange, 1e-9) << c.what;
    }
}

TEST(RosendaalTtr, NotEnoughData) {
    EXPECT_FALSE(RosendaalTtr({}, kGoal));
    EXPECT_FALSE(RosendaalTtr(Inrs({{0, 2.5}}), kGoal));
    EXPECT_FALSE(RosendaalTtr(Inrs({{0, 2.5}, {0, 2.7}}), kGoal));
    EXPECT_FALSE(RosendaalTtr(Inrs({{0, 2.5}, {60, 2.7}}), kGoal));
}

TEST(TtrText, Texts) {
    EXPECT_EQ(TtrText(Inrs({{0, 1.6}, {10, 2.6}}), "2.0-3.0"), "TTR (Rosendaal): 60% of 10 days");
    EXPECT_EQ(TtrText(Inrs({{0, 1.0}, {20, 4.0}}), "2.0-3.0"), "TTR (Rosendaal): 33% of 20 days");
    EXPECT_EQ(TtrText(Inrs({{0, 1.6}, {10, 2.6}}), "other"), "TTR (Rosendaal): not enough data");
    EXPECT_EQ(TtrText(Inrs({{0, 1.6}, {10, 2.6}}), ""), "TTR (Rosendaal): not enough data");
    EXPECT_EQ(TtrText(Inrs({{0, 2.5}}), "2.0-3.0"), "TTR (Rosendaal): not enough data");
}
