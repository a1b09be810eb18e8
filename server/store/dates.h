#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tolvane::server {

using Date = std::chrono::sys_days;

// A date with an optional time of day (minutes after midnight).
struct DateTime {
    Date date;
    std::optional<int> minutes;
};

Date makeDate(int year, unsigned month, unsigned day);

// Store form: YYYY-MM-DD and YYYY-MM-DDTHH:MM.
std::string isoDate(Date date);
std::string isoDateTime(const DateTime& value);
std::optional<Date> parseIsoDate(std::string_view text);
std::optional<DateTime> parseIsoDateTime(std::string_view text);

// Answer forms: MM/dd/yyyy, MM/dd/yy (today in the patient line), MM/dd/yyyy@h:mm AP.
std::string answerDate(Date date);
std::string answerShortDate(Date date);
std::string answerDateTime(const DateTime& value);

// What the client writes: month/day/year with two or four digits of year, optionally
// "@" and a time as h:mm, h:mm AP or h:mm:ss AP. Two-digit years are placed close to today.
std::optional<DateTime> parseClientDateTime(std::string_view text, Date today);
std::optional<Date> parseClientDate(std::string_view text, Date today);

// Days since 1970-01-01: the x position of a chart point.
long daysSinceEpoch(Date date);

// Today's date, fixed for repeatable runs or taken from the local clock.
class Clock {
public:
    Clock() = default;
    explicit Clock(std::optional<Date> fixedToday) : m_fixed(fixedToday) {}
    Date today() const;
    int minutesNow() const;
    // Date and time for audit and filing stamps.
    std::string stamp() const;

private:
    std::optional<Date> m_fixed;
};

} // namespace tolvane::server
