#include "flowsheet/memo_lines.h"

#include "broker/wire_text.h"

#include <QPlainTextEdit>

namespace tolvane {

namespace {

// Each line goes to the server as one list value, which the wire limits to 999 bytes; a
// paragraph typed without a break is sent as the lines it wraps to, as a wrapping memo shows it.
constexpr qsizetype kLongestMemoLine = 245;

void AppendWrapped(const QString& line, QStringList& lines) {
    QString rest = line;
    while (rest.size() > kLongestMemoLine) {
        qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), kLongestMemoLine);
        // A word longer than a line is cut where the line ends.
        const qsizetype skip = cut > 0 ? 1 : 0;
        if (cut <= 0) {
            cut = kLongestMemoLine;
        }
        lines.append(rest.left(cut));
        rest = rest.mid(cut + skip);
    }
    lines.append(rest);
}

} // namespace

QStringList MemoLines(const QPlainTextEdit& memo) {
    QStringList lines;
    for (const QString& line : broker::SplitReplyLines(memo.toPlainText())) {
        AppendWrapped(line, lines);
    }
    return lines;
}

void SetMemoLines(QPlainTextEdit& memo, const QStringList& lines) {
    memo.setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace tolvane
