/*
 * Rescales a window's size, contents and fonts from the font it has now to another one, using
 * fractions measured from the two fonts. ScaleWindowToFont copies the old font first, because both
 * the factors and the choice of children that get the new font size depend on it. It then resizes
 * the window, walks the children when asked, and changes the fonts last. In that walk
 * ScaleChildGeometry and ScaleOneChild call each other, handing down each parent's old and new
 * size so that anchored distances can be worked out. Anchors are stored as a dynamic property on
 * the child itself, so they last exactly as long as the widget.
 */
#include "window_scaling.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

namespace tolvane {

namespace {

constexpr const char* kAnchorsProperty = "tolvaneAnchors";
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The pixel height of a font's characters, without the line spacing around them.
int PixelHeight(const QFont& font) {
    return QFontInfo(font).pixelSize();
}

// The total over all 52 letters serves as well as an average: in a ratio of two fonts the letter
// count cancels out, and no rounding is lost to a division.
int LettersWidth(const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(QString::fromLatin1(kLetters));
}

// A measure of zero or less gives the neutral factor 1/1, so a denominator made here is positive.
// Example: 390 over 312 turns a length of 100 into 125.
ScaleFactor Ratio(int to, int from) {
    if (to <= 0 || from <= 0) {
        return {};
    }
    return {to, from};
}

// Qt reports a point size of -1 for a font that was set in pixels. Two fonts given in different
// units are therefore compared by their resolved pixel height.
bool SameSize(const QFont& a, const QFont& b) {
    if (a.pointSizeF() > 0 && b.pointSizeF() > 0) {
        return qFuzzyCompare(a.pointSizeF(), b.pointSizeF());
    }
    return PixelHeight(a) == PixelHeight(b);
}

// Changes the size alone, in the unit the source font uses, so that family, weight and style of
// the target survive.
void TakeSize(QFont& font, const QFont& from) {
    if (from.pointSizeF() > 0) {
        font.setPointSizeF(from.pointSizeF());
    } else {
        font.setPixelSize(from.pixelSize());
    }
}

bool LayoutHolds(const QLayout* layout, const QWidget* widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) {
            return true;
        }
        // Nested layouts are searched too, since a row inside a grid is an item of the grid and
        // its widgets are items of the row.
        if (item->layout() != nullptr && LayoutHolds(item->layout(), widget)) {
            return true;
        }
    }
    return false;
}

// A parent with a layout is not enough: a child can be placed freely beside it, and then nothing
// but this scaling moves it.
bool InLayout(const QWidget& child) {
    const QWidget* parent = child.parentWidget();
    return parent != nullptr && parent->layout() != nullptr &&
           LayoutHolds(parent->layout(), &child);
}

// Plain panels and group boxes hold the form's own controls; the inner widgets of composite
// controls (a combo box's list, a scroll area's bars) are theirs to place, not ours.
bool IsContainer(const QWidget& widget) {
    // The meta-object comparison is exact, so controls derived from QFrame, such as a label, do
    // not count as panels. Classes derived from QGroupBox do count, because of the cast.
    const QMetaObject* meta = widget.metaObject();
    return meta == &QWidget::staticMetaObject || meta == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox*>(&widget) != nullptr;
}

// One axis of a child: its start is scaled; its length keeps the distance to the far side
// when it is anchored to both sides, and is scaled otherwise.
void ScaleAxis(int start, int length, int oldParent, int newParent, bool nearAnchor, bool farAnchor,
               ScaleFactor factor, int& newStart, int& newLength) {
    newStart = factor.apply(start);
    if (nearAnchor && farAnchor) {
        // Example with factor 3/2: start 10 and length 80 in a parent growing from 100 to 150
        // leave a far distance of 10, so the child starts at 15 and becomes 150 - 10 - 15 = 125
        // long. A far anchor without the near one is treated like no anchor.
        const int farDistance = oldParent - (start + length);
        newLength = std::max(0, newParent - farDistance - newStart);
    } else {
        newLength = factor.apply(length);
    }
}

void ScaleChildGeometry(QWidget& parent, QSize oldSize, QSize newSize, const ScaleFactors& f,
                        int rowHeight);

