#pragma once

#include "clinic_config.h"

#include <QString>

// Captions of the window header that depend on the clinic and on whether the patient is new.
namespace tolvane {

struct IndicationCaptions {
    bool autoPrimaryShown = false; // "Primary Indication:" with the clinic's own indication
    QString autoPrimaryText;
    QString indicationLabel; // lblIndication
    QString icdPrimLabel;    // the primary ICD-9 label of the encounter group
};

// Without a configuration the clinic has no automatic primary indication.
IndicationCaptions IndicationCaptionsFor(const ClinicConfig* config, bool newPatient);

// The caption of a control the user has to fill in: "* " in front, once.
QString RequiredCaption(const QString& caption);

} // namespace tolvane
