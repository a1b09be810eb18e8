#pragma once

#include "flowsheet/model/demographics.h"

#include <QChartView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

QT_BEGIN_NAMESPACE
class QAreaSeries;
class QCategoryAxis;
class QLineSeries;
class QValueAxis;
QT_END_NAMESPACE

namespace tolvane {

// The INR chart of the Demographics tab: the INRs by date as one black line with small square
// marks (outside results blue), each with its value, dates along the bottom, a fixed INR axis
// from 0 to 7 (higher when an outside value needs it) and the goal range as a light band.
// Dates and values that would overlap are thinned out, newest first, so the chart stays
// readable with a long history. The marks are painted by the chart itself, not kept as an item
// each: a long history stays cheap to load and to hold.
class TInrChart : public QChartView {
    Q_OBJECT
public:
    explicit TInrChart(QWidget* parent = nullptr);

    // The points, shown in ascending order of x (days since 1970-01-01).
    void setPoints(const QList<InrPoint>& points);
    const QList<InrPoint>& points() const { return m_points; }
    // The top of the INR axis; never below 7.
    void setAxisMaximum(double maximum);
    double axisMaximum() const { return m_axisMaximum; }
    // The goal as the header reads it: the title and the band follow it.
    void setGoal(const QString& goal);
    QString title() const;
    std::optional<GoalRange> goalBand() const { return m_band; }

    QLineSeries* serINR() const { return m_line; }
    // What the chart shows after thinning: the dates on the bottom axis and the points whose
    // values are written beside them.
    QStringList dateLabels() const;
    const QList<int>& valueMarks() const { return m_valueMarks; }
    // The square mark of each point, in the order of points(), where it is drawn in the view
    // (its outline one pixel wider).
    struct PointMark {
        QRectF rect;
        QColor colour;
    };
    QList<PointMark> pointMarks() const;

    // The value of a point as the chart writes and speaks it ("2.6", "10.0").
    static QString ValueText(double value);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void rebuildSeries();
    void layoutLabels();
    void updateBand();
    // From chart values to scene coordinates: linear on both axes.
    QTransform valueToScene() const;
    QList<PointMark> marks(const QTransform& toDevice) const;

    QList<InrPoint> m_points;
    double m_axisMaximum = kInrAxisMaximum;
    std::optional<GoalRange> m_band;
    double m_minX = 0;
    double m_maxX = 1;
    QList<int> m_valueMarks;
    QList<int> m_dateMarks;
    double m_dateLabelDrop = 0;
    double m_markSize = 0;
    QLineSeries* m_line;
    QLineSeries* m_bandLow;
    QLineSeries* m_bandHigh;
    QAreaSeries* m_bandArea;
    QCategoryAxis* m_dates;
    QValueAxis* m_values;
};

} // namespace tolvane
