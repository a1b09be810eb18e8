#pragma once

#include <QStringList>

class QPlainTextEdit;

namespace tolvane {

// A memo's text as the lines the server gets: an empty memo has none, and a line break at the
// very end adds no empty line, and a line too long for the wire is wrapped at its blanks.
QStringList MemoLines(const QPlainTextEdit& memo);
void SetMemoLines(QPlainTextEdit& memo, const QStringList& lines);

} // namespace tolvane
