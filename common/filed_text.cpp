/*
 * Checks typed text before it is filed, reads the server's answer to a filing and words the
 * message for a refusal. The three functions share no state and work only on their arguments.
 */
#include "common/filed_text.h"

#include "broker/cp1252.h"
#include "common/pieces.h"

namespace tolvane {

std::optional<QString> FiledTextProblem(const QString& text, const QString& boxName,
                                        FiledTextKind kind) {
    if (kind == FiledTextKind::piece && text.contains(u'^')) {
        return QStringLiteral("The text of \"%1\" contains \"^\", which the server uses to "
                              "separate the values of a filing. Please remove it or use "
                              "another character.")
            .arg(boxName);
    }
    // Goes by whole code points, not UTF-16 units, so a character stored as a surrogate pair is
    // tested and quoted as one. The first one that does not fit ends the search.
    for (const char32_t cp : text.toUcs4()) {
        if (!broker::CodePointToCp1252(cp)) {
            // Both arguments go into one arg call, so a "%2" inside the box name is not taken for
            // a placeholder.
            return QStringLiteral("The text of \"%1\" contains the character \"%2\", which the "
                                  "server cannot store. Please remove it or use another "
                                  "character.")
                .arg(boxName, QString::fromUcs4(&cp, 1));
        }
    }
    return std::nullopt;
}

FilingAnswer ReadFilingAnswer(const QStringList& lines) {
    // Only the first line counts, and its first piece has to be exactly "0".
    if (lines.isEmpty() || Piece(lines.first(), u'^', 1) != QLatin1String("0")) {
        return {};
    }
    // Keeps everything behind the first caret: "0^Locked^by user" gives "Locked^by user". A bare
    // "0" is still a refusal and gets the stock reason.
    QString reason = lines.first().section(u'^', 1);
    if (reason.trimmed().isEmpty()) {
        reason = QStringLiteral("The server gave no reason.");
    }
    return {true, reason};
}

QString FilingRefusedText(const QString& what, const QString& reason,
                          const QStringList& alreadyFiled) {
    QString text = what + QStringLiteral(" was not filed.\r\n\r\nThe server answered: ") + reason +
                   QStringLiteral("\r\n\r\n");
    if (alreadyFiled.isEmpty()) {
        text += QStringLiteral("Nothing was filed.");
    } else {
        text += QStringLiteral("Already filed: ") + alreadyFiled.join(QStringLiteral(", ")) +
                QStringLiteral(".");
    }
    return text + QStringLiteral("\r\nEverything you entered is kept.");
}

} // namespace tolvane
