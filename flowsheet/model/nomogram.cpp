/*
 * Turns the clinic's "^"-separated protocol lines into checked rows and words the one row that
 * answers an INR. ReadNomogram parses each line with ReadRow, then TableProblem checks the rows
 * against each other; a failure empties the rows and leaves a problem text. SuggestDoseChange
 * depends on those checks, because it dereferences edges that TableProblem requires. It turns down
 * unusable inputs one after another, finds the row with RowIndexFor or by the lab's limit, and has
 * RangeText, ChangeText, WeeklyTotalText and HoldText describe it.
 */
#include "nomogram.h"

#include "common/date_text.h"
#include "number_text.h"

#include <QRegularExpression>
#include <cmath>

namespace tolvane {

namespace {

// Two edges, two ends of the dose change, two hold counts and the advice, in that order.
constexpr int kRowFields = 7;
// Offsets and percentages are typed with at most two decimals; this absorbs their sums.
constexpr double kEdgeTolerance = 1e-9;

// Sign and number form one optional group, so a bare "L" matches while "L0.5" without a sign does
// not.
const QRegularExpression& EdgePattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([LH])(?:([+-])(\d{1,2}(?:\.\d{1,2})?))?$)"));
    return pattern;
}

const QRegularExpression& PercentPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?\d{1,3}(?:\.\d{1,2})?$)"));
    return pattern;
}

QString EdgeText(const NomogramEdge& edge) {
    QString text =
        edge.bound == NomogramEdge::Bound::low ? QStringLiteral("L") : QStringLiteral("H");
    // Fifteen digits give the offset back as typed, 0.1 and not 0.10000000000000001. The sign is
    // written apart, so the number is taken absolute.
    if (edge.offset != 0) {
        text += (edge.offset > 0 ? QLatin1Char('+') : QLatin1Char('-')) +
                QString::number(std::abs(edge.offset), 'g', 15);
    }
    return text;
}

QString EdgeText(const std::optional<NomogramEdge>& edge) {
    return edge ? EdgeText(*edge) : QStringLiteral("(none)");
}

// One edge of a row; false with the problem when the text is none.
bool ReadEdge(const QString& text, const QString& which, std::optional<NomogramEdge>& edge,
              QString& problem) {
    const QString t = text.trimmed();
    // An empty edge is no error here: it leaves the row open on that side, and TableProblem later
    // decides whether this row may be.
    if (t.isEmpty()) {
        edge.reset();
        return true;
    }
    const QRegularExpressionMatch m = EdgePattern().match(t);
    if (!m.hasMatch()) {
        problem = QStringLiteral("the %1 edge \"%2\" is not L or H with an offset such as L-0.5 "
                                 "or H+1")
                      .arg(which, t);
        return false;
    }
    NomogramEdge e;
    e.bound =
        m.captured(1) == QLatin1String("L") ? NomogramEdge::Bound::low : NomogramEdge::Bound::high;
    // For "L" the third group took no part and the offset keeps its default 0; "L-0.5" gives 0.5 *
    // -1 = -0.5.
    if (m.capturedLength(3) > 0) {
        e.offset = m.captured(3).toDouble() * (m.captured(2) == QLatin1String("-") ? -1 : 1);
    }
    // The pattern admits offsets up to 99.99, so the limit needs its own test; exactly 20 still
    // passes.
    if (std::abs(e.offset) > kFurthestNomogramOffset) {
        problem = QStringLiteral("the %1 edge \"%2\" lies more than %3 from the goal")
                      .arg(which, t)
                      .arg(kFurthestNomogramOffset);
        return false;
    }
    edge = e;
    return true;
}

bool ReadPercent(const QString& text, std::optional<double>& value, QString& problem) {
    const QString t = text.trimmed();
    if (!PercentPattern().match(t).hasMatch()) {
        problem =
            QStringLiteral("the dose change \"%1\" is not a percentage such as -10 or 15").arg(t);
        return false;
    }
    const double v = t.toDouble();
    // Three digits match the pattern, so 150 gets this far and is refused here. Both -100 and 100
    // pass.
    if (v < -100 || v > 100) {
        problem = QStringLiteral("the dose change %1 lies outside -100 to 100").arg(t);
        return false;
    }
    value = v;
    return true;
}

