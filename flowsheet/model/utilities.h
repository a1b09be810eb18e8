#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The clinic-wide figures of the Utilities tab, read from their server answers: the texts the
// tab shows and the points of the clinic-load chart. No widgets.
namespace tolvane {

// The clinic number of a clinic key: its part before the first ";".
QString ClinicNumberOf(const QString& clinicKey);

// "TOLV2 ALLGOAL": the percent label, clinic name + ": " + "85% Last 30 days." or
// "No Activity Last 30 days." when the first line is empty; the patients not at goal follow.
struct PercentInGoalAnswer {
    QString label;
    QStringList patients;
};
// Nothing when the answer had no lines at all (the panel then stays empty).
std::optional<PercentInGoalAnswer>
ReadPercentInGoalAnswer(const QStringList& answer, const QString& clinicName, const QString& days);

// One day of the clinic load: the date and how many patients are due that day.
struct DayLoad {
    QDate day;
    int patients = 0;
    bool operator==(const DayLoad&) const = default;
};
// "TOLV2 PTAPPT": each line starts with the date and ends with the count; a line that does
// not read so is left out of the chart (the memo still shows it).
QList<DayLoad> ReadClinicLoad(const QStringList& answer, QDate today);
// Every day of the load's span from today, with 0 for the days nobody is due.
inline constexpr int kClinicLoadDays = 45;
QList<DayLoad> EveryDayOfLoad(const QList<DayLoad>& load, QDate today);

// "TOLV2 OVERDUE" lines (number ^ name ^ last 4 ^ due date ^ days) as the list shows them.
QStringList OverdueTexts(const QStringList& answer);

inline const QString kNoPatientLost = QStringLiteral("No patient lost to follow-up noted");
inline const QString kNoPatientOverdue = QStringLiteral("No patient overdue for an INR draw");

} // namespace tolvane
