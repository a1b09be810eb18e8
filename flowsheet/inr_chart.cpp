#include "inr_chart.h"

#include "common/screen_reader.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QFocusEvent>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QValueAxis>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// The money green of an INR in goal, lighter behind the line.
const QColor kBandColour(192, 220, 192, 170);
constexpr double kMarkSize = 7;
constexpr int kDateLabelAngle = -45;
// Grid lines on the value axis: one per INR unit up to this many, fewer and wider beyond, so
// that a mistyped or corrupt value of millions neither hangs the chart nor falls off it.
constexpr double kMostValueTicks = 20;

double ValueTickInterval(double axisMaximum) {
    return axisMaximum <= kMostValueTicks ? 1.0 : std::ceil(axisMaximum / kMostValueTicks);
}

} // namespace

TInrChart::TInrChart(QWidget* parent)
    : QChartView(parent), m_line(new QLineSeries), m_bandLow(new QLineSeries),
      m_bandHigh(new QLineSeries), m_bandArea(new QAreaSeries(m_bandHigh, m_bandLow)),
      m_dates(new QCategoryAxis), m_values(new QValueAxis) {
    setObjectName(QStringLiteral("chrtINR"));
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    QFont titleFont = chart->titleFont();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    chart->setTitleFont(titleFont);
    chart->setTitleBrush(QBrush(Qt::blue));
    chart->setTitle(ChartTitle(QString()));

    m_bandArea->setObjectName(QStringLiteral("goalBand"));
    m_bandArea->setBrush(kBandColour);
    m_bandArea->setPen(Qt::NoPen);
    m_line->setObjectName(QStringLiteral("serINR"));
    m_line->setPen(QPen(Qt::black, 1.5));

    // Added first, so that it lies behind the line.
    chart->addSeries(m_bandArea);
    chart->addSeries(m_line);

    // The axis gives the grid lines at the dated points; the dates themselves are written by
    // the chart, turned, so that as many as fit can be read.
    m_dates->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_dates->setLabelsVisible(false);
    const QFontMetricsF dates(font());
    const double turn = qDegreesToRadians(double(std::abs(kDateLabelAngle)));
    m_dateLabelDrop = dates.horizontalAdvance(QStringLiteral("00/00/0000")) * std::sin(turn) +
                      dates.height() * std::cos(turn) + 10;
    chart->setMargins(QMargins(4, 4, 12, int(std::ceil(m_dateLabelDrop))));
    m_values->setRange(0, kInrAxisMaximum);
    m_values->setTickType(QValueAxis::TicksDynamic);
    m_values->setTickAnchor(0);
    m_values->setTickInterval(1);
    m_values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(m_dates, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);
    for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{m_bandArea, m_line}) {
        series->attachAxis(m_dates);
        series->attachAxis(m_values);
    }
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(220);
    connect(chart, &QChart::plotAreaChanged, this, [this] { layoutLabels(); });
    rebuildSeries();
}

QString TInrChart::ValueText(double value) {
    const bool tenths = std::abs(value * 10 - std::round(value * 10)) < 1e-6;
    return QString::number(value, 'f', tenths ? 1 : 2);
}

void TInrChart::setPoints(const QList<InrPoint>& points) {
    m_points = points;
    std::stable_sort(m_points.begin(), m_points.end(),
                     [](const InrPoint& a, const InrPoint& b) { return a.x < b.x; });
    rebuildSeries();
}

void TInrChart::setAxisMaximum(double maximum) {
    m_axisMaximum = std::max(maximum, kInrAxisMaximum);
    m_values->setTickInterval(ValueTickInterval(m_axisMaximum));
    m_values->setRange(0, m_axisMaximum);
    updateBand();
}

void TInrChart::setGoal(const QString& goal) {
    // The chart's title takes markup; a typed goal shows as typed.
    chart()->setTitle(ChartTitle(goal).toHtmlEscaped());
    m_band = ReadGoalRange(goal);
    if (m_band && m_band->low > m_band->high) {
        std::swap(m_band->low, m_band->high);
    }
    updateBand();
}

QString TInrChart::title() const {
    return chart()->title();
}

QStringList TInrChart::dateLabels() const {
    return m_dates->categoriesLabels();
}

void TInrChart::rebuildSeries() {
    QList<QPointF> line;
    line.reserve(m_points.size());
    for (const InrPoint& point : m_points) {
        line.append({point.x, point.y});
    }
    m_line->replace(line);

    if (m_points.isEmpty()) {
        m_minX = 0;
        m_maxX = 1;
    } else {
        const double first = m_points.first().x;
        const double last = m_points.last().x;
        // Room at both ends so that the first and last marks are not cut in half.
        const double pad = std::max(3.0, (last - first) * 0.03);
        m_minX = first - pad;
        m_maxX = last + pad;
    }
    m_dates->setRange(m_minX, m_maxX);
    m_dates->setStartValue(m_minX);
    updateBand();
    layoutLabels();
}

void TInrChart::updateBand() {
    const bool shown = m_band.has_value();
    m_bandArea->setVisible(shown);
    if (!shown) {
        return;
    }
    const double low = std::clamp(m_band->low, 0.0, m_axisMaximum);
    const double high = std::clamp(m_band->high, 0.0, m_axisMaximum);
    m_bandLow->replace(QList<QPointF>{{m_minX, low}, {m_maxX, low}});
    m_bandHigh->replace(QList<QPointF>{{m_minX, high}, {m_maxX, high}});
}