bool ReadHold(const QString& text, int& value, QString& problem) {
    const QString t = text.trimmed();
    // "all" becomes 8, one more than the most doses that can be counted, so ReadRow can compare
    // both ends as plain numbers: "2" with "all" is in order, "all" with "2" is not.
    if (t.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        value = kHoldAll;
        return true;
    }
    bool ok = false;
    const int n = t.toInt(&ok);
    // The size test refuses forms that toInt would take, such as "07" or "+3".
    if (!ok || n < 0 || n > kMostDosesHeld || t.size() != 1) {
        problem = QStringLiteral("the doses to hold \"%1\" are not 0 to 7 or all").arg(t);
        return false;
    }
    value = n;
    return true;
}

// Reads a line such as "H^H+1^-10^-5^0^1^Recheck". The tests stop at the first failure, whose text
// stays in problem; ReadNomogram puts the row number in front.
std::optional<NomogramRow> ReadRow(const QString& line, QString& problem) {
    const QStringList p = line.split(QLatin1Char('^'));
    // A "^" inside the advice makes an eighth field, so the line fails instead of losing part of
    // its advice.
    if (p.size() != kRowFields) {
        problem = QStringLiteral("has %1 fields, not %2").arg(p.size()).arg(kRowFields);
        return std::nullopt;
    }
    NomogramRow row;
    if (!ReadEdge(p[0], QStringLiteral("lower"), row.from, problem) ||
        !ReadEdge(p[1], QStringLiteral("upper"), row.to, problem)) {
        return std::nullopt;
    }
    // Both ends empty means that the row sets no change, which is not the same as "0" and "0", an
    // explicit "no change". After this block both ends are set or neither is, so ChangeText and
    // WeeklyTotalText test just changeLowest.
    const bool noChange = p[2].trimmed().isEmpty() && p[3].trimmed().isEmpty();
    if (!noChange) {
        if (p[2].trimmed().isEmpty() || p[3].trimmed().isEmpty()) {
            problem = QStringLiteral("gives only one end of the dose change");
            return std::nullopt;
        }
        if (!ReadPercent(p[2], row.changeLowest, problem) ||
            !ReadPercent(p[3], row.changeHighest, problem)) {
            return std::nullopt;
        }
        // The order is signed: -10 to -5 passes, -5 to -10 does not. ChangeText relies on this
        // when it swaps the ends of a reduction.
        if (*row.changeLowest > *row.changeHighest) {
            problem = QStringLiteral("the dose change runs from %1 down to %2; give the lower "
                                     "end first")
                          .arg(p[2].trimmed(), p[3].trimmed());
            return std::nullopt;
        }
    }
    if (!ReadHold(p[4], row.holdFewest, problem) || !ReadHold(p[5], row.holdMost, problem)) {
        return std::nullopt;
    }
    if (row.holdFewest > row.holdMost) {
        problem = QStringLiteral("holds at least %1 but at most %2 doses")
                      .arg(p[4].trimmed(), p[5].trimmed());
        return std::nullopt;
    }
    row.advice = p[6].trimmed();
    if (row.advice.isEmpty()) {
        problem = QStringLiteral("has no advice text");
        return std::nullopt;
    }
    if (row.advice.size() > kLongestNomogramAdvice) {
        problem = QStringLiteral("has an advice text longer than %1 characters")
                      .arg(kLongestNomogramAdvice);
        return std::nullopt;
    }
    return row;
}

