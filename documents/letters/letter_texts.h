#pragma once

#include "documents/report_engine/report_template.h"
#include "letter_inputs.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>
#include <variant>

// The rules of the patient letters as plain functions: the instruction and closing texts, the
// tablet fractions, the appointment phrase and each letter's report parameters. No widgets.
namespace tolvane {

inline const QString kCompletedVisitProject = QStringLiteral("CVisit.rav");
inline const QString kCompletedVisitReport = QStringLiteral("VComp");
inline const QString kMissedAppointmentProject = QStringLiteral("MAppt.rav");
inline const QString kMissedAppointmentReport = QStringLiteral("rptNoShow");

// The first text of the completed-visit letter and the reminder at its end.
struct LetterTexts {
    QString instruction;
    QString closing;
    bool operator==(const LetterTexts&) const = default;
};

// A check that stopped: its warning.
struct LetterWarning {
    QString text;
    QString caption;
};

// The options of "Meds Changed".
enum class LetterOption { hold, take, weeklySchedule };

LetterTexts NoMedChangeTexts();
// The texts of a checked option. boxText is the days box (hold) or the tablets box (take);
// today is written in the long date form.
std::variant<LetterTexts, LetterWarning> OptionTexts(LetterOption option, const QString& boxText,
                                                     const QString& pillStrength, QDate today);

// The memo's text with its first line replaced by line (which may hold line breaks).
QString ReplaceFirstLine(const QString& text, const QString& line);

// 1.5 as 1½, 0.25 as ¼, 2.75 as 2¾; any other text as it is.
QString TabletFractionText(const QString& tablets);
WeekTexts TabletFractionTexts(const WeekTexts& tablets);

// The next draw date as a sentence, by the appointment-time mode.
QString AppointmentPhrase(QDate date, std::optional<QTime> time, const QString& mode);
// "Your last INR was ... taken on ..."; empty when there is no INR date.
QString InrSentence(const QString& inr, const QString& inrDate, QDate today);
QString DoseSentence(const QString& pillStrength);

// The project file in the report folder. The folder is the prefix of the file name; a folder
// named without its final separator gets one.
QString ReportProjectPath(const QString& folder, const QString& fileName);

// A letter needs a return date after today.
std::optional<LetterWarning> ReturnDateProblem(QDate nextDrawDate, QDate today);

// A schedule the completed-visit letter cannot print: a day without tablets or milligrams, or
// no pill strength. Nothing when it can.
std::optional<LetterWarning> ScheduleProblem(const LetterInputs& in);

// The parameters of each letter, in the order they are set. The tablets are printed with
// their fractions.
ReportParameters CompletedVisitParameters(const LetterInputs& in, const QString& addText,
                                          const QString& closing);
ReportParameters MissedAppointmentParameters(const LetterInputs& in, QDate missedAppointment,
                                             const QString& addInfo);

} // namespace tolvane
