#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <array>
#include <optional>

namespace tolvane {

// Seven texts of a week, Sunday first, as the dosing boxes hold them.
using WeekTexts = std::array<QString, 7>;

// What the letters read from the rest of the window, taken at the moment a letter is opened
// or printed. The main window fills it from the record and the visit.
struct LetterInputs {
    // The clinic configuration's letter values.
    QString letterHeading;
    std::array<QString, 3> siteAddress; // the clinic's address lines 1 to 3
    QString clinicName;                 // the clinic name for letters
    QString clinicPhone;
    QString clinicFax;
    QString tollFree;
    QString signerName;
    QString signerTitle;
    QString appointmentTimeMode = QStringLiteral("0");
    QString reportFolder; // the prefix of the project files' names

    // The patient, as the header shows it.
    QString salutationName;
    std::array<QString, 4> address; // the three street lines and the city line
    QString lastInr;
    QString lastInrDate; // in the short date form; empty when the header shows none

    // The weekly dosing of this visit: the boxes' texts and the pill strength as typed.
    WeekTexts tablets;
    WeekTexts milligrams;
    QString pillStrength;

    // The next draw (the time only while the appointment time picker is shown), and the
    // appointment loaded with the record (invalid when there was none).
    QDate nextDrawDate;
    std::optional<QTime> appointmentTime;
    QDate loadedNextAppointment;

    QString userFullName;
    QDate today;
};

} // namespace tolvane
