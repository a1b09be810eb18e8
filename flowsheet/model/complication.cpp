/*
 * Turns the checked complication kinds and the comment into a number and a text, and joins these
 * into the two forms that can be filed. The position in kinds also picks the entry in kWeights and
 * kItems, so all three must keep the same order. ComplicationProblem builds both forms again to
 * measure them, so a change to either is covered by its length check.
 */
#include "complication.h"

#include "broker/wire_pack.h"
#include "common/date_text.h"
#include "common/filed_text.h"

namespace tolvane {

namespace {

// The first six kinds add 1 each and so reach 6 at most, which never spills into the tens. Two of
// them with a thrombotic event give 102, and a minor bleed alone gives 10.
constexpr std::array<int, kComplicationKindCount> kWeights = {1, 1, 1, 1, 1, 1, 10, 100};
// The text item of each kind; "Other (add comment)" has none, its comment says it.
const std::array<QString, kComplicationKindCount> kItems = {
    QStringLiteral("MB:Death"),
    QStringLiteral("MB:Bleed into critical area or organ"),
    QStringLiteral("MB:Resulting in hospitalization"),
    QStringLiteral("MB:Drop in hemoglobin of 2gm/dl or more"),
    QStringLiteral("MB:Requiring transfusion of 2 or more units"),
    QString(),
    QStringLiteral("Minor Bleed"),
    QStringLiteral("Thrombotic event"),
};

const QString kCommentBox = QStringLiteral("Comments");

} // namespace

int PendingComplication::code() const {
    int code = 0;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i]) {
            code += kWeights[i];
        }
    }
    return code;
}

QString PendingComplication::text() const {
    QString text;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Every item ends with its own "^", the last one too, so a minor bleed alone reads "Minor
        // Bleed^".
        if (kinds[i] && !kItems[i].isEmpty()) {
            text += kItems[i] + QLatin1Char('^');
        }
    }
    if (comment) {
        for (const QString& line : commentLines) {
            text += QStringLiteral("C:") + line + QLatin1Char('^');
        }
    }
    return text;
}

CommentBoxEffect CommentBoxAfter(ComplicationKind kind, bool checked, bool commentEmpty) {
    // Only these two kinds move the comment box; the others leave it as the user set it.
    if (kind != ComplicationKind::otherMajor && kind != ComplicationKind::thrombosis) {
        return CommentBoxEffect::none;
    }
    if (checked) {
        return CommentBoxEffect::check;
    }
    // A comment already typed stays with the complications that are left.
    return commentEmpty ? CommentBoxEffect::uncheck : CommentBoxEffect::none;
}

QString ComplicationLine(const PendingComplication& c) {
    if (!c.pending()) {
        return {};
    }
    return QString::number(c.code()) + QLatin1Char('|') + ShortDateText(c.date) + QLatin1Char('^') +
           c.text();
}

QString ComplicationFiledAloneText(const PendingComplication& c, QDate today,
                                   const QString& userName) {
    return c.text() + QStringLiteral("^         entered: ") + ShortDateText(today) +
           QStringLiteral(" -") + userName;
}

std::optional<TypedTextProblem> ComplicationProblem(const PendingComplication& c, QDate today,
                                                    const QString& userName) {
    if (c.comment) {
        for (const QString& line : c.commentLines) {
            if (auto problem = FiledTextProblem(line, kCommentBox)) {
                return TypedTextProblem{*problem, kFiledTextCaption};
            }
        }
    }
    // Both forms hold the same text but add different parts around it, so the longer one decides.
    const qsizetype longest =
        std::max(ComplicationLine(c).size(), ComplicationFiledAloneText(c, today, userName).size());
    if (longest > broker::kLongestWireValue) {
        return TypedTextProblem{QStringLiteral("The complication entry is too long to be filed: "
                                               "with its comment it takes %1 characters, and at "
                                               "most %2 can be sent. Please shorten the comment.")
                                    .arg(longest)
                                    .arg(broker::kLongestWireValue),
                                QStringLiteral("Comment Too Long")};
    }
    return std::nullopt;
}

} // namespace tolvane
