#pragma once

#include "flowsheet/model/demographics.h"
#include "flowsheet/model/patient_context.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// What the sub-tabs of "Enter Information" need from the window around them: the run's patient,
// today, and the window header's INR, HCT and goal, which they show and change but do not own;
// the clinic in use and a way to the server for what the pages read of it.
namespace tolvane {

struct EntryServices {
    const PatientContext* patient = nullptr;
    std::function<QDate()> today;
    // The header's last INR (lblINRval, lblINRdt) as shown, and a new one to show.
    std::function<HeaderInr()> headerInr;
    std::function<void(const HeaderInr& inr)> showHeaderInr;
    // The header's INR coloured against the goal again.
    std::function<void()> colourHeaderInr;
    // The caption before the header's INR: "Last INR:", or "Old INR:" for a historical entry.
    std::function<void(const QString& caption)> setLastInrCaption;
    // The last HCT (lblHCT, lblHCTdate): its date as shown, and a new value and date.
    std::function<QString()> hctDate;
    std::function<void(const QString& value, const QString& date)> showHct;
    // The record resumes a temporarily saved visit.
    std::function<bool()> resumesTempSave;
    // The goal box's text.
    std::function<QString()> goal;
    // The key of the clinic whose configuration is in use; empty while it has none.
    std::function<QString()> configuredClinicKey;
    // One remote procedure with literal parameters through the call layer; the answer lines.
    std::function<QStringList(const QString& procedure, const QStringList& literals)> call;
};

// The sub-tabs of "Enter Information" that the entry pages ask the window to show.
enum class EntryPage {
    outsideLab, // tsOLD
    newEntry,   // tsNewFSEntry (its summary refreshed)
    complete,   // tsHidden: "Flow Sheet Entry Complete!"
};

} // namespace tolvane
