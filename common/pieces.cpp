#include "pieces.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvane {

namespace {
// The text up to (not including) the first character with code 0.
QStringView UpToNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? QStringView(text) : QStringView(text).left(nul);
}
} // namespace

qsizetype PieceEnd(QStringView text, qsizetype from, QChar delimiter) {
    // Eight characters a step: pieces are read from every line of long answers, and most of a
    // line lies between delimiters.
    const char16_t* const chars = text.utf16();
    const qsizetype size = text.size();
    const char16_t wanted = delimiter.unicode();
    qsizetype i = std::max<qsizetype>(from, 0);
#if defined(__SSE2__)
    const __m128i delimiters = _mm_set1_epi16(static_cast<short>(wanted));
    const __m128i nul = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi16(chunk, delimiters), _mm_cmpeq_epi16(chunk, nul)));
        if (found != 0) {
            return i + __builtin_ctz(static_cast<unsigned>(found)) / 2;
        }
    }
#endif
    for (; i < size; ++i) {
        if (chars[i] == wanted || chars[i] == 0) {
            return i;
        }
    }
    return size;
}

QStringView PieceView(QStringView text, QChar delimiter, int n) {
    // One pass up to the end of the piece: a character 0 ends the text wherever it lies, but
    // only one before that end can change the answer, so the rest is never looked at.
    qsizetype start = 0;
    for (int piece = 1;; ++piece) {
        const qsizetype end = PieceEnd(text, start, delimiter);
        if (piece >= n) { // a number below 1 asks for the first piece
            return text.sliced(start, end - start);
        }
        if (end == text.size() || text[end].isNull()) {
            return {};
        }
        start = end + 1;
    }
}

QString Piece(const QString& text, QChar delimiter, int n) {
    const QStringView piece = PieceView(text, delimiter, n);
    return piece.isNull() ? QString() : text.mid(piece.data() - text.constData(), piece.size());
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
