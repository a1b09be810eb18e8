#pragma once

#include "clinic_config.h"
#include "next_draw.h"

#include <QString>
#include <QStringList>

// One local lab order for the next draw date, as "TOLV ORDER" places it. No widgets.
namespace tolvane {

enum class LabTest { inr, cbc };

struct LabOrder {
    QString patientNumber;
    QString providerNumber; // the ordering provider's user number
    QString encounterClinic;
    QString orderableItem; // the clinic's item for the test
    QString due;           // the next draw date, with "@" and the time when times are given
    bool operator==(const LabOrder&) const = default;
};

inline const QString kOrderProcedure = QStringLiteral("TOLV ORDER");

// The next draw date in the short date form; with a time, "@" and the time in the long time
// form cut after the minutes: 01/15/2009@8:30 for an 8:30 AM draw.
QString OrderDueText(QDate date, std::optional<QTime> time);

// The order of one test for the next draw.
LabOrder LabOrderFor(LabTest test, const NextDraw& draw, const OrderableItems& items,
                     const QString& patientNumber, const QString& providerNumber,
                     const QString& encounterClinic);

// The five literal parameters in their order.
QStringList LabOrderParameters(const LabOrder& order);

} // namespace tolvane
