#pragma once

#include <QFlags>
#include <QFont>

class QWidget;

namespace tolvane {

// Which sides of its parent a freely placed child keeps its distance to when the parent
// changes size (children in a layout follow the layout instead).
enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

// Left and top when none were set.
Anchors AnchorsOf(const QWidget& child);
void SetAnchors(QWidget& child, Anchors anchors);

// A scale factor kept as a fraction so that rounding is exact.
struct ScaleFactor {
    int numerator = 1;
    int denominator = 1;
    // value * factor rounded half up.
    int apply(int value) const;
};

struct ScaleFactors {
    ScaleFactor horizontal; // average width of A-Z and a-z
    ScaleFactor vertical;   // font height in pixels
};

ScaleFactors ScaleFactorsFor(const QFont& designFont, const QFont& newFont);

// The font windows are scaled to: the main window's, or "MS Sans Serif" 8 before there is one.
QFont MainWindowFont(const QWidget* mainWindow);

enum class ScaleChildren {
    Keep,      // children keep their geometry; the window's layout, if any, places them
    ByAnchors, // freely placed children are moved and sized by their anchors
};

// Rescales a window from its design font (its font now) to newFont: its client size, then
// its place so that it lies inside the screen's work area, then (when asked) its children's
// geometry, grid row heights and finally the fonts. The window is resized once, so a hidden
// window gets one resize event when it is shown.
void ScaleWindowToFont(QWidget& window, const QFont& newFont, ScaleChildren children);

} // namespace tolvane
