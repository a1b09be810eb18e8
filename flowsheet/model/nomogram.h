#pragma once

#include "demographics.h"
#include "typed_number.h"

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

// The clinic's dose-change protocol (its nomogram) and the suggestion it makes for one INR.
// Each row holds an INR range set against the patient's goal, a change of the weekly dose in
// percent, the doses to hold and an advice text. Advice only: nothing here changes a dose, and
// where an input cannot be trusted the suggestion says why instead. No widgets.
namespace tolvane {

// An edge of a row's INR range: the goal's lower ("L") or upper ("H") bound plus an offset
// ("L-0.5", "H+1"), so that the ranges move with the goal.
struct NomogramEdge {
    enum class Bound { low, high };
    Bound bound = Bound::low;
    double offset = 0;

    double at(const GoalRange& goal) const;
    bool operator==(const NomogramEdge&) const = default;
};

// Doses to hold: 0 to 7, or every dose until the provider decides.
inline constexpr int kHoldAll = 8;
inline constexpr int kMostDosesHeld = 7;
// A table longer than this is no clinic's protocol.
inline constexpr int kMostNomogramRows = 20;
inline constexpr int kLongestNomogramAdvice = 240;
// Edges further than this from their goal bound are a typing error.
inline constexpr double kFurthestNomogramOffset = 20;
// Rows narrower than the INR's one decimal would hold no result.
inline constexpr double kNarrowestNomogramRow = 0.1;

struct NomogramRow {
    std::optional<NomogramEdge> from; // nothing: every INR below `to`
    std::optional<NomogramEdge> to;   // nothing: every INR from `from` on
    // The change of the weekly dose in percent, lowest first; nothing when the row suggests
    // no new total (the advice says what to do).
    std::optional<double> changeLowest;
    std::optional<double> changeHighest;
    int holdFewest = 0; // 0 to 7 or kHoldAll
    int holdMost = 0;
    QString advice;

    // The row of INRs in goal: from the goal's lower to its upper bound, both included.
    bool isGoalRow() const;
};

// "TOLV2 NOMOGRAM" as read: one answer line per row, lowest INRs first. An answer without
// rows is a clinic without a table; a table that breaks a rule is not used at all.
struct NomogramTable {
    QList<NomogramRow> rows;
    QString problem; // why the answer is no usable table ("row 3: ..."); empty when it is

    bool hasRows() const { return !rows.isEmpty(); }
    bool usable() const { return problem.isEmpty() && hasRows(); }
};
NomogramTable ReadNomogram(const QStringList& answer);

// What a suggestion is made from, as the window shows it now.
struct SuggestionInputs {
    HeaderInr inr; // the header's INR and its date
    QString goal;  // the goal box
    // The date of the history's last entry (empty when there is none): the dose filed then
    // may already answer the INR.
    QString lastEntryDate;
    // The weekly total of the last filed dosing, in milligrams; nothing when none was filed.
    std::optional<double> filedWeeklyMilligrams;
    double pillStrength = 0; // the strength the dosing counts tablets with
    QDate today;
};

// What the panel shows. Hidden without an INR; otherwise either the reason why there is no
// suggestion, or the row that applies with what it advises.
struct ProtocolSuggestion {
    enum class Kind {
        hidden, // no INR entered
        reason, // an INR, but nothing can be suggested for it
        advice, // the row that applies
    };
    Kind kind = Kind::hidden;
    QString reason;      // reason: why
    QString inr;         // "INR 3.6, goal 2.0-3.0"
    QString row;         // "INR 3.1-3.9: lower 5-10 %"
    QString weeklyTotal; // "31.5-33.3 mg (6.3-6.7 tablets of 5 mg); now 35 mg", or why none
    QString hold;        // "none", "1-2 doses", ...
    QString advice;

    // The one line the progress note carries: "Protocol suggestion: ..."; empty unless advice.
    QString noteLine() const;
    bool operator==(const ProtocolSuggestion&) const = default;
};

// Shown under every suggestion; the note line ends with its own form.
inline const QString kClinicianDecides =
    QStringLiteral("Advice from the clinic's protocol, not a dose order: the clinician decides "
                   "the dose.");

// The suggestion of the table for the inputs. A table that is not usable, an INR that is not
// a result, a goal that cannot be read or an INR the last filed dose already answered give a
// reason, never a row.
ProtocolSuggestion SuggestDoseChange(const NomogramTable& table, const SuggestionInputs& in,
                                     const QLocale& locale = UserNumberLocale());

// The weekly total of milligrams "Sun|Mon|...|Sat" as filed (an empty day counts 0); nothing
// when there are none or one of them is no dose.
std::optional<double> FiledWeeklyMilligrams(const QString& dailyMilligrams);

} // namespace tolvane
