#pragma once

#include "common/cp1252_text.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// What the parsers of server answers are handed: the reply's bytes read as Windows-1252 and
// split into lines at CR LF, CR or LF, as the broker splits a reply.
namespace tolvane::fuzzing {

inline QStringList AnswerFrom(const uint8_t* data, size_t size) {
    const QString text =
        FromCp1252(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast(); // a break at the very end adds no empty line
    }
    return lines;
}

inline void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace tolvane::fuzzing
