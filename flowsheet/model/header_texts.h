#pragma once

#include "clinic_config.h"
#include "typed_text.h"

#include <QString>
#include <optional>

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

// A goal range of one's own must be two INR values, the minimum below the maximum (the goal
// colours every INR and is filed as "minimum-maximum").
std::optional<TypedTextProblem> OwnGoalProblem(const QString& minimum, const QString& maximum);
// An indication of one's own is filed as one piece, text "=" code: neither may hold "^" or a
// character the code page lacks, and the text no "=".
std::optional<TypedTextProblem> OwnIndicationProblem(const QString& indication,
                                                     const QString& code);

} // namespace tolvane
