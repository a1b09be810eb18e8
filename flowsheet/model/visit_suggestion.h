#pragma once

#include <QString>

// The protocol suggestion of the new-entry page as the visit holds it. No widgets.
namespace tolvane {

struct VisitSuggestion {
    // The note line of the suggestion the page shows now; empty while it shows none.
    QString shownNoteLine;
    // "Include in note" on the page.
    bool includeInNote = false;

    // What the progress note carries: the line, and only when the user asked for it.
    QString noteLine() const { return includeInNote ? shownNoteLine : QString(); }
};

} // namespace tolvane
