#pragma once

#include "record.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// What "Apply" of the patient's standing preferences makes of the choices: the values filed
// with the record and the header texts that show them.
namespace tolvane {

// The choices on the preferences page (the load sets them from the record).
struct PreferenceChoices {
    bool morningMeds = false;     // "Takes meds in A.M."
    bool messageMachine = false;  // messages may be left on the answering machine
    bool signedAgreement = false; // "Signed Agreement"
    bool standard = true;         // "Standard" level of complexity
    bool complex = false;         // "Complex"
    bool discharged = false;      // "d/c from clinic"
    bool personsAllowed = false;  // messages may be left with the persons listed
    QStringList persons;          // one person a line
};

// The result of Apply. Texts are as the labels hold them: an ampersand of a person's line is
// doubled so that a label with access keys shows it once (see ShownLabelText).
struct AppliedPreferences {
    QString morningMedsFlag; // "1" / "0"
    bool morningMedsShown = false;
    QString messagePermission; // "2" / "1"
    QString messageText;       // lblMSG
    int complexity = 0;        // 0, 1, or 2 when discharged
    // Whether "Complex Patient" is shown; nothing changes for a discharged patient.
    enum class ComplexLabel { hide, show, keep } complexLabel = ComplexLabel::hide;
    QString signedAgreementFlag; // "Y" / "N"
    QString agreementText;       // lblSign
    // Persons: Apply ends before them when the box is unchecked (the label is left alone).
    bool personsApplied = false;
    bool uncheckPersons = false; // the box was checked with an empty list
    QString personsLabel;        // lblPMsg
    bool askForPersons = false;  // "Please enter person(s) allowed to take message"
};

AppliedPreferences ApplyPreferences(const PreferenceChoices& choices);

// The persons of the message permission as one text: "wife Mary,  && son Bob." for two lines.
QString PersonsText(const QStringList& persons);
// A label text with doubled ampersands as it reads on screen (each pair shows one).
QString ShownLabelText(const QString& labelText);

// A memo of the preferences page: its lines, and whether its text has changed in this run (the
// record load's filling counts). The record is filed with a memo's lines only when it has.
struct EditedLines {
    QStringList lines;
    bool edited = false;
};

// What the preferences page holds besides the choices that Apply turns into flags: the texts
// as typed, the memos with their edited marks, and bridging. Apply takes them from the page.
struct StandingData {
    QString startDate;               // "Start Date:": record line piece 5
    QString stopDate;                // "Stop Date:": piece 6
    QString duration;                // "Duration:" in days: piece 7
    QString orientationDate;         // "Orientation Date:": piece 9
    EditedLines specialInstructions; // list item "2"
    EditedLines risks;               // list item "3"
    bool includeRisksInNote = true;  // "Include in Note?"
    // List item "4" carries PreferenceChoices::persons only when this is set.
    bool personsEdited = false;
    bool bridgingEligible = false; // list item "6"
    QStringList bridgingComments;  // list item "7": the bridging dialog's lines
};

// The standing data as the record was read; a memo that the load fills counts as edited.
StandingData StandingDataOf(const AcRecord& record);

// The boxes of the preferences page whose texts are filed.
enum class StandingBox {
    startDate,
    orientationDate,
    duration,
    stopDate,
    persons,
    specialInstructions,
    risks,
    bridgingComments,
};

// What keeps a box from being filed as typed: the message and its caption.
struct StandingProblem {
    StandingBox box;
    QString text;
    QString caption;
};

// A box that must not be left empty: the start date always, the orientation date and the
// duration for a new patient. Checked when the focus leaves the box.
std::optional<StandingProblem> EmptyBoxProblem(StandingBox box, const QString& text,
                                               bool newPatient);
// What keeps one box from being filed: a date that cannot be read, a stop date before the start
// date, a duration that is no number of days, a memo line with "^" or a character the code page
// lacks, a memo too long to send. A text as the record was loaded with it is taken as it is.
std::optional<StandingProblem> CheckStandingBox(StandingBox box, const StandingData& typed,
                                                const QStringList& persons,
                                                const StandingData& loaded, QDate today);
// Every box in the page's order; the first problem.
std::optional<StandingProblem> CheckStandingData(const StandingData& typed,
                                                 const QStringList& persons,
                                                 const StandingData& loaded, QDate today);
// The bridging dialog's lines, checked when it closes with OK.
std::optional<StandingProblem> BridgingCommentsProblem(const QStringList& lines);

} // namespace tolvane
