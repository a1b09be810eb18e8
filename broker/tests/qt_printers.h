/*
 * Prints Qt strings in quotes for GoogleTest, which finds these overloads by argument-dependent
 * lookup in QString's global namespace.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable Qt texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& lines, std::ostream* out) {
    *out << '{';
    // Items a and b print as {"a", "b"}, an empty list as {}.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        *out << (i ? ", \"" : "\"") << lines[i].toStdString() << '"';
    }
    *out << '}';
}
