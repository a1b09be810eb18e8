#pragma once

#include <QString>
#include <QStringList>

// The trailer of a flowsheet entry: the comment lines the visit filing writes below the
// clinician's comments (next draw or missed appointment, callback, complex patient, discharge,
// entry in progress). Their forms live here alone, so what a filing writes is what a correction
// recognises and keeps. No widgets.
namespace tolvane {

inline const QString kNextDrawPrefix = QStringLiteral("Next draw: ");
inline const QString kMissedAppointmentPrefix = QStringLiteral("Missed Appt; return: ");
inline const QString kCallbackPrefix = QStringLiteral("Callback: ");
inline const QString kComplexPatientLine = QStringLiteral("COMPLEX PATIENT");
inline const QString kDischargePrefix = QStringLiteral("Patient d/c'd from clinic - ");
inline const QString kInProgressPrefix = QStringLiteral("ENTRY IN PROGRESS - ");
// The line a correction adds; a trailer may stand just before it.
inline const QString kEditedPrefix = QStringLiteral("Edited by: ");

// What decides a visit's trailer; the cases are tested in this order: discharged, temporary
// save, complex, otherwise.
struct TrailerFacts {
    bool discharged = false;        // "d/c from clinic" is checked
    bool temporarySave = false;     // the completion mode is "TEMPSAVE"
    bool complex = false;           // "Complex" is checked
    bool missedAppointment = false; // visit code 3
    QString nextDraw;               // piece 4 of the record line
    QString callbackDate;           // the day after the next draw; empty: no next day callback
    QString userName;
};

// The trailer as the filing appends it, its lines joined with "\r\n".
QString VisitTrailer(const TrailerFacts& facts);

// How many lines before end (exclusive) of the comments form a trailer that the visit filing
// writes; 0 when the line before end begins none of its forms.
qsizetype TrailerLineCount(const QStringList& comments, qsizetype end);

// Where the trailer lies in the comments: its first line and its number of lines (0: none).
// It is found at the end of the comments, or just before a last "Edited by: " line.
struct TrailerPlace {
    qsizetype first = 0;
    qsizetype count = 0;
};
TrailerPlace FindTrailer(const QStringList& comments);

// The comment lines a correction lets the user edit, and the trailer it sets aside and puts
// back unchanged behind its edit line.
struct CommentsAndTrailer {
    QStringList memo;
    QStringList trailer; // empty: the entry has none
    bool operator==(const CommentsAndTrailer&) const = default;
};
// The trailer is found at the end of the comments, or just before a last "Edited by: " line.
// Without comments the memo is one empty line.
CommentsAndTrailer SplitTrailer(const QStringList& comments);

} // namespace tolvane
