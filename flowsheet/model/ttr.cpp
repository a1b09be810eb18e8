#include "ttr.h"

#include "common/date_text.h"
#include "trailer.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

qint64 DayNumber(QDate date) {
    return QDate(1970, 1, 1).daysTo(date);
}

// The length of the part of [t0, 1] on which from + (to - from) * t lies within the goal.
double FractionInRange(double from, double to, GoalRange goal, double t0) {
    if (from == to) {
        return from >= goal.low && from <= goal.high ? 1.0 - t0 : 0.0;
    }
    const double a = (goal.low - from) / (to - from);
    const double b = (goal.high - from) / (to - from);
    const double start = std::max(t0, std::min(a, b));
    const double end = std::min(1.0, std::max(a, b));
    return end > start ? end - start : 0.0;
}

// A day earlier than this starts no interval that counts (its next day would lie too far on,
// or before the 12 months) and ends none: a long history is not gathered by day in full.
qint64 EarliestCountedDay(QDate today) {
    return DayNumber(today.addMonths(-kTtrMonths)) - kTtrLongestGapDays;
}

// A value reported beyond the lab's limit lies outside the goal on its side, however close the
// limit is to the goal.
double ValueAgainst(const InrPoint& point, GoalRange goal) {
    switch (point.limit) {
    case InrLimit::above:
        return std::max(point.y, goal.high + kTtrBeyondLimitStep);
    case InrLimit::below:
        return std::min(point.y, goal.low - kTtrBeyondLimitStep);
    case InrLimit::none:
        break;
    }
    return point.y;
}

double DayValue(const QList<InrPoint>& points, GoalRange goal) {
    double total = 0;
    for (const InrPoint& point : points) {
        total += ValueAgainst(point, goal);
    }
    return total / double(points.size());
}

std::optional<GoalRange> OrderedGoal(const QString& text) {
    std::optional<GoalRange> goal = ReadGoalRange(text);
    if (goal && goal->low > goal->high) {
        std::swap(goal->low, goal->high);
    }
    return goal;
}

} // namespace

VisitGoals::VisitGoals(const History& history, const QString& recordGoal, QDate today)
    : m_recordGoal(OrderedGoal(recordGoal)) {
    // Only the days the last 12 months' intervals can start on are asked about; before them,
    // only the latest entry's goal can be in force on one of those days.
    const qint64 earliest = EarliestCountedDay(today);
    int latestBefore = -1;
    qint64 latestBeforeDay = 0;
    // A history holds few goal texts, each read once.
    QHash<QString, std::optional<GoalRange>> read;
    const auto goalOf = [&](const EntryLine& line) {
        const QString goal = line.goal();
        if (goal.isEmpty()) {
            return m_recordGoal;
        }
        auto known = read.constFind(goal);
        if (known == read.cend()) {
            known = read.insert(goal, OrderedGoal(goal));
        }
        return *known;
    };
    for (int entry = 0; entry < history.entryCount(); ++entry) {
        const EntryLine& line = history.entryLines().at(entry);
        const QDate date = ReadShortDate(line.dateText(), today);
        if (!date.isValid()) {
            continue;
        }
        const qint64 day = DayNumber(date);
        if (day < earliest) {
            if (latestBefore < 0 || day >= latestBeforeDay) { // of one day, the later entry
                latestBefore = entry;
                latestBeforeDay = day;
            }
            continue;
        }
        m_entryGoals[day] = goalOf(line);
        const QStringList& comments = history.TCommArr().at(entry);
        const TrailerPlace trailer = FindTrailer(comments);
        if (std::any_of(comments.begin() + trailer.first,
                        comments.begin() + trailer.first + trailer.count,
                        [](const QString& line) { return line == kComplexPatientLine; })) {
            m_complexDays.insert(day);
        }
    }
    if (latestBefore >= 0) {
        m_entryGoals[latestBeforeDay] = goalOf(history.entryLines().at(latestBefore));
    }
}

std::optional<GoalRange> VisitGoals::goalOn(qint64 day) const {
    auto after = m_entryGoals.upperBound(day);
    if (after == m_entryGoals.cbegin()) {
        return m_recordGoal;
    }
    return std::prev(after).value();
}

int TtrResult::percent() const {
    if (totalDays <= 0) {
        return 0;
    }
    return int(std::floor(100.0 * daysInRange / totalDays + 0.5));
}

std::optional<TtrResult> RosendaalTtr(const QList<InrPoint>& inrs, const VisitGoals& goals,
                                      const TtrScope& scope) {
    const qint64 last = DayNumber(scope.today);
    const qint64 first = DayNumber(scope.today.addMonths(-kTtrMonths));
    const qint64 earliest = EarliestCountedDay(scope.today);
    QMap<qint64, QList<InrPoint>> byDay; // sorted by day
    for (const InrPoint& point : inrs) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
            continue;
        }
        const qint64 day = std::llround(point.x);
        if (day > last || day < earliest || (scope.stableOnly && goals.complexOn(day))) {
            continue;
        }
        byDay[day].append(point);
    }
    TtrResult result;
    for (auto it = byDay.cbegin(); it != byDay.cend() && std::next(it) != byDay.cend(); ++it) {
        const auto next = std::next(it);
        const qint64 days = next.key() - it.key();
        const std::optional<GoalRange> goal = goals.goalOn(it.key());
        if (next.key() <= first || days > kTtrLongestGapDays || !goal) {
            continue;
        }
        // An interval that began before the period counts from the period's first day.
        const qint64 start = std::max(it.key(), first);
        const double t0 = double(start - it.key()) / double(days);
        result.totalDays += int(next.key() - start);
        result.daysInRange +=
            double(days) *
            FractionInRange(DayValue(it.value(), *goal), DayValue(next.value(), *goal), *goal, t0);
    }
    if (result.totalDays == 0) {
        return std::nullopt;
    }
    return result;
}

QString TtrText(const QList<InrPoint>& inrs, const VisitGoals& goals, const TtrScope& scope) {
    const QString head = QStringLiteral("TTR (Rosendaal), last %1 months: ").arg(kTtrMonths);
    const auto ttr = RosendaalTtr(inrs, goals, scope);
    if (!ttr) {
        return head + QStringLiteral("not enough data");
    }
    return head + QStringLiteral("%1 % of %2 days").arg(ttr->percent()).arg(ttr->totalDays);
}

QString TtrMethodText() {
    return QStringLiteral(
               "Time in therapeutic range by Rosendaal's method: between two INRs the value is "
               "taken to change in a straight line, and the days on which that line lies "
               "within the goal range are counted (a bound is in range).\n"
               "Over the last %1 months; an interval that began earlier counts from the first "
               "day of the period, and intervals longer than %2 days are left out.\n"
               "Each interval is measured against the goal in force at its start: the goal of "
               "the flowsheet entry of that day or before it (the record's goal before the "
               "first entry).\n"
               "A result reported beyond the lab's limit (\">10\", \"<0.8\") counts as out of "
               "range on its side.\n"
               "Like percent in goal, visits at which the patient was complex are left out "
               "while the group shows stable visits; \"Switch\" includes them.")
        .arg(kTtrMonths)
        .arg(kTtrLongestGapDays);
}

} // namespace tolvane
