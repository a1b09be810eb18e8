#include "header_texts.h"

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
    if (newPatient) {
        c.indicationLabel = RequiredCaption(c.indicationLabel);
    }
    return c;
}

QString RequiredCaption(const QString& caption) {
    if (caption.contains(QLatin1Char('*'))) {
        return caption;
    }
    return QStringLiteral("* ") + caption;
}

} // namespace tolvane
