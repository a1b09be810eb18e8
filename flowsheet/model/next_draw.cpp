/*
 * Works out dates and times from the arguments alone and keeps no state between calls. The caller
 * has to hold on to what comes back, such as lastAccepted, and pass it in with the next change.
 */
#include "next_draw.h"

namespace tolvane {

DrawDayCheck CheckDrawDay(QDate date, bool restrictionShown, const QString& noDrawDays) {
    DrawDayCheck check{date, true};
    if (!date.isValid()) {
        return check;
    }
    // Monday is 1, Sunday 7.
    if (date.dayOfWeek() == Qt::Saturday) {
        check.date = date.addDays(2);
    } else if (date.dayOfWeek() == Qt::Sunday) {
        check.date = date.addDays(1);
    }
    if (!restrictionShown) {
        return check;
    }
    // The moved date is tested: a Saturday with "1" in noDrawDays becomes Monday and may not stay.
    check.mayStay = !noDrawDays.contains(QString::number(check.date.dayOfWeek()));
    return check;
}

QDate QuickButtonDate(QDate headerInrDate, int days, QDate today) {
    const QDate base = headerInrDate.isValid() ? headerInrDate : today;
    const QDate date = base.addDays(days);
    return date < today ? today.addDays(days) : date;
}

AppointmentTimeChange ChangeAppointmentTime(QTime changed, QTime lastAccepted) {
    if (changed == lastAccepted) {
        return {changed, lastAccepted};
    }
    const int hour = changed.hour();
    // Only the hour counts, so 17:59 passes.
    if (hour < kFirstDrawHour || hour > kLastDrawHour) {
        return {lastAccepted, lastAccepted};
    }
    return {changed, changed};
}

} // namespace tolvane
