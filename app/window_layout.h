#pragma once

class QPlainTextEdit;
class QWidget;

namespace tolvane {

// Moves a window to the middle of the screen's work area (the primary screen's when it has none).
void CentreOnScreen(QWidget& window);

// Gives a read-only memo the given text width and the height that shows all of its text, or
// at most maxLines lines when that is above 0 (the rest scrolls).
void FitMemoToText(QPlainTextEdit& memo, int textWidth, int maxLines = 0);

} // namespace tolvane
