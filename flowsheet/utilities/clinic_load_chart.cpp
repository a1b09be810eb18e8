/*
 * Draws the patients due per day as a bar chart and puts the same figures into words for a screen
 * reader. The constructor builds the series and axes once; setDays then swaps the bars, the date
 * labels and both axis ranges. It stores the list in m_days first, because the summary it speaks
 * at the end is worked out from there.
 */
#include "flowsheet/utilities/clinic_load_chart.h"

#include "common/date_text.h"
#include "common/screen_reader.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QValueAxis>
#include <algorithm>

namespace tolvane {

namespace {

// Bar i stands at x = i; today and the Mondays get a date under their bar, which leaves room
// for 45 days in a small chart.
bool labelled(const DayLoad& day, int index) {
    return index == 0 || day.day.dayOfWeek() == Qt::Monday;
}

} // namespace

TClinicLoadChart::TClinicLoadChart(QWidget* parent)
    : QChartView(parent), m_bars(new QBarSet(QStringLiteral("Patients due"))),
      m_dayAxis(new QCategoryAxis), m_countAxis(new QValueAxis) {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(QStringLiteral("Patients due per day"));
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto* series = new QBarSeries;
    m_bars->setColor(QColor(44, 100, 160));
    m_bars->setBorderColor(QColor(44, 100, 160));
    series->append(m_bars);
    series->setBarWidth(0.8);
    // The series owns the bar set, the chart owns the series and axes, and the view owns the
    // chart, so none of these pointers needs a delete. Both axes must belong to the chart before
    // the series can attach to them.
    chart->addSeries(series);
    chart->addAxis(m_dayAxis, Qt::AlignBottom);
    chart->addAxis(m_countAxis, Qt::AlignLeft);
    series->attachAxis(m_dayAxis);
    series->attachAxis(m_countAxis);
    m_countAxis->setLabelFormat(QStringLiteral("%d"));
    m_countAxis->setMinorTickCount(0);
    m_dayAxis->setGridLineVisible(false);
    m_dayAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(360, 260);
    setFocusPolicy(Qt::StrongFocus);
}

void TClinicLoadChart::setDays(const QList<DayLoad>& days) {
    m_days = days;
    m_bars->remove(0, m_bars->count());
    // An axis refuses a label it already has, so the old dates must go before new ones are added.
    for (const QString& label : m_dayAxis->categoriesLabels()) {
        m_dayAxis->remove(label);
    }
    int most = 0;
    for (int i = 0; i < days.size(); ++i) {
        m_bars->append(days[i].patients);
        if (labelled(days[i], i)) {
            m_dayAxis->append(days[i].day.toString(QStringLiteral("M/d")), i);
        }
        most = std::max(most, days[i].patients);
    }
    // Half a unit on either side keeps the end bars whole: 45 days give -0.5 to 44.5. An empty
    // list still gets a range one unit wide.
    m_dayAxis->setRange(-0.5, std::max<qsizetype>(1, days.size()) - 0.5);
    // Whole patients: one tick per patient up to ten, then wider steps (in 64 bits, so that
    // a count near the top of an int cannot overflow the rounding).
    const qint64 top = std::max(1, most);
    // With 23 patients the step is 3 and there are 8 steps, so the axis runs from 0 to 24 with 9
    // ticks, the one at zero included.
    const qint64 step = top <= 10 ? 1 : (top + 9) / 10;
    const qint64 ticks = (top + step - 1) / step;
    m_countAxis->setRange(0, static_cast<double>(ticks * step));
    m_countAxis->setTickCount(static_cast<int>(ticks) + 1);
    SetSpokenText(this, QStringLiteral("Clinic load chart"), summary());
}

QStringList TClinicLoadChart::dayLabels() const {
    return m_dayAxis->categoriesLabels();
}

QString TClinicLoadChart::summary() const {
    qint64 total = 0;
    int most = 0;
    for (const DayLoad& d : m_days) {
        total += d.patients;
        most = std::max(most, d.patients);
    }
    // Without this return, a span of zeros would list every day as the busiest.
    if (total == 0) {
        return QStringLiteral("No patients are due in the next %1 days.").arg(m_days.size());
    }
    QStringList busiest;
    for (const DayLoad& d : m_days) {
        // Days that tie are all named: counts of 4, 7 and 7 give a total of 18 and two busiest
        // days.
        if (d.patients == most) {
            busiest.append(ShortDateText(d.day));
        }
    }
    return QStringLiteral("%1 patients due in the next %2 days; the busiest %3 %4 with %5 each.")
        .arg(total)
        .arg(m_days.size())
        .arg(busiest.size() == 1 ? QStringLiteral("day is") : QStringLiteral("days are"))
        .arg(busiest.join(QStringLiteral(", ")))
        .arg(most);
}

} // namespace tolvane
