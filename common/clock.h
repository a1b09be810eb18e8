#pragma once

#include <QDate>
#include <QDateTime>
#include <chrono>

namespace tolvane {

// Where the program learns today's date and the time of day; tests give a fixed one.
class Clock {
public:
    virtual ~Clock() = default;
    // Local date and time.
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

// The workstation's clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

// A clock that stands still until it is set or moved on; for tests and repeatable runs.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now);
    // Midnight at the start of the given day.
    explicit FixedClock(QDate today);

    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

private:
    QDateTime m_now;
};

} // namespace tolvane
