#pragma once

#include "broker/wire_pack.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The figures of the window header and the Demographics tab, read from their server answers:
// laboratory values, contact data, the INR chart's points, percent in goal and show rate, and
// the decision how the last INR is coloured against the goal.
namespace tolvane {

// The last hematocrit of "TOLV HCT"; some sites report a hemoglobin instead.
struct LastHct {
    QString value;
    QString date;
    bool hemoglobin = false; // the test name names a hemoglobin

    // "Last Hgb" or "Last HCT".
    QString caption() const;
};
LastHct ReadLastHct(const QStringList& answer);

// A result the lab reported only as beyond what it can measure: ">" or "<" before the value.
enum class InrLimit { none, above, below };
InrLimit InrLimitOf(QStringView value);

// One point of the INR chart; x is the date as days since 1970-01-01.
struct InrPoint {
    double x = 0;
    double y = 0;  // the value without its sign
    QString label; // the date text
    bool outside = false;
    InrLimit limit = InrLimit::none;

    bool operator==(const InrPoint&) const = default;
};

// The INR value as shown: the text after a ">" and then after a "<" (each up to a second one).
QString CutInrValue(const QString& value);

// The header's last INR value and date as texts.
struct HeaderInr {
    QString value;
    QString date;
    bool operator==(const HeaderInr&) const = default;
};

// "TOLV INR": the local INRs (newest first) as chart points, and what the header shows.
// The highest value the INR axis shows without values above it.
inline constexpr double kInrAxisMaximum = 7;

struct LocalInrs {
    QList<InrPoint> points; // in answer order from the last line to the first
    HeaderInr header;
    // Raised by local values above 7 too: a dangerously high INR must not fall off the chart.
    double axisMaximum = kInrAxisMaximum;
};
LocalInrs ReadLocalInrs(const QStringList& answer);

// "TOLV1 OUTINR": outside INRs (newest last) as blue chart points.
struct OutsideInrs {
    QList<InrPoint> points;               // from the last line to the first
    double axisMaximum = kInrAxisMaximum; // raised by outside values above 7
    HeaderInr newest;                     // the last line: value uncut, date text
};
OutsideInrs ReadOutsideInrs(const QStringList& answer);

// later(x, y): x falls on a later calendar day than y. An empty x is never later.
bool LaterDay(QDate x, QDate y);

// The header after the outside INRs were read: the newest outside INR replaces the local one when
// there is no local date or it is from a later day. outsideLater holds the comparison when one
// was made.
struct HeaderAfterOutside {
    HeaderInr header;
    std::optional<bool> outsideLater;
};
HeaderAfterOutside ApplyNewestOutsideInr(const HeaderInr& header, const HeaderInr& newestOutside,
                                         QDate today);

// Chart points from both answers, in ascending x; points of the same x keep their order.
QList<InrPoint> ChartPoints(const QList<InrPoint>& local, const QList<InrPoint>& outside);
// "INR" while no goal is known, then "INR  (Goal: " + goal + ")".
QString ChartTitle(const QString& goal);

// "TOLV3 PTADR" as the contact group shows it, with the address lines moved up over gaps.
struct ContactAddress {
    QString line1;
    QString line2;
    QString line3;
    QString cityStateZip;
    bool badAddress = false; // show the bad address warning
    bool temporary = false;  // the address is a temporary one

    // "TEMPORARY address:" or "Official Contact Information".
    QString caption() const;
};
ContactAddress ReadContactAddress(const QStringList& answer);

// "TOLV3 PTFONE" as the two telephone labels read.
struct Telephones {
    QString home; // "Home Phone: " + number + " "
    QString work; // "Work Phone: " + number + " "
};
Telephones ReadTelephones(const QStringList& answer);

// "TOLV1 PCGOAL": whether only stable visits count, and the labels.
struct PercentInGoalScope {
    bool stableOnly = true;

    QString caption() const; // "Percent in Goal (stable):" or "Percent in Goal (ALL):"
    QString flag() const;    // the second parameter: "1" or empty
    PercentInGoalScope switched() const { return {!stableOnly}; }
};
// "TOLV1 PCGOAL" as its two labels read; without any INR counted, "None" and nothing.
struct PercentInGoal {
    QString percent;     // piece 1 + "%"
    QString denominator; // "of " + piece 2 + " INR values:"
};
PercentInGoal ReadPercentInGoal(const QStringList& answer);

// "TOLV2 SHOWRATE" as its two labels read.
struct ShowRate {
    QString rate;     // piece 1 + "%", or "None"
    QString ofVisits; // "of " + piece 2 + " visits:", or empty
};
ShowRate ReadShowRate(const QStringList& answer);

// How the last-INR panel is coloured.
enum class InrColouring {
    unchanged, // the colours stay as they are
    inGoal,    // money green with black labels
    outOfGoal, // red with white labels
};
// The goal bounds when both parts of the goal text, split at "-", are numbers.
struct GoalRange {
    double low = 0;
    double high = 0;
};
std::optional<GoalRange> ReadGoalRange(const QString& goal);
InrColouring ColourForInr(const QString& value, const QString& goal);

// The recent INR text of "TOLV1 OUTINR": "^", then "^" + INR + "^" + date for every entry of
// the history with an INR from an outside lab dated fewer than six whole months from today.
// One literal parameter carries at most this many bytes on the wire.
inline constexpr qsizetype kLongestRecentInrText = broker::kLongestWireValue;

class RecentInrText {
public:
    void addEntry(const QString& entryLine, QDate today);
    const QString& text() const { return m_text; }

private:
    QString m_text = QStringLiteral("^");
};

// The hospital's own labs, whose INRs are already in "TOLV INR".
bool IsOwnLab(QStringView location);

} // namespace tolvane
