#pragma once

#include <QString>
#include <QStringList>

// Caret-delimited field helpers used for every server answer and every line sent.
// A character with code 0 ends the text for all of them.
namespace tolvane {

// Piece n (from 1) of text; n of 1 or less gives the first piece; empty past the end.
QString Piece(const QString& text, QChar delimiter, int n);
// The same piece in place: a view into text, or a null view past the end.
QStringView PieceView(QStringView text, QChar delimiter, int n);
// Where the piece that begins at from ends: the next delimiter or character 0 at or after it,
// or the text's size.
qsizetype PieceEnd(QStringView text, qsizetype from, QChar delimiter);
// Pieces first..last joined by the delimiter; empty pieces past the end are kept.
QString Pieces(const QString& text, QChar delimiter, int first, int last);
// Occurrences of sub, left to right without overlap; sub must not be empty (gives 0).
int CountOf(const QString& text, const QString& sub);
// Target replaced by the source's lines.
void CopyLines(const QStringList& source, QStringList& target);
// Source's lines added at the end of the target.
void AppendLines(const QStringList& source, QStringList& target);

} // namespace tolvane
