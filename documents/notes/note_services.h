#pragma once

#include "documents/notes/note_texts.h"

#include <QString>
#include <functional>

namespace tolvane {

class CallLayer;

// The clinic configuration values the note reads: the three note titles, the consult setting
// and service, and the clinic a note is filed under when the visit chose none.
struct NoteSettings {
    QString startTitle;
    QString interimTitle;
    QString dischargeTitle;
    int consultSetting = 999; // 999 when the configuration's piece is not a number
    QString consultService;   // empty unless the consult setting is 1
    QString noEncounterClinic;
};

// Whose note it is and in which visit.
struct NoteSubject {
    QString patientNumber;
    QString userNumber;
    QString visitString;
};

// The clinic and service category a note is created with, from the visit type choice: the
// telephone clinic and "T" for a telephone visit or a letter, otherwise the in-person clinic and
// "A"; the no-encounter clinic when "Do not file data for this visit" is checked.
struct NoteClinic {
    QString clinic;
    QString serviceCategory;
};

// Where the note editor is placed on the Exit tab.
enum class NotePlacement {
    wholeTab,   // the intake and interim notes fill the tab
    dialogArea, // the discharge note takes the lower dialog area the letter dialogs use
};

// What the note editor needs from the window around it; each part is read when it is used, so
// that the note follows what the other tabs show at that moment.
struct NoteServices {
    CallLayer* calls = nullptr;
    std::function<NoteInputs()> inputs;
    std::function<NoteSettings()> settings;
    std::function<NoteSubject()> subject;
    // The visit type code of the encounter group: empty when none is chosen, "0" while "Do not
    // file data for this visit" is checked.
    std::function<QString()> visitTypeCode;
    std::function<bool()> doNotFileData;
    std::function<NoteClinic()> encounter;
    // Shows or hides the letter and note buttons (pnlLettNote) and, with visitGroups, the
    // groups "Return for INR Draw", "Labs" and "Harlo Data" and the buttons "&Temp Save" and
    // "&Complete visit".
    std::function<void(bool shown, bool visitGroups)> showExitPanels;
    // Shows the editor group where it goes, and hides it again (the Exit tab's dialog area);
    // without them the group shows and hides itself.
    std::function<void(NotePlacement placement)> placeEditor;
    std::function<void()> hideEditor;
    // Shows the consult panel in the dialog area; without it the panel shows itself.
    std::function<void()> showConsultPanel;
    // A discharge note was created: "d/c from clinic" is to be checked.
    std::function<void()> dischargeNoteCreated;
    std::function<void()> focusCompleteVisit;
    // Closes the main window (after the consult choice the program ends).
    std::function<void()> closeMainWindow;
    // The general error report, for a failure of the link while the note is filed; without
    // one, an error box.
    std::function<void(const QString& message)> reportError;
};

} // namespace tolvane
