/*
 * Keeps a week's tablets and milligrams, their totals and the pill strength in agreement while
 * boxes are loaded, typed over, confirmed or cancelled. An edit enters through editDay; dayChanged
 * checks it and, in change mode, has recompute fill the other row through writeDay, which runs the
 * same event for a box it alters. That exchange ends because writeDayValue leaves a box alone that
 * already shows the value, with m_depth as a backstop; m_quiet switches the events off during
 * Cancel. When the strength changes, the milligrams are the source and the tablets are worked out
 * again. The start methods come first, since they fill the boxes and strengths the others work
 * from.
 */
#include "daily_dosing.h"

#include "common/pieces.h"

namespace tolvane {

namespace {

const char* const kDayNames[kDaysOfWeek] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
// Change events nest this deep at most; the rows settle long before.
constexpr int kDeepestChangeEvent = 6;

DosingRow Other(DosingRow row) {
    return row == DosingRow::tablets ? DosingRow::milligrams : DosingRow::tablets;
}

// A filed milligram value as the Cancel and the load take it: empty (or, as text, before
// "0") is no dose.
bool NoFiledDose(const QString& value) {
    // A minus sign sorts before the digits, so a filed "-5" counts as no dose as well.
    return value.isEmpty() || value < QLatin1String("0");
}

} // namespace

QString DosingCaptionText(DosingCaption caption) {
    switch (caption) {
    case DosingCaption::current:
        return QStringLiteral("Current Daily Dosing");
    case DosingCaption::suggested:
        return QStringLiteral("Suggested Daily Dosing");
    case DosingCaption::changed:
        return QStringLiteral("New Daily Dosing");
    }
    return {};
}

// The day indexes kDayNames without a check, so it must be 0 (Sunday) to 6.
QString DayBoxName(DosingRow row, int day) {
    return QString::fromLatin1(kDayNames[day]) +
           (row == DosingRow::tablets ? QStringLiteral(" tablets") : QStringLiteral(" milligrams"));
}

// Only a reference to the dosing is held: the DailyDosing must outlive the rules, and changes show
// in it at once.
DosingRules::DosingRules(DailyDosing& dosing, QLocale locale)
    : m_dosing(dosing), m_locale(std::move(locale)) {}

QString DosingRules::numberText(double value) const {
    return GeneralNumberText(value, m_locale);
}

std::array<QString, kDaysOfWeek>& DosingRules::rowOf(DosingRow row) {
    return row == DosingRow::tablets ? m_dosing.tablets : m_dosing.milligrams;
}

QString& DosingRules::totalOf(DosingRow row) {
    return row == DosingRow::tablets ? m_dosing.tabletTotal : m_dosing.milligramTotal;
}

DosingProblem DosingRules::problemOf(DosingProblem::Box box, DosingRow row, int day,
                                     const QString& name, const QString& text,
                                     const QString& message) const {
    return {box, row, day, name, text, message};
}

// ---- Initial dosing

void DosingRules::startFromLastEntry(const QString& pillStrengthPiece,
                                     const QString& dailyMilligrams, double clinicDefault) {
    m_dosing.newPatient = false;
    m_dosing.defaultPillStrength = clinicDefault;
    const std::optional<double> filed = ReadTypedNumber(pillStrengthPiece, m_locale);
    // A strength of 0 (or none that can be used) was never recorded.
    const bool filedStrength = pillStrengthPiece != QLatin1String("0") && filed && *filed > 0;
    // Filed milligrams take precedence over the suggestion. The strength has to be set before
    // tabletsFromMilligrams divides by it: 7.5 mg filed with a strength of 5 gives 1.5 tablets.
    if (!dailyMilligrams.isEmpty()) {
        m_dosing.lastFiledMilligrams = dailyMilligrams;
        takeFiledMilligrams();
        sumInto(DosingRow::milligrams);
        m_dosing.pillStrength = filedStrength ? *filed : clinicDefault;
        showPillStrength();
        tabletsFromMilligrams();
        m_dosing.caption = DosingCaption::current;
        return;
    }
    m_dosing.pillStrength = clinicDefault;
    if (filedStrength) {
        m_dosing.pillStrength = *filed;
        // Gives Cancel a strength to return to, as it takes previousPillStrength back only when
        // that is above 0.
        m_dosing.previousPillStrength = *filed;
    }
    suggestOneTabletADay();
}

void DosingRules::startNewPatient(double clinicDefault) {
    m_dosing.newPatient = true;
    m_dosing.defaultPillStrength = clinicDefault;
    m_dosing.pillStrength = clinicDefault;
    suggestOneTabletADay();
}

// Here the tablets are the source and the milligrams follow: at a strength of 5, each day reads 1
// tablet and 5 mg, with totals of 7 and 35.
void DosingRules::suggestOneTabletADay() {
    for (int day = 0; day < kDaysOfWeek; ++day) {
        writeDay(DosingRow::tablets, day, QStringLiteral("1"));
    }
    sumInto(DosingRow::tablets);
    showPillStrength();
    milligramsFromTablets();
    m_dosing.caption = DosingCaption::suggested;
}

// Pieces count from 1 and days from 0, hence day + 1. A text that is neither "no dose" nor a
// number is written as filed; sumInto then leaves the total alone and recompute skips that day.
void DosingRules::takeFiledMilligrams() {
    for (int day = 0; day < kDaysOfWeek; ++day) {
        QString value = Piece(m_dosing.lastFiledMilligrams, u'|', day + 1);
        if (NoFiledDose(value)) {
            value = QStringLiteral("0");
        } else if (const auto number = ReadTypedNumber(value, m_locale)) {
            value = numberText(*number);
        }
        writeDay(DosingRow::milligrams, day, value);
    }
}

// Replaces whatever was typed in the strength box with the strength the arithmetic really uses.
void DosingRules::showPillStrength() {
    m_dosing.pillStrengthText = numberText(m_dosing.pillStrength);
}

// For a patient already on file only the default is noted. For a new one the milligrams are the
// source: 5 mg a day reads 2 tablets once a default of 2.5 applies. A previous strength above 0
// keeps the default from replacing the one in use.
void DosingRules::clinicChosen(double clinicDefault) {
    m_dosing.defaultPillStrength = clinicDefault;
    if (!m_dosing.newPatient) {
        return;
    }
    if (!(m_dosing.previousPillStrength > 0)) {
        m_dosing.pillStrength = clinicDefault;
    }
    showPillStrength();
    tabletsFromMilligrams();
}

// ---- Boxes and their change events

std::optional<double> DosingRules::readableDay(DosingRow row, int day) const {
    const std::optional<double> value = ReadTypedNumber(m_dosing.row(row)[day], m_locale);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return value;
}

// The daily limit counts tablets, so milligrams are divided by the strength first: at 10 mg, 500
// mg is exactly 50 tablets and passes, while 600 mg is 60 and is reported.
std::optional<DosingProblem> DosingRules::dayProblem(DosingRow row, int day) const {
    const QString& text = m_dosing.row(row)[day];
    const QString name = DayBoxName(row, day);
    const std::optional<double> value = ReadTypedNumber(text, m_locale);
    if (!value) {
        return problemOf(DosingProblem::Box::day, row, day, name, text,
                         NotANumberText(text, name, 1.5, m_locale));
    }
    if (*value < 0) {
        return problemOf(DosingProblem::Box::day, row, day, name, text, BelowZeroText(text, name));
    }
    const double tablets = row == DosingRow::tablets ? *value : *value / m_dosing.pillStrength;
    if (tablets > kMostTabletsPerDay) {
        const QString most = numberText(kMostTabletsPerDay);
        // The texts go into one arg call, which fills all places in a single pass; with chained
        // calls, a "%2" typed by the user would itself be replaced.
        const QString message =
            row == DosingRow::tablets
                ? QStringLiteral("\"%1\" in \"%2\" is more than %3 tablets a day.\r\nPlease "
                                 "check the dose.")
                      .arg(text, name, most)
                : QStringLiteral("\"%1\" in \"%2\" is more than %3 tablets a day of %4 mg.\r\n"
                                 "Please check the dose.")
                      .arg(text, name, most, numberText(m_dosing.pillStrength));
        return problemOf(DosingProblem::Box::day, row, day, name, text, message);
    }
    return std::nullopt;
}

std::optional<DosingProblem> DosingRules::firstDayProblem() const {
    for (int day = 0; day < kDaysOfWeek; ++day) {
        for (const DosingRow row : {DosingRow::tablets, DosingRow::milligrams}) {
            if (auto problem = dayProblem(row, day)) {
                return problem;
            }
        }
    }
    return std::nullopt;
}

// The text is stored before it is checked, so an entry with a problem stays in its box to be
// corrected. Unlike writeDay, this runs the event even when the text is the same.
std::optional<DosingProblem> DosingRules::editDay(DosingRow row, int day, const QString& text) {
    rowOf(row)[day] = text;
    return dayChanged(row, day);
}

// Stopping at an equal text is part of what ends the exchange between the rows. A problem found by
// the nested event is dropped here; the user hears only of what the outer call returns.
void DosingRules::writeDay(DosingRow row, int day, const QString& text) {
    QString& box = rowOf(row)[day];
    if (box == text) {
        return;
    }
    box = text;
    if (m_quiet || m_depth >= kDeepestChangeEvent) {
        return;
    }
    ++m_depth;
    dayChanged(row, day);
    --m_depth;
}

// Compares numbers, not texts: a box typed as "5.0" is not rewritten to "5" when the other row
// leads back to 5, and a rounding difference from a division starts no further event.
void DosingRules::writeDayValue(DosingRow row, int day, double value) {
    const std::optional<double> shown = readableDay(row, day);
    if (shown && SameShownNumber(*shown, value)) {
        return;
    }
    writeDay(row, day, numberText(value));
}

// The check comes before sumInto and recompute, so a text that is no dose alters neither the total
// nor the other row. Outside change mode a filled box is not even checked, which lets the load
// write its boxes without recomputing.
std::optional<DosingProblem> DosingRules::dayChanged(DosingRow row, int day) {
    if (rowOf(row)[day].isEmpty()) {
        // The emptied box reads "0", and that write is the change that recomputes.
        writeDay(row, day, QStringLiteral("0"));
        return std::nullopt;
    }
    if (!m_dosing.changeMode) {
        return std::nullopt;
    }
    if (auto problem = dayProblem(row, day)) {
        return problem;
    }
    sumInto(row);
    recompute(row);
    return std::nullopt;
}

// Adds the numbers read back from the boxes, so the total agrees with what is shown. It is written
// only after the seventh day has been read; one unreadable day keeps the former total.
void DosingRules::sumInto(DosingRow row) {
    double sum = 0;
    for (int day = 0; day < kDaysOfWeek; ++day) {
        const std::optional<double> value = readableDay(row, day);
        if (!value) {
            return;
        }
        sum += *value;
    }
    totalOf(row) = numberText(sum);
}

// Example of why the values are copied first: with 5 mg each day and the strength going from 5 to
// 10, writing Sunday's 0.5 tablets runs an event that can turn Monday's milligrams into 1 x 10.
// Monday's tablets are still worked out from the copied 5.
std::optional<DosingProblem> DosingRules::recompute(DosingRow from) {
    const DosingRow to = Other(from);
    std::optional<DosingProblem> first;
    // Read first: the writes below run change events that may rewrite this row.
    std::array<std::optional<double>, kDaysOfWeek> values;
    for (int day = 0; day < kDaysOfWeek; ++day) {
        values[day] = readableDay(from, day);
        if (!values[day] && !first) {
            // Only the first unreadable day is reported, but the loop goes on so that the other
            // days are still converted.
            first = dayProblem(from, day);
        }
    }
    for (int day = 0; day < kDaysOfWeek; ++day) {
        // A box the user is still correcting keeps what they typed.
        const bool targetUsable = rowOf(to)[day].isEmpty() || readableDay(to, day).has_value();
        if (!values[day] || !targetUsable) {
            continue;
        }
        const double strength = m_dosing.pillStrength;
        writeDayValue(to, day,
                      from == DosingRow::tablets ? *values[day] * strength
                                                 : *values[day] / strength);
    }
    // Needed although change events sum too: outside change mode, or while m_quiet is set, those
    // events never reach sumInto.
    sumInto(to);
    return first;
}

std::optional<DosingProblem> DosingRules::milligramsFromTablets() {
    return recompute(DosingRow::tablets);
}

std::optional<DosingProblem> DosingRules::tabletsFromMilligrams() {
    return recompute(DosingRow::milligrams);
}

// ---- Change mode

std::optional<DosingProblem> DosingRules::btnDDClick() {
    // The first press brings the total and the tablets in line with the milligrams. This happens
    // before changeMode is set, so these writes do not recompute the milligrams in return.
    if (!m_dosing.buttonOffersOk) {
        sumInto(DosingRow::milligrams);
        tabletsFromMilligrams();
        m_dosing.changeMode = true;
        m_dosing.cancelShown = true;
        m_dosing.dayBoxesEnabled = true;
        m_dosing.totalsOpenForReader = true;
        m_dosing.caption = DosingCaption::changed;
        m_dosing.buttonOffersOk = true;
        return std::nullopt;
    }
    // Tested before any flag is touched, so a problem leaves the boxes open and the button still
    // offering OK.
    if (auto problem = firstDayProblem()) {
        return problem;
    }
    m_dosing.changeMode = false;
    m_dosing.cancelShown = false;
    m_dosing.dayBoxesEnabled = false;
    m_dosing.totalsOpenForReader = false;
    m_dosing.buttonOffersOk = false;
    return std::nullopt;
}

void DosingRules::btnCanDoseClick() {
    // The dosing is put back as a whole, whatever the boxes hold; no box's event runs.
    m_quiet = true;
    // With nothing filed to go back to, Cancel returns to one tablet a day. The strength is put
    // back first, because the milligrams are multiplied from it.
    if (m_dosing.newPatient || m_dosing.lastFiledMilligrams.isEmpty()) {
        if (m_dosing.newPatient) {
            m_dosing.pillStrength = m_dosing.defaultPillStrength;
        } else if (m_dosing.previousPillStrength > 0) {
            m_dosing.pillStrength = m_dosing.previousPillStrength;
        }
        for (int day = 0; day < kDaysOfWeek; ++day) {
            // recompute skips a target box it cannot read, so a leftover "abc" would survive the
            // Cancel; an empty box counts as writable.
            m_dosing.milligrams[day].clear();
        }
        suggestOneTabletADay();
    } else {
        takeFiledMilligrams();
        sumInto(DosingRow::milligrams);
        if (m_dosing.previousPillStrength > 0) {
            m_dosing.pillStrength = m_dosing.previousPillStrength;
        }
        showPillStrength();
        for (int day = 0; day < kDaysOfWeek; ++day) {
            // Emptied for the same reason as the milligrams above, here because the tablets are
            // the row being worked out.
            m_dosing.tablets[day].clear();
        }
        tabletsFromMilligrams();
        m_dosing.caption = DosingCaption::current;
    }
    m_quiet = false;
    m_dosing.cancelShown = false;
    m_dosing.buttonOffersOk = false;
    // A new patient's suggestion stays open to be typed over.
    if (!m_dosing.newPatient) {
        m_dosing.dayBoxesEnabled = false;
        m_dosing.totalsOpenForReader = false;
    }
}

// ---- Pill strength

PillStrengthExit DosingRules::leavePillStrength(const QString& text) {
    using Outcome = PillStrengthExit::Outcome;
    const QString typed = text.trimmed();
    // Comes before the comparison with the shown text: leaving an already empty box a second time
    // must again report it as required, not as unchanged.
    if (m_dosing.newPatient && typed.isEmpty()) {
        m_dosing.pillStrengthText = text;
        return {Outcome::required, std::nullopt};
    }
    // Passing through the box without changing it changes nothing.
    if (text == m_dosing.pillStrengthText) {
        return {Outcome::unchanged, std::nullopt};
    }
    const QString name = kPillStrengthBoxName;
    const QString ask =
        QStringLiteral("Please enter the strength in milligrams (e.g., %1).").arg(numberText(5));
    // Empty text is let past the refusal below, and for a patient on file it ends as notTaken with
    // a message of its own.
    const std::optional<double> value = ReadTypedNumber(typed, m_locale);
    if (!typed.isEmpty() && (!value || *value < 0)) {
        // The box keeps what was typed; the strength in use stays.
        m_dosing.pillStrengthText = text;
        return {Outcome::refused,
                problemOf(DosingProblem::Box::pillStrength, DosingRow::tablets, 0, name, text,
                          !value ? NotANumberText(text, name, 5, m_locale)
                                 : BelowZeroText(text, name))};
    }
    // Remembered before a new strength can replace it; Cancel takes this value back.
    m_dosing.previousPillStrength = m_dosing.pillStrength;
    m_dosing.pillStrengthText = text;
    if (value && *value >= kSmallestPillStrength) {
        // Has to precede the recomputation, which divides by the strength in use: 5 mg a day
        // becomes 0.5 tablets once 10 is taken.
        m_dosing.pillStrength = *value;
        tabletsFromMilligrams();
        return {Outcome::taken, std::nullopt};
    }
    const QString inUse = numberText(m_dosing.pillStrength);
    const QString message =
        typed.isEmpty()
            ? QStringLiteral("\"%1\" is empty, so the dosing still uses %2 mg tablets.\r\n%3")
                  .arg(name, inUse, ask)
            : QStringLiteral("\"%1\" in \"%2\" is below %3 mg, so the dosing still uses %4 mg "
                             "tablets.\r\n%5")
                  .arg(text, name, numberText(kSmallestPillStrength), inUse, ask);
    return {Outcome::notTaken, problemOf(DosingProblem::Box::pillStrength, DosingRow::tablets, 0,
                                         name, text, message)};
}

} // namespace tolvane
