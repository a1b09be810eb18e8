#pragma once

#include "demographics.h"

#include <QList>
#include <QString>
#include <optional>

// Time in therapeutic range by Rosendaal's linear interpolation between consecutive INRs.
namespace tolvane {

// Intervals between two INRs longer than this are left out: nothing is known in between.
inline constexpr int kTtrLongestGapDays = 56;

// Days counted and days in range; both over the intervals that were not left out.
struct TtrResult {
    int totalDays = 0;
    double daysInRange = 0;

    int percent() const; // rounded half up
};

// INRs of the same day (x = days since 1970-01-01) are averaged; the bounds are in range.
// Nothing when fewer than two days have an INR or no interval is short enough.
std::optional<TtrResult> RosendaalTtr(const QList<InrPoint>& inrs, GoalRange goal);

// "TTR (Rosendaal): 68% of 182 days", or "TTR (Rosendaal): not enough data" without two
// usable INRs or a numeric goal.
QString TtrText(const QList<InrPoint>& inrs, const QString& goal);

} // namespace tolvane
