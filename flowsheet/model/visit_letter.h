#pragma once

#include "daily_dosing.h"

#include <QString>
#include <array>
#include <optional>

// What the patient letters leave for the visit: the instructions of the last letter shown,
// printed or saved, filed with the visit and offered to the progress note, and the schedule a
// completed-visit letter gave the patient. No widgets.
namespace tolvane {

// The weekly schedule as a completed-visit letter printed it.
struct LetterSchedule {
    std::array<QString, kDaysOfWeek> milligrams;
    QString pillStrengthText;
    bool operator==(const LetterSchedule&) const = default;
};

struct VisitLetter {
    // The letter instruction lines: the letter's whole editable text, its line breaks CR LF;
    // nothing while no letter has been produced in this visit.
    std::optional<QString> instructionText;
    // "Include in Note?" of one of the letter groups is checked.
    bool instructionsInNote = false;
    // The schedule of the last letter, when that was a completed-visit letter.
    std::optional<LetterSchedule> schedule;

    // The patient took home another schedule than the one the visit now holds: the dosing was
    // changed after the letter printed, so the letter should be printed again.
    bool scheduleChangedSince(const DailyDosing& dosing) const {
        return schedule && !(*schedule == LetterSchedule{dosing.milligrams, dosing.pillStrengthText});
    }
};

} // namespace tolvane
