/*
 * Builds the parameter list that files the encounter, and checks the typed ICD-9 text for
 * characters that would disturb it. HarloSetParameters trims and joins without checking, so a
 * caller needs PrimaryIcd9Problem beforehand.
 */
#include "encounter/harlo_set.h"

#include "common/filed_text.h"

namespace tolvane {

namespace {

const QString kIcd9BoxName = QStringLiteral("Primary ICD-9");

} // namespace

QStringList HarloSetParameters(const HarloSetRequest& r) {
    // Position alone tells these values apart, so an empty one still keeps its place between the
    // bars.
    const QStringList values{r.userNumber, r.encounterValue, r.visitTypeCode,
                             r.primaryIcd9.trimmed(), r.encounterString};
    return {r.patientNumber,
            values.join(u'|'),
            r.encounterClinic,
            r.visitString,
            r.serviceCategory,
            r.indication,
            r.autoPrimaryCode + u'^' + r.autoPrimaryText};
}

std::optional<QString> PrimaryIcd9Problem(const QString& text) {
    if (auto problem = FiledTextProblem(text, kIcd9BoxName)) {
        return problem;
    }
    // "427|31" would count as two values and push the encounter string from fifth place to sixth.
    if (text.contains(u'|')) {
        return QStringLiteral("The text of \"%1\" contains \"|\", which the server uses to "
                              "separate the values of the encounter. Please remove it or use "
                              "another character.")
            .arg(kIcd9BoxName);
    }
    return std::nullopt;
}

} // namespace tolvane