// The rules that make the rows cover every INR once, for any goal: contiguous from below
// every INR to above every INR, one row for the goal itself, the rows below it set against
// the goal's lower bound and the rows above against its upper bound. Empty when they hold.
QString TableProblem(const QList<NomogramRow>& rows) {
    if (rows.size() > kMostNomogramRows) {
        return QStringLiteral("the table has %1 rows; at most %2")
            .arg(rows.size())
            .arg(kMostNomogramRows);
    }
    const auto at = [](qsizetype i, const QString& text) {
        return QStringLiteral("row %1: ").arg(i + 1) + text;
    };
    // Also marks the side: while it is -1, the loop is still below the goal row.
    qsizetype goalRow = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const NomogramRow& row = rows[i];
        const bool first = i == 0;
        const bool last = i == rows.size() - 1;
        // The first and last rows must each be open at one end, so neither can be the goal row and
        // a table that passes has at least three rows. Its first row therefore has a `to` and its
        // last row a `from`.
        if (first && row.from) {
            return at(i, QStringLiteral("the first row starts at %1; leave its lower edge empty "
                                        "so that it covers every lower INR")
                             .arg(EdgeText(row.from)));
        }
        if (last && row.to) {
            return at(i, QStringLiteral("the last row ends at %1; leave its upper edge empty so "
                                        "that it covers every higher INR")
                             .arg(EdgeText(row.to)));
        }
        if (!first && !row.from) {
            return at(i, QStringLiteral("only the first row may leave its lower edge empty"));
        }
        if (!last && !row.to) {
            return at(i, QStringLiteral("only the last row may leave its upper edge empty"));
        }
        // Edges are compared by bound and offset, not by INR: "H-1" and "L" do not join, even
        // though both are 2.0 for a goal of 2.0-3.0. This also rules out a second goal row, since
        // the row after the goal has to start at H.
        if (!first && !(row.from == rows[i - 1].to)) {
            return at(i, QStringLiteral("starts at %1, but the row above ends at %2")
                             .arg(EdgeText(row.from), EdgeText(rows[i - 1].to)));
        }
        // The goal row skips the side and width tests: its edges use both bounds, and its width is
        // that of the goal.
        if (row.isGoalRow()) {
            goalRow = i;
            continue;
        }
        const bool below = goalRow < 0;
        const NomogramEdge::Bound side =
            below ? NomogramEdge::Bound::low : NomogramEdge::Bound::high;
        for (const auto& edge : {row.from, row.to}) {
            // An edge on the wrong side would reach into the goal range: L+0.5 is 2.5 for a goal
            // of 2.0-3.0. The open side of the first or last row is passed over.
            if (edge && (edge->bound != side || (below ? edge->offset > 0 : edge->offset < 0))) {
                return at(i, below ? QStringLiteral("lies below the goal row, so its edges are L "
                                                    "with an offset of 0 or less, not %1")
                                         .arg(EdgeText(*edge))
                                   : QStringLiteral("lies above the goal row, so its edges are H "
                                                    "with an offset of 0 or more, not %1")
                                         .arg(EdgeText(*edge)));
            }
        }
        // Both edges hang on the same bound here, so the difference of their offsets is the width
        // for any goal. Demanding a positive width also keeps the rows ascending. L-0.5 to L-0.4
        // comes out as 0.09999999999999998, which the tolerance lets through.
        if (row.from && row.to &&
            row.to->offset - row.from->offset < kNarrowestNomogramRow - kEdgeTolerance) {
            return at(i, QStringLiteral("runs from %1 to %2, which is narrower than %3")
                             .arg(EdgeText(row.from), EdgeText(row.to))
                             .arg(kNarrowestNomogramRow));
        }
    }
    if (goalRow < 0) {
        return QStringLiteral("no row runs from L to H, the goal range itself");
    }
    return {};
}

// INRs are shown with one decimal, or two when the goal has them ("2.25").
QString InrNumber(double value) {
    // Rounding to hundredths first removes the noise of bound plus offset, so 3.3000000000000003
    // prints as 3.3. For 2.25, ten times the value is 22.5, not a whole number, so both decimals
    // stay.
    const double hundredths = std::round(value * 100) / 100;
    const bool oneDecimal = std::abs(hundredths * 10 - std::round(hundredths * 10)) < 1e-6;
    return QString::number(hundredths, 'f', oneDecimal ? 1 : 2);
}

bool IsFirstAboveGoal(const NomogramEdge& edge) {
    // The goal row includes H itself, so a row from exactly H begins just above it, while one from
    // H+1 includes its own start.
    return edge.bound == NomogramEdge::Bound::high && edge.offset == 0;
}

