#pragma once

#include "flowsheet/model/history.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// What the load takes back of a visit saved unfinished ("TEMPSAVE"): the visit code, the
// comments without their "ENTRY IN PROGRESS" trailer, the outside lab and the notice. No
// widgets.
namespace tolvane {

struct ResumedVisit {
    // Piece 13 of the last entry; nothing when it is empty.
    std::optional<int> visitCode;
    // The newest entry's comments, the last line (the trailer) emptied.
    QStringList comments;
    // The outside lab of the last entry, when it names one.
    bool outsideLab = false;
    QString location;
    QString phone;
    QString fax;
    // The newest entry's INR and its date, for the outside lab page, when the last entry has
    // an outside lab and an INR.
    std::optional<QString> outsideInr;
    QDate outsideDate;
    QString notice; // piece 8 of the newest entry
};

// Nothing without entries: there is nothing to resume.
std::optional<ResumedVisit> ResumeTempSave(const History& history, QDate today);

} // namespace tolvane