void ScaleOneChild(QWidget& child, QSize oldParent, QSize newParent, const ScaleFactors& f,
                   int rowHeight) {
    const QRect old = child.geometry();
    QSize childNew = old.size();
    if (!InLayout(child)) {
        const Anchors anchors = AnchorsOf(child);
        int x = 0;
        int w = 0;
        int y = 0;
        int h = 0;
        ScaleAxis(old.x(), old.width(), oldParent.width(), newParent.width(),
                  anchors.testFlag(Anchor::Left), anchors.testFlag(Anchor::Right), f.horizontal, x,
                  w);
        ScaleAxis(old.y(), old.height(), oldParent.height(), newParent.height(),
                  anchors.testFlag(Anchor::Top), anchors.testFlag(Anchor::Bottom), f.vertical, y,
                  h);
        child.setGeometry(x, y, w, h);
        childNew = QSize(w, h);
    } else {
        // The layout sets the geometry, so none is set here; the scaled size only serves as the
        // new parent size for the child's own contents.
        childNew = QSize(f.horizontal.apply(old.width()), f.vertical.apply(old.height()));
    }

    // List and combo item heights and tab widths follow the font by themselves in Qt.
    if (auto* table = qobject_cast<QTableView*>(&child)) {
        table->verticalHeader()->setDefaultSectionSize(rowHeight);
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(&child)) {
        // Tab bar and borders are taken as constant, so each page is reckoned to grow by as many
        // pixels as the whole tab widget, not by the factor.
        const QSize grow = childNew - old.size();
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            ScaleChildGeometry(*page, page->size(), page->size() + grow, f, rowHeight);
        }
    } else if (auto* scroll = qobject_cast<QScrollArea*>(&child); scroll && scroll->widget()) {
        QWidget* inner = scroll->widget();
        const QSize innerNew(f.horizontal.apply(inner->width()), f.vertical.apply(inner->height()));
        ScaleChildGeometry(*inner, inner->size(), innerNew, f, rowHeight);
        // With widgetResizable on, the scroll area sizes its content widget itself, so an explicit
        // size is set only when it is off.
        if (!scroll->widgetResizable()) {
            inner->resize(innerNew);
        }
    } else if (IsContainer(child)) {
        ScaleChildGeometry(child, old.size(), childNew, f, rowHeight);
    }
}

void ScaleChildGeometry(QWidget& parent, QSize oldSize, QSize newSize, const ScaleFactors& f,
                        int rowHeight) {
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Dialogs can be children too, but their geometry is in screen coordinates and does not
        // depend on this parent.
        if (!child->isWindow()) {
            ScaleOneChild(*child, oldSize, newSize, f, rowHeight);
        }
    }
}

// Moves and cuts the outer rectangle so that it lies inside the work area: first moved up or
// left when it sticks out at the bottom or right, then back and cut when that went too far.
QRect FitInto(QRect outer, const QRect& area) {
    // Example for an area from 0 with width 1000: a window at 700, 400 wide, moves to 600. One
    // 1200 wide first lands at -200, then goes back to 0 and is cut to 1000.
    if (outer.right() > area.right()) {
        outer.moveRight(area.right());
    }
    if (outer.bottom() > area.bottom()) {
        outer.moveBottom(area.bottom());
    }
    if (outer.left() < area.left()) {
        outer.moveLeft(area.left());
        outer.setWidth(std::min(outer.width(), area.width()));
    }
    if (outer.top() < area.top()) {
        outer.moveTop(area.top());
        outer.setHeight(std::min(outer.height(), area.height()));
    }
    return outer;
}

