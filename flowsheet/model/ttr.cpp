#include "ttr.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// The length of the part of [0, 1] on which from + (to - from) * t lies within the goal.
double FractionInRange(double from, double to, GoalRange goal) {
    if (from == to) {
        return from >= goal.low && from <= goal.high ? 1.0 : 0.0;
    }
    const double a = (goal.low - from) / (to - from);
    const double b = (goal.high - from) / (to - from);
    const double start = std::max(0.0, std::min(a, b));
    const double end = std::min(1.0, std::max(a, b));
    return end > start ? end - start : 0.0;
}

} // namespace

int TtrResult::percent() const {
    if (totalDays <= 0) {
        return 0;
    }
    return int(std::floor(100.0 * daysInRange / totalDays + 0.5));
}

std::optional<TtrResult> RosendaalTtr(const QList<InrPoint>& inrs, GoalRange goal) {
    if (goal.low > goal.high) {
        std::swap(goal.low, goal.high);
    }
    struct Sum {
        double total = 0;
        int count = 0;
    };
    QMap<qint64, Sum> byDay; // sorted by day
    for (const InrPoint& point : inrs) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            continue;
        }
        Sum& sum = byDay[qint64(std::llround(point.x))];
        sum.total += point.y;
        ++sum.count;
    }
    if (byDay.size() < 2) {
        return std::nullopt;
    }
    TtrResult result;
    auto previous = byDay.cbegin();
    for (auto it = std::next(byDay.cbegin()); it != byDay.cend(); previous = it++) {
        const qint64 days = it.key() - previous.key();
        if (days > kTtrLongestGapDays) {
            continue;
        }
        const double from = previous->total / previous->count;
        const double to = it->total / it->count;
        result.totalDays += int(days);
        result.daysInRange += double(days) * FractionInRange(from, to, goal);
    }
    if (result.totalDays == 0) {
        return std::nullopt;
    }
    return result;
}

QString TtrText(const QList<InrPoint>& inrs, const QString& goal) {
    const auto range = ReadGoalRange(goal);
    const auto ttr = range ? RosendaalTtr(inrs, *range) : std::nullopt;
    if (!ttr) {
        return QStringLiteral("TTR (Rosendaal): not enough data");
    }
    return QStringLiteral("TTR (Rosendaal): %1% of %2 days")
        .arg(ttr->percent())
        .arg(ttr->totalDays);
}

} // namespace tolvane
