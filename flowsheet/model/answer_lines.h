#pragma once

#include "common/pieces.h"

#include <QString>
#include <QStringList>

// Lines and "^"-pieces of a server answer, counted from 1; past the end they are empty.
namespace tolvane {

inline QString AnswerLine(const QStringList& answer, int n) {
    return n >= 1 && n <= answer.size() ? answer.at(n - 1) : QString();
}

inline QString CaretPiece(const QString& line, int n) {
    return Piece(line, QLatin1Char('^'), n);
}

} // namespace tolvane
