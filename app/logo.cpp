/*
 * Paints the logo in code, layer by layer from the badge to the outline, so it stays sharp at any
 * size and pixel ratio.
 */
#include "app/logo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tolvane {

QPixmap TolvaneLogo(int size, qreal devicePixelRatio) {
    QPixmap pixmap(qRound(size * devicePixelRatio), qRound(size * devicePixelRatio));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined; clearing it leaves the badge's rounded corners
    // see-through.
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 100 x 100 grid.
    p.scale(size / 100.0, size / 100.0);

    QLinearGradient badge(0, 0, 0, 100);
    badge.setColorAt(0, QColor(0x16, 0x7f, 0x8f));
    badge.setColorAt(1, QColor(0x0b, 0x4f, 0x63));
    p.setPen(Qt::NoPen);
    p.setBrush(badge);
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 20, 20);

    // The drop: a point at the top, a round belly below.
    QPainterPath drop;
    drop.moveTo(50, 12);
    drop.cubicTo(58, 28, 78, 46, 78, 62);
    // The half circle starts at (78, 62), where the first curve ends, and runs clockwise through
    // (50, 90) to (22, 62), where the second begins.
    drop.arcTo(QRectF(22, 34, 56, 56), 0, -180);
    drop.cubicTo(22, 46, 42, 28, 50, 12);
    drop.closeSubpath();
    p.setBrush(QColor(0xfb, 0xfd, 0xfe));
    p.drawPath(drop);

    // The goal band and a line of results settling into it.
    p.save();
    // The band and the line's ends reach past the drop and are cut at its edge. The clip is lifted
    // before the outline, which it would otherwise halve.
    p.setClipPath(drop);
    p.setBrush(QColor(0xcf, 0xe9, 0xed));
    p.drawRect(QRectF(0, 58, 100, 14));
    QPen line(QColor(0x0b, 0x4f, 0x63), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    const QPointF points[] = {{20, 80}, {32, 52}, {43, 74}, {54, 61}, {66, 68}, {80, 63}};
    p.drawPolyline(points, int(std::size(points)));
    p.restore();

    p.setPen(QPen(QColor(0x0b, 0x4f, 0x63), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(drop);
    return pixmap;
}

} // namespace tolvane
