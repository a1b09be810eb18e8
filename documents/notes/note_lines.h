#pragma once

#include <QFont>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The note as it is filed: the editor's lines as it wraps them, each passed through the note
// text filter, under the subscripts "TEXT",n,0 of "DNX CREATE RECORD". Needs a QGuiApplication
// (the wrapping is the editor's own text layout).
namespace tolvane {

// The editor wraps a note at this many characters of its fixed-pitch font, whatever the size
// of the window, so the lines filed are the lines shown.
inline constexpr int kNoteColumns = 80;
inline constexpr int kNoteTabWidth = 8;

// The font the editor shows a note in: the system's fixed-pitch font, as the clinical record
// shows notes, so the dosing table's columns line up.
QFont NoteFont();
// Where the editor wraps the lines of a note shown in the font: kNoteColumns characters.
qreal NoteLineWidth(const QFont& font);

// The lines of an editor's text; a final line break ends the last line instead of starting
// an empty one.
QStringList EditorLines(const QString& text);

// One editor line as the editor shows it: wrapped at word boundaries (blanks stay at the end
// of a line), or inside a word longer than a line. An empty line stays one empty line.
QStringList WrapNoteLine(const QString& line, const QFont& font = NoteFont());

// "TEXT",n,0 -> the n-th shown line, filtered; n counts from 1.
using NoteLineEntries = QList<QPair<QString, QString>>;
NoteLineEntries NoteLinesOf(const QString& editorText, const QFont& font = NoteFont());

} // namespace tolvane
