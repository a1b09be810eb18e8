#pragma once

#include "complication.h"

#include <QString>

// What this visit collects before it is filed. The main window holds one Visit beside the
// PatientRecord; each tab writes its own part through its own functions and reads only that
// part, and the completion takes one snapshot of both to build every payload. No widgets.
namespace tolvane {

struct Visit {
    // 0, 1 or 2 from the INR date at completion, 3 for a missed appointment.
    int visitCode = 0;

    // The complications of the Complications sub-tab, their date and comment.
    PendingComplication complication;

    // Each tab adds its part below as one member of a type of its own, declared in a header
    // of its own in this folder: the new entry and its dosing, the outside lab and the
    // historical flag, the complication, the next draw and the orders, the encounter answers,
    // the note and the letter text, the completion mode.
};

} // namespace tolvane
