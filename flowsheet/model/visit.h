#pragma once

#include "complication.h"
#include "exit_choices.h"
#include "new_entry.h"
#include "outside_lab.h"
#include "visit_suggestion.h"
#include "visit_letter.h"

#include <QString>

// What this visit collects before it is filed. The main window holds one Visit beside the
// PatientRecord; each tab writes its own part through its own functions and reads only that
// part, and the completion takes one snapshot of both to build every payload. No widgets.
namespace tolvane {

struct Visit {
    // 0, 1 or 2 from the INR date at completion, 3 for a missed appointment.
    int visitCode = 0;
    // The new flowsheet entry: INR, notice, comments and the dosing of the coming week.
    NewEntry newEntry;
    // An INR or HCT from an outside lab, and whether the visit files a past INR.
    OutsideLab outsideLab;

    // The complications of the Complications sub-tab, their date and comment.
    PendingComplication complication;
    // The next draw date and time, the callback, the lab orders and the encounter (Exit tab).
    ExitChoices exitChoices;
    // The instructions of the last letter printed (Exit tab, letters).
    VisitLetter letter;
    // The dose-change suggestion of the clinic's protocol shown on the new-entry page, and
    // whether the note carries it.
    VisitSuggestion protocolSuggestion;

    // Each tab adds its part as one member of a type of its own, declared in a header of its
    // own in this folder: the note, the completion mode.
};

} // namespace tolvane