// Picks the screen under the window's centre and falls back to the window's own screen when the
// centre is off every screen. With no screen at all the result is an invalid rectangle, which
// makes the caller skip the fitting.
QRect WorkArea(const QWidget& window) {
    const QScreen* screen = QGuiApplication::screenAt(window.geometry().center());
    if (screen == nullptr) {
        screen = window.screen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

void ScaleFonts(QWidget& window, const QFont& design, const QFont& newFont) {
    for (QWidget* child : window.findChildren<QWidget*>()) {
        // Children without a font of their own inherit the window's, set at the end. Those with a
        // size other than the design size, such as a larger heading, keep it, and so do widgets
        // inside other windows.
        if (child->window() != &window || !child->testAttribute(Qt::WA_SetFont) ||
            !SameSize(child->font(), design)) {
            continue;
        }
        QFont font = child->font();
        TakeSize(font, newFont);
        child->setFont(font);
        if (auto* edit = qobject_cast<QTextEdit*>(child)) {
            // Characters in a rich text document can carry their own size, which the widget's font
            // does not override. Merging a format that holds only a size leaves bold, colour and
            // the rest as they are.
            QTextCharFormat size;
            if (newFont.pointSizeF() > 0) {
                size.setFontPointSize(newFont.pointSizeF());
            } else {
                size.setProperty(QTextFormat::FontPixelSize, newFont.pixelSize());
            }
            QTextCursor all(edit->document());
            all.select(QTextCursor::Document);
            all.mergeCharFormat(size);
        }
    }
    QFont own = window.font();
    TakeSize(own, newFont);
    window.setFont(own);
}

} // namespace

Anchors AnchorsOf(const QWidget& child) {
    // An invalid value means that anchors were never set. An explicitly stored zero is valid and
    // stands for no anchors at all.
    const QVariant value = child.property(kAnchorsProperty);
    return value.isValid() ? Anchors::fromInt(value.toInt()) : (Anchor::Left | Anchor::Top);
}

void SetAnchors(QWidget& child, Anchors anchors) {
    child.setProperty(kAnchorsProperty, anchors.toInt());
}

int ScaleFactor::apply(int value) const {
    // floor(value * n / d + 1/2) in whole numbers, also for negative values.
    const qint64 twice = 2 * static_cast<qint64>(value) * numerator + denominator;
    const qint64 den = 2 * static_cast<qint64>(denominator);
    qint64 q = twice / den;
    // C++ division truncates towards zero, so an inexact negative quotient is one too high.
    // Example: -1 times 4/3 gives -5 / 6 = 0 here, which becomes -1.
    if (twice % den != 0 && (twice < 0) != (den < 0)) {
        --q;
    }
    return static_cast<int>(q);
}

ScaleFactors ScaleFactorsFor(const QFont& designFont, const QFont& newFont) {
    return {Ratio(LettersWidth(newFont), LettersWidth(designFont)),
            Ratio(PixelHeight(newFont), PixelHeight(designFont))};
}

QFont MainWindowFont(const QWidget* mainWindow) {
    if (mainWindow != nullptr) {
        return mainWindow->font();
    }
    return QFont(QStringLiteral("MS Sans Serif"), 8);
}

void ScaleWindowToFont(QWidget& window, const QFont& newFont, ScaleChildren children) {
    const QFont design = window.font();
    const ScaleFactors f = ScaleFactorsFor(design, newFont);

    // Scroll ranges follow the content in Qt, so only the client size is scaled here.
    const QRect old = window.geometry();
    QRect client(old.topLeft(),
                 QSize(f.horizontal.apply(old.width()), f.vertical.apply(old.height())));
    const QRect frame = window.frameGeometry();
    // The title bar and borders must lie inside the work area as well, so they are added for the
    // fitting and taken off again afterwards.
    const QMargins margins(old.left() - frame.left(), old.top() - frame.top(),
                           frame.right() - old.right(), frame.bottom() - old.bottom());
    const QRect area = WorkArea(window);
    if (area.isValid()) {
        client = FitInto(client.marginsAdded(margins), area).marginsRemoved(margins);
    }
    if (window.isWindow() && !window.isVisible() && !window.testAttribute(Qt::WA_Moved)) {
        // Not placed yet: showing it places it, and only the size needs to fit.
        window.resize(client.size());
    } else {
        window.setGeometry(client);
    }

    if (children == ScaleChildren::ByAnchors) {
        // Grid rows are one and a half times the font height: 11 pixels give 16.5, rounded up to
        // 17.
        const int rowHeight = ScaleFactor{3, 2}.apply(PixelHeight(newFont));
        // The size is read back from the window rather than taken from client, because size limits
        // can make it differ from what was asked for.
        ScaleChildGeometry(window, old.size(), window.size(), f, rowHeight);
    }
    ScaleFonts(window, design, newFont);
}

} // namespace tolvane
