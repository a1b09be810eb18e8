/*
 * Turns dates and times of day into text and back, in the store's ISO form, the month-first answer
 * form and the forms a client may type. The parsers share digits(), which moves a position along
 * the text, and check with validDate() before they call makeDate(), which does not check. Text
 * that cannot be read gives an empty optional. A time is held as minutes after midnight, and
 * having no time is kept apart from midnight.
 */
#include "store/dates.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace tolvane::server {

namespace {

using namespace std::chrono;

// Refuses month 0 or 13 and days the month lacks, leap years included: 2024-02-29 passes,
// 2023-02-29 does not.
bool validDate(int year, unsigned month, unsigned day) {
    return year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}
        .ok();
}

// Reads a run of digits; false when there is none.
bool digits(std::string_view text, std::size_t& pos, int& value, std::size_t maxDigits) {
    // On return pos stands at the first character not read, and the caller looks there for the
    // separator. The digit limit keeps value within an int and lets 0930 be read as 09 and then
    // 30.
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && pos - start < maxDigits &&
           std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos > start;
}

// Returns minutes after midnight: "2:30 PM" gives 14 * 60 + 30 = 870 and a lone "9" gives 540.
std::optional<int> parseTime(std::string_view text) {
    std::size_t pos = 0;
    int hour = 0;
    int minute = 0;
    if (!digits(text, pos, hour, 2)) {
        return std::nullopt;
    }
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        if (!digits(text, pos, minute, 2)) {
            return std::nullopt;
        }
        if (pos < text.size() && text[pos] == ':') {
            int second = 0;
            ++pos;
            // Seconds must be in range, but they do not enter the result, which is in whole
            // minutes.
            if (!digits(text, pos, second, 2) || second > 59) {
                return std::nullopt;
            }
        }
    } else if (text.size() >= 4 && pos == 2) {
        // HHMM without a colon
        if (!digits(text, pos, minute, 2)) {
            return std::nullopt;
        }
    }
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    const std::string_view marker = text.substr(pos);
    if (marker == "AM" || marker == "am" || marker == "PM" || marker == "pm") {
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        // Makes 12 the zero hour of its half day before PM adds 12: 12:05 AM becomes 5 minutes and
        // 12:05 PM becomes 725.
        hour %= 12;
        if (marker[0] == 'P' || marker[0] == 'p') {
            hour += 12;
        }
    } else if (!marker.empty()) {
        // Whatever follows the time must be one of the four markers, so trailing text refuses the
        // whole time.
        return std::nullopt;
    }
    if (hour > 23 || minute > 59) {
        return std::nullopt;
    }
    return hour * 60 + minute;
}

std::string twoDigits(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02u", value % 100);
    return buf;
}

} // namespace

// Needs a valid date, so text from outside goes through validDate() first.
Date makeDate(int year, unsigned month, unsigned day) {
    return sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
}

// The padded year-month-day order makes text order equal date order for four-digit years; the
// smallest stored text is the earliest date.
std::string isoDate(Date date) {
    const year_month_day ymd{date};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::string isoDateTime(const DateTime& value) {
    std::string out = isoDate(value.date);
    if (value.minutes) {
        out += "T" + twoDigits(static_cast<unsigned>(*value.minutes / 60)) + ":" +
               twoDigits(static_cast<unsigned>(*value.minutes % 60));
    }
    return out;
}

std::optional<Date> parseIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    std::size_t pos = 0;
    int year = 0;
    int month = 0;
    int day = 0;
    // The position check demands the full four digits, since digits() is also content with a
    // shorter run.
    if (!digits(text, pos, year, 4) || pos != 4) {
        return std::nullopt;
    }
    pos = 5;
    if (!digits(text, pos, month, 2) || pos != 7) {
        return std::nullopt;
    }
    pos = 8;
    if (!digits(text, pos, day, 2) || pos != 10) {
        return std::nullopt;
    }
    if (!validDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) {
        return std::nullopt;
    }
    return makeDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

std::optional<DateTime> parseIsoDateTime(std::string_view text) {
    // A text under ten characters comes through substr() as it is and is refused by the length
    // check in parseIsoDate().
    const auto date = parseIsoDate(text.substr(0, 10));
    if (!date) {
        return std::nullopt;
    }
    DateTime out{*date, std::nullopt};
    if (text.size() > 10) {
        if (text[10] != 'T') {
            return std::nullopt;
        }
        out.minutes = parseTime(text.substr(11));
        if (!out.minutes) {
            return std::nullopt;
        }
    }
    return out;
}

std::string answerDate(Date date) {
    const year_month_day ymd{date};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()));
    return buf;
}

