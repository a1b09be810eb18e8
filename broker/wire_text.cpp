#include "broker/wire_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "broker/cp1252.h"

namespace tolvane::broker {

namespace {

bool IsAscii(std::string_view bytes) {
    // Eight bytes at a time: replies are often a megabyte.
    const char* p = bytes.data();
    size_t n = bytes.size();
    std::uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; n > 0; ++p, --n) {
        high |= static_cast<unsigned char>(*p);
    }
    return (high & 0x8080808080808080ULL) == 0;
}

// Offset of the first CR or LF in [p, p + n), n when there is none; ascii is cleared when a
// byte above 127 comes before it. Sixteen bytes at a time where the processor allows.
size_t FindBreak(const char* p, size_t n, bool& ascii) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
        const unsigned breaks = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
        if (breaks != 0) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(breaks));
            if (high & ((1u << k) - 1u)) {
                ascii = false;
            }
            return i + k;
        }
        if (high != 0) {
            ascii = false;
        }
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c == '\r' || c == '\n') {
            return i;
        }
        if (c >= 0x80) {
            ascii = false;
        }
    }
    return n;
}

} // namespace

std::string ToWire(const QString& text) {
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        const QByteArray bytes = text.toLatin1();
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToCp1252(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString FromWire(std::string_view bytes) {
    // Most replies are plain ASCII, where 1252 and Latin-1 agree; that path is much faster.
    if (IsAscii(bytes)) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    const std::string utf8 = Cp1252ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string WireToUtf8(std::string_view bytes) {
    return Cp1252ToUtf8(bytes);
}

QStringList LinesFromWire(std::string_view bytes) {
    QStringList lines;
    const char* p = bytes.data();
    const size_t n = bytes.size();
    size_t pos = 0;
    while (pos < n) {
        bool ascii = true;
        const size_t end = pos + FindBreak(p + pos, n - pos, ascii);
        const std::string_view line(p + pos, end - pos);
        lines.append(ascii ? QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()))
                           : FromWire(line));
        if (end == n) {
            break;
        }
        pos = (p[end] == '\r' && end + 1 < n && p[end + 1] == '\n') ? end + 2 : end + 1;
    }
    return lines;
}

QStringList SplitReplyLines(const QString& text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < n) {
        lines.append(text.mid(start));
    }
    return lines;
}

} // namespace tolvane::broker
