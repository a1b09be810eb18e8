#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

// The generated texts of the progress notes: the intake (start) note, the interim note and the
// discharge reasons, line by line. Plain functions over one plain struct; no widgets.
namespace tolvane {

// What the note texts read of the record and the visit, as the other tabs show it.
struct NoteInputs {
    // The clinic's configured name (first line, piece 1 of its configuration).
    QString clinicName;
    // The clinic's automatic primary diagnosis text; empty when the clinic has none.
    QString autoPrimaryDiagnosis;
    // The chosen indication and INR goal range, as their boxes read.
    QString indication;
    QString inrGoal;
    // The header's last INR, and its last hematocrit (or hemoglobin) with the date.
    QString lastInr;
    QString hctValue;
    QString hctDate;
    bool hctIsHemoglobin = false;
    // The start date box of the preferences.
    QString startDate;
    // Secondary indications and risks, one memo line each, and "Include in Note?".
    QStringList risks;
    bool includeRisks = true;
    // The letter instruction lines of the last letter, and whether either letter's "Include in
    // Note?" box asks for them.
    QStringList letterInstructions;
    bool includeInstructions = false;
    // "Record total weekly dose", the pill strength and the dosing boxes, Sunday first.
    bool recordTotalWeeklyDose = true;
    QString pillStrength;
    std::array<QString, 7> tablets;
    std::array<QString, 7> milligrams;
    QString totalTablets;
    QString totalMilligrams;
    // The complications of this visit: items each ending with "^" ("MB:" + a major bleed
    // caption, "Minor Bleed", "Thrombotic event", "C:" + a comment line).
    QString complicationText;
    // Another clinic than the one at load was chosen in this run.
    bool clinicChanged = false;
    // The patient is not yet in the anticoagulation file.
    bool newPatient = false;
    // The clinic's protocol suggestion as one line, when the user asked for it in the note.
    QString protocolSuggestion;
};

// A value right-aligned in a column of six characters; longer values are not cut.
QString PadDosingValue(const QString& value);

// The whole texts as editor lines; they end without an empty line.
QStringList StartNoteLines(const NoteInputs& in);
QStringList InterimNoteLines(const NoteInputs& in);

inline const QString kStartNoteHeading = QStringLiteral("Anticoagulation Start Note:");
inline const QString kInterimNoteHeading = QStringLiteral("Anticoagulation Clinic Note:");
inline const QString kDischargeNoteHeading = QStringLiteral("Anticoag Discharge Note:");
inline const QString kStartNoteCaption = QStringLiteral("Anticoagulation Start Note");
inline const QString kInterimNoteCaption = QStringLiteral("Interim Progress Note");
// "D/C from " + clinic + " Anticoagulation Clinic note".
QString DischargeNoteCaption(const QString& clinicName);

// The reason texts of the discharge note, as one text with its line breaks ("\n").
QString MovedReasonText(const QString& clinicName, const QString& destination);
QString ViolatedAgreementReasonText();
QString DiscontinuedReasonText(QDate date, const QString& by, const QStringList& reasonLines);
QString OtherReasonText();

} // namespace tolvane
