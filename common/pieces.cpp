#include "pieces.h"

#include <algorithm>

namespace tolvane {

namespace {
// The text up to (not including) the first character with code 0.
QStringView UpToNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? QStringView(text) : QStringView(text).left(nul);
}
} // namespace

QString Piece(const QString& text, QChar delimiter, int n) {
    // One pass up to the end of the piece: a character 0 ends the text wherever it lies, but
    // only one before that end can change the answer, so the rest is never looked at.
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    int piece = 1;
    n = std::max(n, 1); // a number below 1 asks for the first piece
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = chars[i];
        if (c.isNull()) {
            return piece == n ? text.mid(start, i - start) : QString();
        }
        if (c == delimiter) {
            if (piece == n) {
                return text.mid(start, i - start);
            }
            ++piece;
            start = i + 1;
        }
    }
    return piece == n ? text.mid(start) : QString();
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