void TInrChart::layoutLabels() {
    const QRectF plot = chart()->plotArea();
    const double width = plot.width() > 1 ? plot.width() : 600;
    const double span = m_maxX - m_minX;
    const auto pixel = [&](double x) { return (x - m_minX) / span * width; };
    // Close-packed points of a long history get smaller marks, so the line stays visible.
    const double perPoint = m_points.size() > 1 ? width / double(m_points.size()) : width;
    m_markSize = std::clamp(perPoint * 0.8, 4.0, kMarkSize);

    // The points whose labels fit at least `spacing` apart, taken newest first, so the latest
    // date and value are always shown.
    const auto spaced = [&](double spacing) {
        QList<int> shown;
        double last = 1e300;
        for (qsizetype i = m_points.size() - 1; i >= 0; --i) {
            const double at = pixel(m_points.at(i).x);
            if (last - at >= spacing) {
                shown.prepend(int(i));
                last = at;
            }
        }
        return shown;
    };
    // Turned dates need the room of their turned boxes.
    const QFontMetricsF dateMetrics(font());
    const double turn = qDegreesToRadians(double(std::abs(kDateLabelAngle)));
    const QList<int> dates =
        spaced(dateMetrics.horizontalAdvance(QStringLiteral("00/00/0000")) * std::cos(turn) +
               dateMetrics.height() * std::sin(turn) + 6);
    const QFontMetricsF valueMetrics(font());
    m_valueMarks = spaced(valueMetrics.horizontalAdvance(QStringLiteral("10.0")) + 6);

    const QSignalBlocker blocker(m_dates);
    for (const QString& label : m_dates->categoriesLabels()) {
        m_dates->remove(label);
    }
    m_dateMarks.clear();
    double end = m_minX;
    for (const int i : dates) {
        const InrPoint& point = m_points.at(i);
        // Category labels must differ and grow; a second point on the same day is not labelled.
        if (point.x <= end || m_dates->categoriesLabels().contains(point.label)) {
            continue;
        }
        m_dates->append(point.label, point.x);
        m_dateMarks.append(i);
        end = point.x;
    }
    m_dates->setStartValue(m_minX);
    m_dates->setRange(m_minX, m_maxX);
    viewport()->update();
}

QTransform TInrChart::valueToScene() const {
    const QPointF origin = chart()->mapToScene(chart()->mapToPosition({m_minX, 0}, m_line));
    const QPointF corner =
        chart()->mapToScene(chart()->mapToPosition({m_maxX, m_axisMaximum}, m_line));
    const double sx = (corner.x() - origin.x()) / (m_maxX - m_minX);
    const double sy = (corner.y() - origin.y()) / m_axisMaximum;
    return QTransform(sx, 0, 0, sy, origin.x() - m_minX * sx, origin.y());
}

QList<TInrChart::PointMark> TInrChart::marks(const QTransform& toDevice) const {
    QList<PointMark> out;
    out.reserve(m_points.size());
    const double half = m_markSize / 2;
    for (const InrPoint& point : m_points) {
        const QPointF at = toDevice.map(QPointF(point.x, point.y));
        out.append({QRectF(at.x() - half, at.y() - half, m_markSize, m_markSize),
                    point.outside ? QColor(Qt::blue) : QColor(Qt::black)});
    }
    return out;
}

QList<TInrChart::PointMark> TInrChart::pointMarks() const {
    return marks(valueToScene() * viewportTransform());
}

void TInrChart::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    painter->save();
    painter->setFont(font());
    const QFontMetricsF metrics(font());
    const QRectF plot = chart()->mapToScene(chart()->plotArea()).boundingRect();
    if (m_points.isEmpty()) {
        painter->setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter->drawText(plot, Qt::AlignCenter, QStringLiteral("No INR values"));
    }
    // The marks, small squares over the line, within the plot as the line is.
    painter->save();
    painter->setClipRect(plot);
    const QTransform toScene = valueToScene();
    for (const PointMark& mark : marks(toScene)) {
        painter->setPen(QPen(mark.colour, 1));
        painter->setBrush(mark.colour);
        painter->drawRect(mark.rect);
    }
    painter->restore();
    painter->setPen(palette().color(QPalette::Text));
    for (const int i : m_dateMarks) {
        const InrPoint& point = m_points.at(i);
        const QPointF at = toScene.map(QPointF(point.x, 0));
        // Turned about the tick's foot, ending there, as a dated axis reads.
        painter->save();
        painter->translate(at.x() + 3, plot.bottom() + 6);
        painter->rotate(kDateLabelAngle);
        const double w = metrics.horizontalAdvance(point.label);
        painter->drawText(QPointF(-w, metrics.ascent() / 2), point.label);
        painter->restore();
    }
    for (const int i : m_valueMarks) {
        const InrPoint& point = m_points.at(i);
        const QPointF at = toScene.map(QPointF(point.x, point.y));
        const QString text = ValueText(point.y);
        const double w = metrics.horizontalAdvance(text);
        QPainterPath path;
        path.addText(QPointF(at.x() - w / 2, at.y() - kMarkSize), font(), text);
        // A white rim keeps the value readable where the line runs through it.
        painter->strokePath(
            path, QPen(QColor(255, 255, 255, 230), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->fillPath(path, point.outside ? QColor(Qt::blue) : QColor(Qt::black));
    }
    painter->restore();
}

void TInrChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    layoutLabels();
}

void TInrChart::focusInEvent(QFocusEvent* event) {
    QChartView::focusInEvent(event);
    if (!ScreenReaderActive()) {
        return;
    }
    SpeakText(this, QStringLiteral("This chart plots INR as a function of time."));
    if (m_points.isEmpty()) {
        SpeakText(this, QStringLiteral("There are no INR values to report."));
    }
    for (const InrPoint& point : m_points) {
        SpeakText(this, QStringLiteral("The INR value was ") + ValueText(point.y));
        SpeakText(this, QStringLiteral("on ") + point.label);
    }
}

} // namespace tolvane
