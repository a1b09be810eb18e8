#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Checks of a text that the user typed and the program files: what the server would store
// otherwise than typed is refused before anything is sent. Plain functions, no widgets.
namespace tolvane {

enum class FiledTextKind {
    // Travels as a "^" piece or is joined with "^": a caret would move the later pieces.
    piece,
    // Travels as a value of its own (a memo line, a list item): only the code page matters.
    value,
};

// Why the text cannot be filed as typed, in one sentence that names the box; nothing when it
// can. Both kinds refuse characters Windows-1252 cannot hold (the wire's code page would turn
// them into "?"); a piece also refuses "^".
std::optional<QString> FiledTextProblem(const QString& text, const QString& boxName,
                                        FiledTextKind kind = FiledTextKind::piece);

inline const QString kFiledTextCaption = QStringLiteral("Invalid Character");

// What a filing procedure answered: "0^reason" is a refusal; every other answer, none
// included, counts as success (a server that answers nothing still works).
struct FilingAnswer {
    bool refused = false;
    QString reason;
};
FilingAnswer ReadFilingAnswer(const QStringList& lines);

inline const QString kFilingRefusedCaption = QStringLiteral("Filing Refused");

// The message for a refused filing: what was refused, the server's reason, what had been
// filed before it in the same action (none: "Nothing was filed."), and that the entries are
// kept.
QString FilingRefusedText(const QString& what, const QString& reason,
                          const QStringList& alreadyFiled);

} // namespace tolvane
