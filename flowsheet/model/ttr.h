#pragma once

#include "demographics.h"
#include "history.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

// Time in therapeutic range by Rosendaal's linear interpolation between consecutive INRs, over
// the last 12 months, measured as percent in goal is: against the goal each flowsheet entry
// carries, and leaving out the visits at which the patient was complex while percent in goal
// does.
namespace tolvane {

// Intervals between two INRs longer than this are left out: nothing is known in between.
inline constexpr int kTtrLongestGapDays = 56;
inline constexpr int kTtrMonths = 12;
// A result reported only as beyond the lab's limit (">" or "<") counts at least this far
// outside the goal on its side: the step in which INRs are reported.
inline constexpr double kTtrBeyondLimitStep = 0.1;

// What the flowsheet history says about the days of the INRs that the last 12 months before
// today can count: the goal each entry carries (the record's goal for an entry without one)
// and the days of visits at which the patient was complex (their trailer says "COMPLEX
// PATIENT"). Of the entries before those days only the latest is kept, whose goal is in force
// when they begin.
class VisitGoals {
public:
    VisitGoals() = default;
    VisitGoals(const History& history, const QString& recordGoal, QDate today);

    // The goal in force on a day (days since 1970-01-01): that of the latest entry on or
    // before it, the record's goal before the first entry; nothing when it cannot be read.
    std::optional<GoalRange> goalOn(qint64 day) const;
    bool complexOn(qint64 day) const { return m_complexDays.contains(day); }

private:
    QMap<qint64, std::optional<GoalRange>> m_entryGoals; // by entry day
    QSet<qint64> m_complexDays;
    std::optional<GoalRange> m_recordGoal;
};

// Which INRs count and up to when.
struct TtrScope {
    QDate today;
    bool stableOnly = true; // leave out the days of complex visits
};

// Days counted and days in range; both over the intervals that were not left out.
struct TtrResult {
    int totalDays = 0;
    double daysInRange = 0;

    int percent() const; // rounded half up
};

// INRs of one day (x = days since 1970-01-01) are averaged; each interval is measured against
// the goal in force at its start, a bound being in range; an interval that begins before the
// 12 months counts from their first day. Nothing when no interval can be counted.
std::optional<TtrResult> RosendaalTtr(const QList<InrPoint>& inrs, const VisitGoals& goals,
                                      const TtrScope& scope);

// "TTR (Rosendaal), last 12 months: 81 % of 365 days", or "... not enough data".
QString TtrText(const QList<InrPoint>& inrs, const VisitGoals& goals, const TtrScope& scope);
// How the figure is made, for the label's tooltip.
QString TtrMethodText();

} // namespace tolvane
