/*
 * Places a window and sizes a memo from their current contents. The memo's size is fixed once from
 * its text and font, so it has to be fitted again after either changes.
 */
#include "app/window_layout.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>

namespace tolvane {

void CentreOnScreen(QWidget& window) {
    QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    // Resizing comes first because the corner moved to below is derived from the frame's size.
    window.adjustSize();
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void FitMemoToText(QPlainTextEdit& memo, int textWidth, int maxLines) {
    const QFontMetrics metrics(memo.font());
    const int margins = 2 * (memo.frameWidth() + int(memo.document()->documentMargin()));
    const int scrollBar = memo.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                              ? memo.verticalScrollBar()->sizeHint().width()
                              : 0;
    // The large height only leaves room to wrap; the result's own height is the text's.
    const QRect wrapped =
        metrics.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, memo.toPlainText());
    int textHeight = wrapped.height();
    // With maxLines 3 and a line spacing of 16, text 80 high is cut to 48, while text 32 high
    // stays 32.
    if (maxLines > 0) {
        textHeight = std::min(textHeight, maxLines * metrics.lineSpacing());
    }
    // A little slack: the memo's own line breaking is not quite the font metrics' one.
    memo.setFixedSize(textWidth + margins + scrollBar + metrics.averageCharWidth(),
                      textHeight + margins + metrics.lineSpacing() / 2);
}

} // namespace tolvane
