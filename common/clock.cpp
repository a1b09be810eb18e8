/*
 * Supplies the current local time from the system, or a time the caller fixed.
 */
#include "clock.h"

namespace tolvane {

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

FixedClock::FixedClock(QDateTime now) : m_now(std::move(now)) {}

FixedClock::FixedClock(QDate today) : m_now(today.startOfDay()) {}

} // namespace tolvane