// The row's INRs for this goal, as a clinician reads them: "below 1.5", "1.5-1.9", "2.0-3.0",
// "3.1-3.9" (above the goal's bound), "9.0 or more".
QString RangeText(const NomogramRow& row, const GoalRange& goal) {
    if (row.isGoalRow()) {
        return InrNumber(goal.low) + QLatin1Char('-') + InrNumber(goal.high);
    }
    // In a checked table only the first row lacks `from`, and that row has a `to`, so the
    // dereference holds.
    if (!row.from) {
        return QStringLiteral("below ") + InrNumber(row.to->at(goal));
    }
    const double from = row.from->at(goal);
    const bool fromExcluded = IsFirstAboveGoal(*row.from);
    if (!row.to) {
        return fromExcluded ? QStringLiteral("above ") + InrNumber(from)
                            : InrNumber(from) + QStringLiteral(" or more");
    }
    const double to = row.to->at(goal);
    // For a goal of 2.0-3.0, H to H+1 spans 3.0 to 4.0. H belongs to the goal row, so the lowest
    // is 3.0 + 0.1 = 3.1; the upper edge belongs to the next row, so the highest is 4.0 - 0.1 =
    // 3.9.
    const double lowest = fromExcluded ? from + kNarrowestNomogramRow : from;
    const double highest = to - kNarrowestNomogramRow;
    // H to H+0.1 gives a lowest of 3.1 and a highest of 3.0: no INR of one decimal fits, so the
    // bounds are named instead. L-0.1 to L gives 1.9 twice and falls to the next test.
    if (highest < lowest - kEdgeTolerance) {
        return QStringLiteral("above %1 and below %2").arg(InrNumber(from), InrNumber(to));
    }
    if (highest - lowest < kEdgeTolerance) {
        return InrNumber(lowest);
    }
    return InrNumber(lowest) + QLatin1Char('-') + InrNumber(highest);
}

QString NumberRange(double a, double b, const QLocale& locale) {
    const QString first = GeneralNumberText(a, locale);
    const QString second = GeneralNumberText(b, locale);
    // Compared as text, so two figures that print alike are shown once.
    return first == second ? first : first + QLatin1Char('-') + second;
}

// Doses are positive; the nudge rounds a half that binary arithmetic left a hair short of it
// (29.25 / 5 is 5.8499999...) the way the decimal figures on paper do.
double Tenths(double value) {
    return std::round(value * 10 + 1e-9) / 10;
}

QString ChangeText(const NomogramRow& row, const QLocale& locale) {
    if (!row.changeLowest) {
        return QStringLiteral("no weekly change set");
    }
    const double lowest = *row.changeLowest;
    const double highest = *row.changeHighest;
    // Has to come first, since 0 and 0 would also pass the next test and read as a raise.
    if (lowest == 0 && highest == 0) {
        return QStringLiteral("no change");
    }
    if (lowest >= 0) {
        return QStringLiteral("raise ") + NumberRange(lowest, highest, locale) +
               QStringLiteral(" %");
    }
    if (highest <= 0) {
        // The wording carries the direction, so the signs go and the ends swap: -10 and -5 become
        // "lower 5-10 %".
        return QStringLiteral("lower ") + NumberRange(-highest, -lowest, locale) +
               QStringLiteral(" %");
    }
    return QStringLiteral("change %1 to +%2 %")
        .arg(GeneralNumberText(lowest, locale), GeneralNumberText(highest, locale));
}

QString Doses(int n) {
    return n == 1 ? QStringLiteral("1 dose") : QString::number(n) + QStringLiteral(" doses");
}

QString HoldText(int fewest, int most) {
    // kHoldAll is dealt with before the counts; otherwise its 8 would be printed as a number of
    // doses.
    if (most == kHoldAll) {
        if (fewest == kHoldAll) {
            return QStringLiteral("every dose until the provider decides");
        }
        return fewest == 0 ? QStringLiteral("as the provider decides")
                           : QStringLiteral("at least ") + Doses(fewest) +
                                 QStringLiteral(", until the provider decides");
    }
    if (most == 0) {
        return QStringLiteral("none");
    }
    if (fewest == most) {
        return Doses(most);
    }
    if (fewest == 0) {
        return most == 1 ? QStringLiteral("none or 1 dose")
                         : QStringLiteral("none or up to ") + Doses(most);
    }
    // Here fewest is at least 1 and most is larger, so the plural fits.
    return QStringLiteral("%1-%2 doses").arg(fewest).arg(most);
}

QString WeeklyTotalText(const NomogramRow& row, const SuggestionInputs& in, const QLocale& locale) {
    if (!row.changeLowest) {
        return QStringLiteral("no new weekly total from the protocol");
    }
    const std::optional<double> base = in.filedWeeklyMilligrams;
    // A filed total of 0 counts as none too, since any percentage of it is 0 again.
    if (!base || !(*base > 0)) {
        return QStringLiteral("none: no weekly dose was filed to start from");
    }
    // From 20 mg, a change of 5 to 10 % gives 21 and 22 mg. With a strength of 4 mg that is 5.25
    // and 5.5 tablets, shown as 5.3 and 5.5.
    const double lowest = *base * (1 + *row.changeLowest / 100);
    const double highest = *base * (1 + *row.changeHighest / 100);
    QString text = NumberRange(Tenths(lowest), Tenths(highest), locale) + QStringLiteral(" mg");
    const double strength = in.pillStrength;
    // A strength that cannot divide costs only the tablet count; the milligrams do not depend on
    // it. Tablets are worked out from the unrounded milligrams, so each figure is rounded once.
    if (std::isfinite(strength) && strength > 0) {
        text += QStringLiteral(" (%1 tablets of %2 mg)")
                    .arg(NumberRange(Tenths(lowest / strength), Tenths(highest / strength), locale),
                         GeneralNumberText(strength, locale));
    } else {
        text += QStringLiteral(" (tablets not counted: the pill strength %1 cannot be used)")
                    .arg(GeneralNumberText(strength, locale));
    }
    return text + QStringLiteral(", from ") + GeneralNumberText(Tenths(*base), locale) +
           QStringLiteral(" mg now");
}

