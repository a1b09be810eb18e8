/*
 * Turns the editor's text into the numbered entries that are filed. EditorLines splits it at its
 * line breaks, WrapNoteLine lays each line out at the 80-column width, and NoteLinesOf filters and
 * numbers the pieces. Wrapping depends on the font, so the entries match the screen only when the
 * editor shows the same font and width.
 */
#include "documents/notes/note_lines.h"

#include "common/note_text_filter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

namespace tolvane {

QFont NoteFont() {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

qreal NoteLineWidth(const QFont& font) {
    // A little room over the exact sum, so rounding never pushes the last character over.
    return QFontMetricsF(font).horizontalAdvance(QString(kNoteColumns, u'M')) + 0.5;
}

QStringList EditorLines(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    QString unified = text;
    // The pair goes first; otherwise each "\r\n" would become two breaks and add an empty line.
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    // The editor's own paragraph separator, should the text come from its document.
    unified.replace(QChar::ParagraphSeparator, u'\n');
    // Only one break is dropped: "a\n\n" gives "a" and an empty line.
    if (unified.endsWith(u'\n')) {
        unified.chop(1);
    }
    return unified.split(u'\n');
}

QStringList WrapNoteLine(const QString& line, const QFont& font) {
    if (line.isEmpty()) {
        return {QString()};
    }
    const qreal width = NoteLineWidth(font);
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    for (QTextLine shown = layout.createLine(); shown.isValid(); shown = layout.createLine()) {
        shown.setLineWidth(width);
        out << line.mid(shown.textStart(), shown.textLength());
    }
    layout.endLayout();
    return out;
}

NoteLineEntries NoteLinesOf(const QString& editorText, const QFont& font) {
    NoteLineEntries entries;
    for (const QString& line : EditorLines(editorText)) {
        for (const QString& shown : WrapNoteLine(line, font)) {
            // The list's size numbers the entry, so n runs on across wrapped pieces and editor
            // lines.
            entries.append({QStringLiteral("\"TEXT\",%1,0").arg(entries.size() + 1),
                            CleanNoteText(shown, kNoteTabWidth)});
        }
    }
    return entries;
}

} // namespace tolvane
