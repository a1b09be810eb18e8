/*
 * Turns answer lines, whose pieces are separated by "^", into the values, captions and chart
 * points of a patient's summary. The INR functions build on each other: the two readers yield
 * points and a newest value each, ApplyNewestOutsideInr chooses which value heads the page, and
 * ChartPoints merges the two series. ColourForInr judges a value against a goal through
 * ReadGoalRange. These functions keep no state between calls; RecentInrText is the exception,
 * gathering entries one by one into a text of limited length.
 */
#include "demographics.h"

#include "answer_lines.h"
#include "common/date_text.h"
#include "common/pieces.h"
#include "number_text.h"

#include <algorithm>
#include <cstdlib>

namespace tolvane {

namespace {

// A month of the six-month rule, in days.
constexpr double kDaysPerMonth = 30.4375;

} // namespace

QString LastHct::caption() const {
    return hemoglobin ? QStringLiteral("Last Hgb") : QStringLiteral("Last HCT");
}

LastHct ReadLastHct(const QStringList& answer) {
    const QString line = AnswerLine(answer, 1);
    LastHct hct;
    hct.value = CaretPiece(line, 1);
    hct.date = CaretPiece(line, 2);
    // Upper case makes the search ignore case; a test name with neither word is captioned as HCT.
    const QString test = CaretPiece(line, 3).toUpper();
    hct.hemoglobin =
        test.contains(QLatin1String("HGB")) || test.contains(QLatin1String("HEMOGLOBIN"));
    return hct;
}

namespace {

// CutInrValue in place.
QStringView CutInrView(QStringView cut) {
    // The part after the sign is the number: ">8.0" gives "8.0" and "<1.0" gives "1.0". The result
    // still points into the caller's text and must not outlive it.
    if (cut.contains(QLatin1Char('>'))) {
        cut = PieceView(cut, QLatin1Char('>'), 2);
    }
    if (cut.contains(QLatin1Char('<'))) {
        cut = PieceView(cut, QLatin1Char('<'), 2);
    }
    return cut;
}

} // namespace

QString CutInrValue(const QString& value) {
    const QStringView cut = CutInrView(value);
    // The view lies inside value, so the distance between the two data pointers is the start of
    // the part to copy. A null view has no such position and is answered first.
    return cut.isNull() ? QString() : value.mid(cut.data() - value.constData(), cut.size());
}

// When a text holds both signs, ">" decides.
InrLimit InrLimitOf(QStringView value) {
    if (value.contains(QLatin1Char('>'))) {
        return InrLimit::above;
    }
    return value.contains(QLatin1Char('<')) ? InrLimit::below : InrLimit::none;
}

LocalInrs ReadLocalInrs(const QStringList& answer) {
    LocalInrs result;
    QString latestDate;
    // Runs from the last line to the first, so latestDate ends up with the date of the topmost
    // line whose value can be read, charted or not.
    for (qsizetype i = answer.size() - 1; i >= 0; --i) {
        const QString& line = answer.at(i);
        // A long history has as many lines: their pieces are read in place.
        const QStringView reported = PieceView(line, QLatin1Char('^'), 1);
        const auto value = ReadDecimalNumber(CutInrView(reported));
        if (!value) {
            continue;
        }
        latestDate = CaretPiece(line, 3);
        // Negative values are no results; they stay off the chart.
        const auto x = ReadDecimalNumber(PieceView(line, QLatin1Char('^'), 4));
        // The sign was cut off for the number but is read again from the reported text: ">8.0" is
        // plotted at 8.0 and marked as above. A line without a usable x gets no point.
        if (*value >= 0 && x) {
            result.axisMaximum = std::max(result.axisMaximum, *value);
            result.points.append({*x, *value, latestDate, false, InrLimitOf(reported)});
        }
    }
    // The header value comes from the first line whether or not it reads as a number; only the
    // signs are cut off.
    result.header.value = CutInrValue(CaretPiece(AnswerLine(answer, 1), 1));
    result.header.date = latestDate;
    return result;
}

// The pieces differ from the local answer's: here the x value is piece 2 and the date piece 3,
// against pieces 4 and 3 there.
OutsideInrs ReadOutsideInrs(const QStringList& answer) {
    OutsideInrs result;
    for (qsizetype i = answer.size() - 1; i >= 0; --i) {
        const QString& line = answer.at(i);
        if (CaretPiece(line, 1).isEmpty()) {
            continue;
        }
        const auto value = ReadDecimalNumber(CutInrValue(CaretPiece(line, 1)));
        const auto x = ReadDecimalNumber(CaretPiece(line, 2));
        if (!value || !x) {
            continue;
        }
        // The highest outside value sets the axis, so that none of them is cut off.
        result.axisMaximum = std::max(result.axisMaximum, *value);
        result.points.append(
            {*x, *value, CaretPiece(line, 3), true, InrLimitOf(CaretPiece(line, 1))});
    }
    if (!answer.isEmpty()) {
        // The last line counts as the newest. Its value is taken as reported, with any ">" or "<",
        // even if the line gave no point.
        result.newest = {CaretPiece(answer.last(), 1), CaretPiece(answer.last(), 3)};
    }
    return result;
}

// An invalid x is never later, while a valid x is later than an invalid y. The same day is not
// later.
bool LaterDay(QDate x, QDate y) {
    if (!x.isValid()) {
        return false;
    }
    return !y.isValid() || x > y;
}

// The header changes only if the outside value has a readable date and is either the sole dated
// one or strictly later; on the same day the header stays. outsideLater remains empty unless two
// valid dates were really compared, so empty must not be read as "not later".
HeaderAfterOutside ApplyNewestOutsideInr(const HeaderInr& header, const HeaderInr& newestOutside,
                                         QDate today) {
    HeaderAfterOutside result{header, std::nullopt};
    if (newestOutside.value.isEmpty()) {
        return result;
    }
    const QDate outsideDate = ReadShortDate(newestOutside.date, today);
    if (!outsideDate.isValid()) {
        return result;
    }
    if (header.date.isEmpty()) {
        result.header = newestOutside;
        return result;
    }
    const QDate headerDate = ReadShortDate(header.date, today);
    if (!headerDate.isValid()) {
        return result;
    }
    result.outsideLater = LaterDay(outsideDate, headerDate);
    if (*result.outsideLater) {
        result.header = newestOutside;
    }
    return result;
}

QList<InrPoint> ChartPoints(const QList<InrPoint>& local, const QList<InrPoint>& outside) {
    // Local points are put first and the sort is stable, so at an equal x the local point precedes
    // the outside one.
    QList<InrPoint> points = local + outside;
    std::stable_sort(points.begin(), points.end(),
                     [](const InrPoint& a, const InrPoint& b) { return a.x < b.x; });
    return points;
}

QString ChartTitle(const QString& goal) {
    if (goal.isEmpty()) {
        return QStringLiteral("INR");
    }
    return QStringLiteral("INR  (Goal: ") + goal + QLatin1Char(')');
}

QString ContactAddress::caption() const {
    return temporary ? QStringLiteral("TEMPORARY address:")
                     : QStringLiteral("Official Contact Information");
}

ContactAddress ReadContactAddress(const QStringList& answer) {
    const QString line = AnswerLine(answer, 1);
    // Each line ends in this blank, so an empty piece reads as exactly " ", which is what the
    // tests for moving lines up compare with.
    const QString blank = QStringLiteral(" ");
    ContactAddress a;
    a.line1 = CaretPiece(line, 1) + blank;
    a.line2 = CaretPiece(line, 2) + blank;
    a.line3 = CaretPiece(line, 3) + blank;
    if (!(CaretPiece(line, 4).isEmpty() && CaretPiece(line, 5).isEmpty() &&
          CaretPiece(line, 6).isEmpty())) {
        a.cityStateZip = CaretPiece(line, 4) + QStringLiteral(",  ") + CaretPiece(line, 5) +
                         QStringLiteral("  ") + CaretPiece(line, 6) + blank;
    }
    // Closes gaps in two steps: an empty second line takes the third, and if that was empty too,
    // it takes the city line. With only piece 1 and the city filled, the city thus stands directly
    // below the first line.
    if (a.line2 == blank) {
        a.line2 = a.line3;
        a.line3.clear();
    }
    if (a.line2 == blank) {
        a.line2 = a.cityStateZip;
        a.cityStateZip.clear();
    }
    a.badAddress = CaretPiece(line, 7) == QLatin1String("1");
    a.temporary = CaretPiece(line, 8) == QLatin1String(".121");
    return a;
}

Telephones ReadTelephones(const QStringList& answer) {
    const QString line = AnswerLine(answer, 1);
    return {QStringLiteral("Home Phone: ") + CaretPiece(line, 1) + QLatin1Char(' '),
            QStringLiteral("Work Phone: ") + CaretPiece(line, 2) + QLatin1Char(' ')};
}

QString PercentInGoalScope::caption() const {
    return stableOnly ? QStringLiteral("Percent in Goal (stable):")
                      : QStringLiteral("Percent in Goal (ALL):");
}

QString PercentInGoalScope::flag() const {
    return stableOnly ? QStringLiteral("1") : QString();
}

// "75^8" gives "75%" and "of 8 INR values:". A count that is missing, unreadable or 0 gives
// "None", whatever the percentage says.
PercentInGoal ReadPercentInGoal(const QStringList& answer) {
    const QString line = AnswerLine(answer, 1);
    // "0%" of nothing would read as a patient never in goal.
    if (CaretPiece(line, 1).isEmpty() || ReadWholeNumber(CaretPiece(line, 2)).value_or(0) <= 0) {
        return {QStringLiteral("None"), QString()};
    }
    return {CaretPiece(line, 1) + QLatin1Char('%'),
            QStringLiteral("of ") + CaretPiece(line, 2) + QStringLiteral(" INR values:")};
}

// Only the percentage is tested, so "0^4" shows "0%" of 4 visits.
ShowRate ReadShowRate(const QStringList& answer) {
    const QString line = AnswerLine(answer, 1);
    if (CaretPiece(line, 1).isEmpty()) {
        return {QStringLiteral("None"), QString()};
    }
    return {CaretPiece(line, 1) + QLatin1Char('%'),
            QStringLiteral("of ") + CaretPiece(line, 2) + QStringLiteral(" visits:")};
}

// "2.0-3.0" gives 2 and 3. Both sides must be numbers, but their order is not checked.
std::optional<GoalRange> ReadGoalRange(const QString& goal) {
    const auto low = ReadDecimalNumber(Piece(goal, QLatin1Char('-'), 1));
    const auto high = ReadDecimalNumber(Piece(goal, QLatin1Char('-'), 2));
    if (!low || !high) {
        return std::nullopt;
    }
    return GoalRange{*low, *high};
}

// The order of the tests matters. Two leading blanks leave the colour alone before anything else
// is looked at, and a ">" or "<" means out of goal even when no goal is set. The bounds belong to
// the goal: for "2.0-3.0", 3.0 is in goal and 3.1 is not.
InrColouring ColourForInr(const QString& value, const QString& goal) {
    if (value.startsWith(QLatin1String("  "))) {
        return InrColouring::unchanged;
    }
    if (value.contains(QLatin1Char('>')) || value.contains(QLatin1Char('<'))) {
        return InrColouring::outOfGoal;
    }
    if (value.isEmpty() || goal.isEmpty() ||
        goal.compare(QLatin1String("other"), Qt::CaseInsensitive) == 0) {
        return InrColouring::unchanged;
    }
    const auto number = ReadDecimalNumber(value);
    const auto range = ReadGoalRange(goal);
    if (!number || !range) {
        return InrColouring::unchanged;
    }
    // All three in single precision, so that a value typed like a bound equals it.
    const float v = float(*number);
    if (v > float(range->high) || v < float(range->low)) {
        return InrColouring::outOfGoal;
    }
    return InrColouring::inGoal;
}

// The match is exact, including case; any other spelling counts as an outside lab.
bool IsOwnLab(QStringView location) {
    return location == QLatin1String("NerithMC") || location == QLatin1String("PNerithMC");
}

// Entries must be added oldest first, because the shortening at the end drops from the front.
void RecentInrText::addEntry(const QString& entryLine, QDate today) {
    // Most entries are the hospital's own lab's: the pieces are read in place, and the date
    // only when it is needed.
    const QStringView inr = PieceView(entryLine, QLatin1Char('^'), 3);
    if (inr.isEmpty() ||
        IsOwnLab(PieceView(PieceView(entryLine, QLatin1Char('^'), 4), QLatin1Char('|'), 1))) {
        return;
    }
    const QStringView dateText =
        PieceView(PieceView(entryLine, QLatin1Char('^'), 1), QLatin1Char('|'), 2);
    // The limit is 6 x 30.4375 = 182.625 days in either direction, so a date 182 days away is kept
    // and one 183 days away is dropped.
    const QDate date = ReadShortDate(dateText, today);
    // Whole calendar days, so the result does not depend on the time of day.
    if (!date.isValid() || std::llabs(today.daysTo(date)) >= 6 * kDaysPerMonth) {
        return;
    }
    m_text += QLatin1Char('^');
    m_text += inr;
    m_text += QLatin1Char('^');
    m_text += dateText;
    // More than the parameter can carry: the oldest values give way, so the load still reads
    // the newest ones rather than failing.
    while (m_text.size() > kLongestRecentInrText) {
        // Finds the end of the first value and date pair. In "^^2.5^d1^3.0^d2" the search from 2
        // skips the two leading carets, value is 5 and next is 8; removing 7 characters from
        // position 1 leaves "^^3.0^d2".
        const qsizetype value = m_text.indexOf(QLatin1Char('^'), 2);
        const qsizetype next = value < 0 ? -1 : m_text.indexOf(QLatin1Char('^'), value + 1);
        if (next < 0) {
            // No second pair follows, so the one just added is too long by itself and the text
            // starts again from its lone caret.
            m_text = QStringLiteral("^");
            return;
        }
        m_text.remove(1, next - 1);
    }
}

} // namespace tolvane
