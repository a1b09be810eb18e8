#pragma once

#include "daily_dosing.h"
#include "demographics.h"

#include <QString>
#include <QStringList>
#include <optional>

// The flowsheet entry this visit files, as the "New Flow Sheet Entry" page collects it. Nothing
// is filed from the page; the completion reads this. No widgets.
namespace tolvane {

struct NewEntry {
    // The dosing of the coming week: the seven tablet and milligram texts, both totals and the
    // pill strength.
    DailyDosing dosing;
    // "Record total weekly dose": unchecked, the completion files "---" as the weekly dose.
    bool recordTotalWeeklyDose = true;
    QString notice;       // edtPtNote, as typed
    QStringList comments; // memNCom, line by line
    // Set by the page's OK, cleared by its Cancel (the outside lab page reads it).
    bool accepted = false;
    // The INR of the visit: the header's value and date as the page last showed them.
    HeaderInr inr;
    // Set aside by "C&lear INR" (or "&Missed Appt") for "&Undo"; nothing while none is.
    std::optional<HeaderInr> clearedInr;
};

// The comment lines the page's OK leaves when the memo is empty.
inline const QString kNoCommentsLine = QStringLiteral("NONE");
// Why the notice cannot be filed as typed (it travels as a "^" piece); nothing when it can.
std::optional<QString> NoticeProblem(const NewEntry& entry);
inline const QString kNoticeBoxName = QStringLiteral("Pt Notice");

} // namespace tolvane
