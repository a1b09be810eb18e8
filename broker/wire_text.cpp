#include "broker/wire_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "broker/cp1252.h"
#include "broker/wire_reply.h"

namespace tolvane::broker {

namespace {

char16_t Decode(char byte) {
    return kCp1252ToUtf16[static_cast<unsigned char>(byte)];
}

void DecodeBytes(const char* in, size_t n, char16_t* out) {
    for (size_t k = 0; k < n; ++k) {
        out[k] = Decode(in[k]);
    }
}

#if defined(__SSE2__)
// Sixteen bytes below 128, each its own code unit.
inline void Widen16(__m128i chunk, char16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, zero));
}

// Decodes the sixteen bytes at in, already loaded as chunk. Replies are mostly ASCII: those
// are widened at once, and only a chunk holding a byte above 127 goes through the table.
inline void Decode16(const char* in, __m128i chunk, char16_t* out) {
    if (_mm_movemask_epi8(chunk) != 0) {
        DecodeBytes(in, 16, out);
    } else {
        Widen16(chunk, out);
    }
}
#endif

void DecodeCp1252(const char* in, size_t n, char16_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        Decode16(in + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), out + i);
    }
#endif
    for (; i < n; ++i) {
        out[i] = Decode(in[i]);
    }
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
    // Decoded straight into the string's own storage: one allocation, one pass.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    if (!bytes.empty()) {
        DecodeCp1252(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(text.data()));
    }
    return text;
}

std::string WireToUtf8(std::string_view bytes) {
    return Cp1252ToUtf8(bytes);
}

QStringList LinesFromWire(std::string_view bytes) {
    // Every line of a reply is a slice of one block of UTF-16 storage, ended by its own 0 where
    // its line break was: one allocation instead of one per line (a reply can hold many
    // thousands), and one pass that decodes and finds the breaks together. The lines are
    // ordinary implicitly shared strings: one that is changed gets a copy of its own, and the
    // block is freed with the last line that uses it.
    static_assert(kMaxReplyBytes < size_t{INT_MAX}, "a reply's lines are counted in an int");
    QStringList lines;
    const auto n = static_cast<qsizetype>(bytes.size());
    if (n == 0) {
        return lines;
    }
    const char* const in = bytes.data();
    // Plain names rather than a structured binding, which the lambdas below could not capture
    // under every compiler the project builds with (clang 14 for the fuzzers).
    const auto allocated = QTypedArrayData<char16_t>::allocate(n + 1);
    QTypedArrayData<char16_t>* const header = allocated.first;
    char16_t* const block = allocated.second;
    if (!header) {
        throw std::bad_alloc();
    }
    // Holds one reference while the lines are made, so that a failure part way frees exactly
    // what was made; each line takes one more (the block is not shared with anyone yet).
    const QString::DataPointer keeper(header, block, 0);
    qsizetype start = 0;     // the current line's first byte
    qsizetype pairedLf = -1; // an LF here ends nothing: it is the second half of a CR LF
    auto addLine = [&](qsizetype stop) {
        block[stop] = u'\0';
        header->ref_.storeRelaxed(header->ref_.loadRelaxed() + 1);
        lines.emplace_back(QString::DataPointer(header, block + start, stop - start));
    };
    auto lineBreak = [&](qsizetype at) {
        if (in[at] == '\r') {
            pairedLf = at + 1;
        } else if (at == pairedLf) {
            start = at + 1;
            return;
        }
        addLine(at);
        start = at + 1;
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixty-four bytes at a time: a line of a reply is long against that, so most blocks hold
    // no break, and the test for one is made once for the block.
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const auto breaksIn = [&](__m128i chunk) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)))));
    };
    for (; i + 64 <= n; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) {
            Widen16(a, block + i);
            Widen16(b, block + i + 16);
            Widen16(c, block + i + 32);
            Widen16(d, block + i + 48);
        } else {
            DecodeBytes(in + i, 64, block + i);
        }
        std::uint64_t breaks =
            breaksIn(a) | breaksIn(b) << 16 | breaksIn(c) << 32 | breaksIn(d) << 48;
        for (; breaks != 0; breaks &= breaks - 1) {
            lineBreak(i + __builtin_ctzll(breaks));
        }
    }
#endif
    for (; i < n; ++i) {
        block[i] = Decode(in[i]);
        if (in[i] == '\r' || in[i] == '\n') {
            lineBreak(i);
        }
    }
    if (start < n) {
        addLine(n);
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
