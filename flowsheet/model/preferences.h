#pragma once

#include <QString>
#include <QStringList>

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

} // namespace tolvane