// Single precision, as the header colours an INR against its goal: a value typed like an
// edge is that edge.
bool AtOrAbove(double value, double edge) {
    // For a goal of 1.8-2.2, H+1.1 comes out as 3.3000000000000003 in double precision, above a
    // typed 3.3; as floats they are equal. Below has to use the same precision, or a value could
    // fall between two rows.
    return float(value) >= float(edge);
}

bool Below(double value, double edge) {
    return float(value) < float(edge);
}

qsizetype RowIndexFor(const QList<NomogramRow>& rows, double value, const GoalRange& goal) {
    // The goal row is tried first because it includes both its ends: for a goal of 2.0-3.0, an INR
    // of 3.0 would also pass the lower edge of the row from H.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].isGoalRow() && AtOrAbove(value, goal.low) && float(value) <= float(goal.high)) {
            return i;
        }
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const NomogramRow& row = rows[i];
        // Outside the goal row the lower edge is included and the upper is not, so at an edge of
        // 1.5 an INR of 1.5 belongs to the higher row.
        if (!row.isGoalRow() && (!row.from || AtOrAbove(value, row.from->at(goal))) &&
            (!row.to || Below(value, row.to->at(goal)))) {
            return i;
        }
    }
    return -1;
}

} // namespace

double NomogramEdge::at(const GoalRange& goal) const {
    return (bound == Bound::low ? goal.low : goal.high) + offset;
}

bool NomogramRow::isGoalRow() const {
    // A negative zero equals 0, so "L-0" and "H+0" count as the plain bounds.
    return from && to && *from == NomogramEdge{NomogramEdge::Bound::low, 0} &&
           *to == NomogramEdge{NomogramEdge::Bound::high, 0};
}

NomogramTable ReadNomogram(const QStringList& answer) {
    NomogramTable table;
    for (const QString& line : answer) {
        // Blank lines are not counted, so "row 3" in a problem is the third line with text.
        if (line.trimmed().isEmpty()) {
            continue;
        }
        QString problem;
        const std::optional<NomogramRow> row = ReadRow(line, problem);
        if (!row) {
            table.problem = QStringLiteral("row %1: ").arg(table.rows.size() + 1) + problem;
            // The rows read so far go as well, so a problem and rows are not returned together.
            table.rows.clear();
            return table;
        }
        table.rows.append(*row);
    }
    // An empty answer skips the check and keeps an empty problem, which means no table;
    // TableProblem would report a missing goal row.
    if (table.hasRows()) {
        table.problem = TableProblem(table.rows);
        if (!table.problem.isEmpty()) {
            table.rows.clear();
        }
    }
    return table;
}

