#pragma once

#include <QString>
#include <optional>

// What the patient letters leave for the visit: the instructions of the last letter shown,
// printed or saved, filed with the visit and offered to the progress note. No widgets.
namespace tolvane {

struct VisitLetter {
    // The letter instruction lines: the letter's whole editable text, its line breaks CR LF;
    // nothing while no letter has been produced in this visit.
    std::optional<QString> instructionText;
    // "Include in Note?" of one of the letter groups is checked.
    bool instructionsInNote = false;
};

} // namespace tolvane
