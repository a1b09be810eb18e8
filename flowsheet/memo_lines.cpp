#include "flowsheet/memo_lines.h"

#include "broker/wire_text.h"

#include <QPlainTextEdit>

namespace tolvane {

QStringList MemoLines(const QPlainTextEdit& memo) {
    return broker::SplitReplyLines(memo.toPlainText());
}

void SetMemoLines(QPlainTextEdit& memo, const QStringList& lines) {
    memo.setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace tolvane