std::string answerShortDate(Date date) {
    const year_month_day ymd{date};
    return twoDigits(static_cast<unsigned>(ymd.month())) + "/" +
           twoDigits(static_cast<unsigned>(ymd.day())) + "/" +
           twoDigits(static_cast<unsigned>(static_cast<int>(ymd.year()) % 100));
}

std::string answerDateTime(const DateTime& value) {
    std::string out = answerDate(value.date);
    if (value.minutes) {
        const int hour = *value.minutes / 60;
        const int minute = *value.minutes % 60;
        // Hours 0 and 12 both show as 12, so minute 0 of the day reads 12:00 AM and 870 reads 2:30
        // PM.
        const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
        out += "@" + std::to_string(hour12) + ":" + twoDigits(static_cast<unsigned>(minute)) +
               (hour < 12 ? " AM" : " PM");
    }
    return out;
}

std::optional<DateTime> parseClientDateTime(std::string_view text, Date today) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // Without an @ the position is npos, and substr() then takes the whole text as the date.
    const std::size_t at = text.find('@');
    const std::string_view datePart = text.substr(0, at);
    std::optional<DateTime> result;
    // The store form is tried first. It has no slashes, so it cannot be confused with
    // month/day/year.
    if (auto iso = parseIsoDateTime(datePart)) {
        result = iso;
    } else {
        std::size_t pos = 0;
        int month = 0;
        int day = 0;
        int year = 0;
        if (!digits(datePart, pos, month, 2) || pos >= datePart.size() || datePart[pos] != '/') {
            return std::nullopt;
        }
        ++pos;
        if (!digits(datePart, pos, day, 2) || pos >= datePart.size() || datePart[pos] != '/') {
            return std::nullopt;
        }
        ++pos;
        const std::size_t yearStart = pos;
        if (!digits(datePart, pos, year, 4) || pos != datePart.size()) {
            return std::nullopt;
        }
        // Counts the digits typed, because the value alone cannot tell 24 from 0024.
        const std::size_t yearDigits = pos - yearStart;
        if (yearDigits == 2) {
            // Two-digit years: the century that puts the date nearest today, at most 20
            // years ahead.
            const int thisYear = static_cast<int>(year_month_day{today}.year());
            // With today in 2024, 44 stays 2044 while 45 exceeds 2044 and becomes 1945. Late in a
            // century the other branch applies: in 2085, 03 gives 2003, below 2005, and becomes
            // 2103.
            int candidate = thisYear / 100 * 100 + year;
            if (candidate > thisYear + 20) {
                candidate -= 100;
            } else if (candidate < thisYear - 80) {
                candidate += 100;
            }
            year = candidate;
        } else if (yearDigits != 4) {
            return std::nullopt;
        }
        if (!validDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day))) {
            return std::nullopt;
        }
        result = DateTime{makeDate(year, static_cast<unsigned>(month), static_cast<unsigned>(day)),
                          std::nullopt};
    }
    if (at != std::string_view::npos) {
        // An @ with no readable time after it refuses the whole entry; the date is not accepted
        // alone.
        result->minutes = parseTime(text.substr(at + 1));
        if (!result->minutes) {
            return std::nullopt;
        }
    }
    return result;
}

std::optional<Date> parseClientDate(std::string_view text, Date today) {
    const auto value = parseClientDateTime(text, today);
    if (!value || value->minutes) {
        return std::nullopt;
    }
    return value->date;
}

// Days before 1970 give negative numbers.
long daysSinceEpoch(Date date) {
    return static_cast<long>(date.time_since_epoch().count());
}

// localtime_r fills a struct of the caller's own, so threads do not share a result. Its years
// count from 1900 and its months from 0.
Date Clock::today() const {
    if (m_fixed) {
        return *m_fixed;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return makeDate(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                    static_cast<unsigned>(local.tm_mday));
}

// Reads the local clock even when the date is fixed, so stamp() then joins the fixed day to the
// real time.
int Clock::minutesNow() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 60 + local.tm_min;
}

std::string Clock::stamp() const {
    return isoDateTime(DateTime{today(), minutesNow()});
}

} // namespace tolvane::server
