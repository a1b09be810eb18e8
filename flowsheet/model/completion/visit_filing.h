#pragma once

#include "common/date_text.h"
#include "flowsheet/model/daily_dosing.h"
#include "flowsheet/model/demographics.h"
#include "flowsheet/model/next_draw.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The payloads that carry a visit to the server: the record of "TOLV1 ADDTOP" (the record line
// and its list), the visit list of "TOLV1 COMPTEST" (the visit line, the mode, the lab line, the
// complication line, the comments with the trailer and the letter), and the values the
// completion works out on the way (the visit code, the visit date, INR and lab). Plain
// functions over values taken from the record and the visit; no widgets.
namespace tolvane {

// One list parameter as subscript and value pairs, in order.
using ListEntries = QList<std::pair<QString, QString>>;

// The completion modes.
inline const QString kModeSave = QStringLiteral("SAVE");
inline const QString kModeTempSave = QStringLiteral("TEMPSAVE");

// The hospital's own lab, as the visit line names it.
inline const QString kOwnLab = QStringLiteral("NerithMC");

// A memo of the record with its edited mark: its lines are filed only when the mark is set.
struct MarkedMemo {
    QStringList lines;
    bool edited = false;
};

// What "TOLV1 ADDTOP" files: the record header and the patient's standing preferences.
struct RecordFiling {
    QString patientNumber;
    QString goal;            // cbxINRGoal
    QString indication;      // cbxIndic
    QString primaryIcd9;     // edtICD9
    NextDraw nextDraw;       // the date, and the time while the clinic gives draw times
    bool discharged = false; // "d/c from clinic": no next draw, complexity 2
    QString startDate;
    QString stopDate;
    QString duration;
    bool signedAgreement = false;
    QString orientationDate;
    int complexity = 0;                              // 0 standard, 1 complex (2 when discharged)
    QString messagePermission = QStringLiteral("1"); // "2" messages on the machine
    QString morningMeds = QStringLiteral("0");       // "1" takes it in the morning
    QString recordStatus;                            // as loaded, "TEMPSAVE" or empty
    int feeBasis = 0;                                // 0, 1 or 2
    QString userNumber;
    // The reminder is filed only while one is set and its text has lines.
    bool reminderSet = false;
    QDate reminderDate;
    QStringList reminderLines;
    MarkedMemo specialInstructions;
    MarkedMemo risks;
    MarkedMemo persons;
    bool bridgingEligible = false;
    QStringList bridgingComments;
};

// Piece 4: the next draw date, "@" and the time (01/15/2009@8:30 AM) while times are given;
// empty for a discharged patient.
QString NextDrawText(const RecordFiling& filing, bool timesShown);
// The twenty pieces, "^" between them.
QString RecordLine(const RecordFiling& filing, bool timesShown);
// The list of "TOLV1 ADDTOP": "0" the patient, "1" the record line, "2" to "4" the memos,
// "5" the reminder, "6" bridging, "7" the bridging comments. A memo whose mark is set but
// that has no text is sent as one blank, so that emptying it is filed (an empty item leaves
// the memo on the server as it is).
ListEntries RecordList(const RecordFiling& filing, bool timesShown);

// The visit code from the INR date: the whole days between the loaded next appointment (date
// and time; none counts as the earliest date there is) and the INR date at midnight, 0, 1 or
// 2 for more.
int VisitCodeFromInrDate(const std::optional<QDateTime>& loadedAppointment, QDate inrDate);

// The visit code that marks a missed appointment.
inline constexpr int kMissedAppointmentCode = 3;

// Where the visit's INR was drawn.
struct VisitLab {
    QString location; // kOwnLab for the hospital's own
    QString phone;
    QString fax;

    // "NerithMC", or location | phone | fax.
    QString piece() const;
};

// What the completion makes of the visit's date, INR and lab (the historical entry's, or the
// header's, with the outside lab when its data were accepted).
struct VisitInr {
    QString visitDate; // short date form
    QString inr;
    VisitLab lab;
    // The header's INR date label takes the visit date (no INR shown, not historical).
    bool headerDateTakesVisitDate = false;
};
struct VisitInrFacts {
    bool historical = false;
    bool outsideLabAccepted = false;
    HeaderInr header;    // lblINRval, lblINRdt
    QString visitDate;   // the visit date held (the server's today at load)
    QString outsideInr;  // edtNewInr
    QDate outsideDate;   // dtpINR
    VisitLab outsideLab; // edtLoc, edtLPhone, edtLFax
};
VisitInr VisitInrOf(const VisitInrFacts& facts);

// What "TOLV1 COMPTEST" files: the entry, its comments, complication and letter.
struct VisitFiling {
    QString patientNumber;
    QString mode = kModeSave;
    VisitInr inr;
    // The dosing as its boxes show it (the user's number form); filed with ".".
    DailyDosing dosing;
    bool recordTotalWeeklyDose = true; // unchecked: "---"
    QString notice;
    QString userNumber;
    QString userName;
    QString indication;
    QString goal;
    int visitCode = 0;
    // The trailer's facts besides the mode and the visit code.
    bool discharged = false;
    bool complex = false; // "Complex" checked
    QString nextDraw;     // piece 4 of the record line
    QDate nextDrawDate;
    bool nextDayCallback = false;
    QStringList comments; // the comments memo's lines
    // The lab line.
    QString noDrawDays;
    QString clinicNumber;
    QString outsideHct;         // edtNewHCT
    QDate outsideLabDate;       // dtpINR
    QString outsideLabLocation; // edtLoc
    // The complication line ("code|date^text", Complications sub-tab), empty when none.
    QString complicationLine;
    // The text of the last letter previewed, with its line breaks; none when none was.
    std::optional<QString> letterText;
};

// The number form of the visit line: a box's number with "." whatever the user's separator;
// a text that is no number is sent as it stands.
QString FiledNumber(const QString& boxText);
// The thirteen pieces of the visit line, in the layout of the history's entry line.
QString VisitLine(const VisitFiling& filing);
// The no-draw days (empty when they sort before "1"), the clinic number, "", the outside HCT
// as value | date | location (empty without one).
QString LabLine(const VisitFiling& filing);
// The trailer the completion adds below the comments, its lines joined with "\r\n".
QString TrailerOf(const VisitFiling& filing);
// The comments as filed: the memo's lines (one empty line for an empty memo) and the trailer's.
QStringList FiledComments(const VisitFiling& filing);
// The list of "TOLV1 COMPTEST": "0" the patient, "1" the visit line, "2" the mode, "3" the lab
// line, "4" the complication line, "5" n, the n comment lines, the letter count, the letter.
ListEntries VisitList(const VisitFiling& filing);

} // namespace tolvane
