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
    // The delimiters are found up to the end of the piece only, and a character 0 (which ends
    // the text wherever it lies) is looked for only before that end: the rest is never read.
    const QStringView view(text);
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype found = view.indexOf(delimiter, start);
        if (found < 0) {
            start = -1;
            break;
        }
        start = found + 1;
    }
    qsizetype end = start < 0 ? view.size() : view.indexOf(delimiter, start);
    end = end < 0 ? view.size() : end;
    const qsizetype nul = view.left(end).indexOf(QChar(0));
    if (nul >= 0 && nul < start) {
        return {}; // the text ends before the piece begins
    }
    if (start < 0) {
        return {};
    }
    return text.mid(start, (nul >= 0 ? nul : end) - start);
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
