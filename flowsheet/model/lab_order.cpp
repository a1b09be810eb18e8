/*
 * Turns a planned draw into a lab order, and the order into a flat list of parameters.
 */
#include "lab_order.h"

#include "common/date_text.h"

namespace tolvane {

QString OrderDueText(QDate date, std::optional<QTime> time) {
    QString due = ShortDateText(date);
    // Without a time the due text is the date alone; with one, the time follows after "@".
    if (time) {
        // The text before the long time form's second ":" (2:30 of 2:30:00 PM).
        due += u'@' + LongTimeText(*time).section(u':', 0, 1);
    }
    return due;
}

LabOrder LabOrderFor(LabTest test, const NextDraw& draw, const OrderableItems& items,
                     const QString& patientNumber, const QString& providerNumber,
                     const QString& encounterClinic) {
    return {patientNumber, providerNumber, encounterClinic,
            test == LabTest::inr ? items.inrTest : items.cbcTest,
            OrderDueText(draw.date, draw.time)};
}

// The list is positional: a value is known only by its place, so the order must stay.
QStringList LabOrderParameters(const LabOrder& order) {
    return {order.patientNumber, order.providerNumber, order.encounterClinic, order.orderableItem,
            order.due};
}

} // namespace tolvane
