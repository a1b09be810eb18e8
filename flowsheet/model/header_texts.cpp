/*
 * Builds captions for the window header and checks a goal or indication the user typed before it
 * is filed. The checks return a message with its box caption, or no value when they find no
 * problem. The functions share no state and depend only on their arguments.
 */
#include "header_texts.h"

#include "common/filed_text.h"
#include "number_text.h"

namespace tolvane {

IndicationCaptions IndicationCaptionsFor(const ClinicConfig* config, bool newPatient) {
    IndicationCaptions c;
    if (config && config->hasAutoPrimaryIndication()) {
        c.autoPrimaryShown = true;
        c.autoPrimaryText = config->autoPrimaryIndicationText;
        c.indicationLabel = QStringLiteral("Add'l Indication:");
        c.icdPrimLabel = QStringLiteral("Add'l Indication:");
    } else {
        c.indicationLabel = QStringLiteral("Primary Indication:");
        c.icdPrimLabel = QStringLiteral("Primary ICD-9:");
    }
    // Only the indication label gets the mark; the ICD label stays plain. Marking comes last so
    // that it works for both wordings.
    if (newPatient) {
        c.indicationLabel = RequiredCaption(c.indicationLabel);
    }
    return c;
}

QString RequiredCaption(const QString& caption) {
    // A star anywhere counts as the mark, so marking a caption twice gives "* Goal" and not "* *
    // Goal".
    if (caption.contains(QLatin1Char('*'))) {
        return caption;
    }
    return QStringLiteral("* ") + caption;
}

std::optional<TypedTextProblem> OwnGoalProblem(const QString& minimum, const QString& maximum) {
    const auto low = ReadDecimalNumber(minimum);
    const auto high = ReadDecimalNumber(maximum);
    // Equal bounds fail too: 2 and 3 pass, 3 and 3 do not, and neither does a bound that is no
    // number.
    if (low && high && *low < *high) {
        return std::nullopt;
    }
    return TypedTextProblem{QStringLiteral("The goal range \"%1-%2\" is not a range of INR "
                                           "values.\r\nPlease enter two numbers, the minimum "
                                           "below the maximum...")
                                .arg(minimum.trimmed(), maximum.trimmed()),
                            QStringLiteral("Invalid Goal Range")};
}

std::optional<TypedTextProblem> OwnIndicationProblem(const QString& indication,
                                                     const QString& code) {
    const std::pair<QString, QString> boxes[] = {{indication, QStringLiteral("Indication")},
                                                 {code, QStringLiteral("ICD-9 code")}};
    // The indication is checked before the code, and the first problem found is the one reported.
    for (const auto& [text, name] : boxes) {
        if (auto problem = FiledTextProblem(text, name)) {
            return TypedTextProblem{*problem, kFiledTextCaption};
        }
    }
    if (indication.contains(QLatin1Char('='))) {
        return TypedTextProblem{QStringLiteral("The text of \"Indication\" contains \"=\", "
                                               "which the server uses to separate the "
                                               "indication from its code. Please remove it or "
                                               "use another character."),
                                kFiledTextCaption};
    }
    return std::nullopt;
}

} // namespace tolvane