std::optional<double> FiledWeeklyMilligrams(const QString& dailyMilligrams) {
    if (dailyMilligrams.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QStringList days = dailyMilligrams.split(QLatin1Char('|'));
    double total = 0;
    for (const QString& day : days) {
        if (day.trimmed().isEmpty()) {
            continue;
        }
        const std::optional<double> mg = ReadDecimalNumber(day);
        if (!mg || *mg < 0) {
            // One unreadable or negative day voids the whole total, since a sum without it would
            // be a wrong base for a percentage. "5||2.5" gives 7.5, and separators alone give 0.
            return std::nullopt;
        }
        total += *mg;
    }
    return total;
}

ProtocolSuggestion SuggestDoseChange(const NomogramTable& table, const SuggestionInputs& in,
                                     const QLocale& locale) {
    ProtocolSuggestion s;
    const QString value = in.inr.value.trimmed();
    // Hidden covers a missing INR and a clinic without a table. A table with a problem goes on, so
    // that the problem is shown.
    if (value.isEmpty() || (table.problem.isEmpty() && !table.hasRows())) {
        return s;
    }
    // Set before the checks so that every return through because carries it; it turns to advice
    // once a row is found.
    s.kind = ProtocolSuggestion::Kind::reason;
    const auto because = [&s](const QString& why) {
        s.reason = why;
        return s;
    };
    if (!table.problem.isEmpty()) {
        return because(QStringLiteral("The clinic's protocol table cannot be read (%1); the site "
                                      "administrator can correct it.")
                           .arg(table.problem));
    }
    const std::optional<double> number = ReadDecimalNumber(CutInrValue(value));
    if (!number || !(*number > 0)) {
        return because(QStringLiteral("The INR \"%1\" is not a result the protocol can be applied "
                                      "to.")
                           .arg(value));
    }
    const std::optional<GoalRange> goal = ReadGoalRange(in.goal);
    // Equal bounds pass and make a goal row of one value. With reversed bounds no INR could match
    // the goal row.
    if (!goal || !(goal->low > 0) || goal->low > goal->high) {
        return because(QStringLiteral("The goal \"%1\" cannot be read as a range such as "
                                      "2.0-3.0.")
                           .arg(in.goal));
    }
    // Without an earlier entry no filed dose can have answered the INR, so its date is not looked
    // at.
    if (!in.lastEntryDate.isEmpty()) {
        const QDate filed = ReadShortDate(in.lastEntryDate, in.today);
        const QDate drawn = ReadShortDate(in.inr.date, in.today);
        if (!drawn.isValid() || !filed.isValid()) {
            return because(QStringLiteral("The INR's date cannot be compared with the last entry "
                                          "(%1), so the dose filed then may already answer it.")
                               .arg(in.lastEntryDate));
        }
        if (!LaterDay(drawn, filed)) {
            return because(QStringLiteral("The INR of %1 was already answered by the dose filed "
                                          "on %2; a suggestion needs a newer INR.")
                               .arg(in.inr.date, in.lastEntryDate));
        }
    }

    const QList<NomogramRow>& rows = table.rows;
    qsizetype index = -1;
    switch (InrLimitOf(value)) {
    case InrLimit::none:
        index = RowIndexFor(rows, *number, *goal);
        break;
    case InrLimit::above:
        // Beyond what the lab measures: only a row that reaches every higher INR is certain.
        if (AtOrAbove(*number, rows.last().from->at(*goal))) {
            // With a last row from 8.0, a result above 8 is certain to lie in it. Were its edge
            // 9.0, the true value might be 8.5 or 9.5, in different rows, and the index stays -1.
            index = rows.size() - 1;
        }
        break;
    case InrLimit::below:
        // Equality is enough because the first row excludes its upper edge: every INR below 1.5
        // lies under an edge of 1.5.
        if (float(*number) <= float(rows.first().to->at(*goal))) {
            index = 0;
        }
        break;
    }
    // The rows leave no gap, so a plain number has its row by now and just a limit can end here.
    if (index < 0) {
        return because(QStringLiteral("The lab reports the INR only as %1; more than one row of "
                                      "the protocol could apply.")
                           .arg(value));
    }
    const NomogramRow& row = rows[index];
    s.kind = ProtocolSuggestion::Kind::advice;
    // This text starts with the value, since noteLine writes "INR " before it, while the row text
    // brings its own "INR ".
    s.inr = value + QStringLiteral(" (goal ") + in.goal.trimmed() + QLatin1Char(')');
    s.row = QStringLiteral("INR ") + RangeText(row, *goal) + QStringLiteral(": ") +
            ChangeText(row, locale);
    s.weeklyTotal = WeeklyTotalText(row, in, locale);
    s.hold = HoldText(row.holdFewest, row.holdMost);
    s.advice = row.advice;
    return s;
}

QString ProtocolSuggestion::noteLine() const {
    // Only advice fills the parts joined below; the other kinds would give a line with blanks in
    // it.
    if (kind != Kind::advice) {
        return {};
    }
    return QStringLiteral("Protocol suggestion: INR ") + inr + QStringLiteral(", row ") + row +
           QStringLiteral("; weekly total ") + weeklyTotal + QStringLiteral("; doses to hold: ") +
           hold + QStringLiteral("; advice: ") + advice +
           QStringLiteral(" Advice only: the clinician decided the dose.");
}

} // namespace tolvane
