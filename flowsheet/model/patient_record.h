#pragma once

#include "clinic_config.h"
#include "demographics.h"
#include "header_texts.h"
#include "preferences.h"
#include "record.h"
#include "ttr.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the main window holds of the patient's record after the load, besides the controls:
// the clinic and its configuration, the record as read, and the values derived from it. Later
// steps and tabs read and change it; no widgets.
namespace tolvane {

struct PatientRecord {
    // The clinics with parameters; the clinic name of the configuration in use.
    ClinicList clinics;
    std::optional<ClinicConfig> config; // nothing while the clinic has no parameters
    QString clinicName;
    bool clinicChanged = false; // another clinic than the one at load was chosen
    // The entries of the indication box (text ^ code, "Other" last).
    QStringList indications;
    IndicationCaptions indicationCaptions;

    // "TOLV1 ACDATA" as read, and its header as held (pieces 10, 11, 12, 14 keep their
    // values when a later answer leaves them empty).
    AcRecord record;
    RecordHeader header;
    Reminder reminder;
    NoDrawDays noDrawDays;
    // The choices the record load set on the preferences page, and what Apply made of them.
    PreferenceChoices preferences;
    AppliedPreferences applied = ApplyPreferences({});
    // The rest of the preferences page as the last Apply took it (the load fills it from the
    // record); Apply runs whenever the page is left, so other tabs always find it current.
    StandingData standing;
    QString salutationName;

    // The primary ICD-9 code of the encounter group (set by the indication box).
    QString primaryIcd9;
    // Whether the last HCT is a hemoglobin (the note words it so).
    bool hctIsHemoglobin = false;
    // The last HCT (or hemoglobin) with its date, as the Demographics tab shows it.
    LastHct lastHct;
    // The chart's INRs and the header's last INR as read.
    LocalInrs localInrs;
    OutsideInrs outsideInrs;
    // The goal each flowsheet entry carries and the complex visits, for the time in range.
    VisitGoals visitGoals;
    // Whether the newest outside INR is from a later day than the local one; nothing when no
    // comparison was made.
    std::optional<bool> outsideInrLater;

    QString completionMode = QStringLiteral("SAVE");
};

} // namespace tolvane
