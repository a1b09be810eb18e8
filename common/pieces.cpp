#include "pieces.h"

namespace tolvane {

namespace {
// The text up to (not including) the first character with code 0.
QStringView UpToNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? QStringView(text) : QStringView(text).left(nul);
}
} // namespace

QString Piece(const QString& text, QChar delimiter, int n) {
    const QStringView view = UpToNul(text);
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype found = view.indexOf(delimiter, start);
        if (found < 0) {
            return {};
        }
        start = found + 1;
    }
    const qsizetype end = view.indexOf(delimiter, start);
    return (end < 0 ? view.mid(start) : view.mid(start, end - start)).toString();
}

QString Pieces(const QString& text, QChar delimiter, int first, int last) {
    QString result;
    for (int i = first; i <= last; ++i) {
        result += Piece(text, delimiter, i);
        result += delimiter;
    }
    if (!result.isEmpty()) {
        result.chop(1);
    }
    return result;
}

int CountOf(const QString& text, const QString& sub) {
    if (sub.isEmpty()) {
        return 0;
    }
    const QStringView view = UpToNul(text);
    int count = 0;
    for (qsizetype at = view.indexOf(sub); at >= 0; at = view.indexOf(sub, at + sub.size())) {
        ++count;
    }
    return count;
}

void CopyLines(const QStringList& source, QStringList& target) {
    target = source;
}

void AppendLines(const QStringList& source, QStringList& target) {
    target.append(source);
}

} // namespace tolvane
