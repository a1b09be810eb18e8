#pragma once

#include "flowsheet/model/utilities.h"

#include <QChartView>

QT_BEGIN_NAMESPACE
class QBarSet;
class QCategoryAxis;
class QValueAxis;
QT_END_NAMESPACE

namespace tolvane {

// The 45-day clinic load as bars, one per day from today, so the busy days and the gaps show
// at a glance. Mondays are labelled by date; a screen reader hears the busiest days.
class TClinicLoadChart : public QChartView {
    Q_OBJECT
public:
    explicit TClinicLoadChart(QWidget* parent = nullptr);

    // Every day of the span, in order (see EveryDayOfLoad).
    void setDays(const QList<DayLoad>& days);
    const QList<DayLoad>& days() const { return m_days; }
    // The date labels of the bottom axis: today and every Monday.
    QStringList dayLabels() const;
    // What a screen reader says of the chart.
    QString summary() const;

private:
    QList<DayLoad> m_days;
    QBarSet* m_bars;
    QCategoryAxis* m_dayAxis;
    QValueAxis* m_countAxis;
};

} // namespace tolvane
