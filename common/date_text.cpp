/*
 * Writes dates and times with fixed US English patterns and reads them back from text. The readers
 * share one position, which ReadNumber and Expect move forward as they accept characters;
 * ReadDateAt and ReadTimeAt are built on these two. The public readers trim the text first and
 * take a result only when the position has reached the end, so trailing characters spoil an
 * otherwise good date or time.
 */
#include "date_text.h"

#include <QLocale>
#include <cstdlib>

namespace tolvane {

namespace {

const QLocale& UsEnglish() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Narrower than QChar::isDigit, which also accepts digits of other scripts; ReadNumber's
// subtraction of '0' would give wrong values for those.
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads a run of minDigits..maxDigits decimal digits at pos; -1 when there is none that fits.
int ReadNumber(QStringView text, qsizetype& pos, int minDigits, int maxDigits) {
    int value = 0;
    int digits = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        // One digit too many fails the whole run instead of being left for the next step: with at
        // most 2 digits, "123/" gives -1. The cap also keeps value from overflowing.
        if (++digits > maxDigits) {
            return -1;
        }
        value = value * 10 + (text[pos].unicode() - '0');
        ++pos;
    }
    return digits < minDigits ? -1 : value;
}

bool Expect(QStringView text, qsizetype& pos, QChar c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Of the centuries around today, the one whose date lies nearest today; the earlier wins a tie.
QDate NearestCentury(int month, int day, int twoDigitYear, QDate today) {
    // With today in June 2009 the base is 2000. Year 95 is tried as 1995, 2095 and 2195 and
    // becomes 1995; year 30 is tried as 1930, 2030 and 2130 and becomes 2030.
    const int base = today.year() - today.year() % 100;
    QDate best;
    qint64 bestDistance = 0;
    for (const int century : {base - 100, base, base + 100}) {
        const QDate candidate(century + twoDigitYear, month, day);
        // A day may exist in only some of the centuries: 02/29/00 is valid in 2000 but not in 1900
        // or 2100.
        if (!candidate.isValid()) {
            continue;
        }
        const qint64 distance = std::llabs(today.daysTo(candidate));
        if (!best.isValid() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// Reads a short date at pos and leaves pos behind it.
QDate ReadDateAt(QStringView text, qsizetype& pos, QDate today) {
    const int month = ReadNumber(text, pos, 1, 2);
    if (month < 0 || !Expect(text, pos, QLatin1Char('/'))) {
        return {};
    }
    const int day = ReadNumber(text, pos, 1, 2);
    if (day < 0 || !Expect(text, pos, QLatin1Char('/'))) {
        return {};
    }
    const qsizetype yearStart = pos;
    const int year = ReadNumber(text, pos, 2, 4);
    // The number of digits decides, not the value: "09" gets a century, "0009" is the year 9.
    // Three digits pass ReadNumber but are refused at the end.
    const qsizetype yearDigits = pos - yearStart;
    if (year < 0) {
        return {};
    }
    if (yearDigits == 2) {
        // Without a valid today there is nothing to measure the distance from, so the system date
        // stands in.
        return NearestCentury(month, day, year, today.isValid() ? today : QDate::currentDate());
    }
    if (yearDigits == 4) {
        const QDate date(year, month, day);
        return date.isValid() ? date : QDate();
    }
    return {};
}

std::optional<QTime> ReadTimeAt(QStringView text, qsizetype& pos) {
    const int hour = ReadNumber(text, pos, 1, 2);
    if (hour < 0 || !Expect(text, pos, QLatin1Char(':'))) {
        return std::nullopt;
    }
    const int minute = ReadNumber(text, pos, 2, 2);
    if (minute < 0) {
        return std::nullopt;
    }
    int second = 0;
    if (Expect(text, pos, QLatin1Char(':'))) {
        second = ReadNumber(text, pos, 2, 2);
        if (second < 0) {
            return std::nullopt;
        }
    }
    // The blanks before the marker are optional, so "8:30AM" and "8:30 AM" read alike.
    while (pos < text.size() && text[pos] == QLatin1Char(' ')) {
        ++pos;
    }
    int hour24 = hour;
    const QStringView rest = text.mid(pos);
    if (rest.size() >= 2 && rest[1].toUpper() == QLatin1Char('M') &&
        (rest[0].toUpper() == QLatin1Char('A') || rest[0].toUpper() == QLatin1Char('P'))) {
        // With a marker the hour has to be a 12-hour one: "0:30 AM" and "13:00 PM" are refused.
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        const bool pm = rest[0].toUpper() == QLatin1Char('P');
        // The remainder turns 12 into 0 before the afternoon is added: 12:30 AM is 0:30, 12:30 PM
        // is 12:30 and 3:00 PM is 15:00.
        hour24 = hour % 12 + (pm ? 12 : 0);
        pos += 2;
    }
    // ReadNumber limits only the digits, so the range is checked here: "24:00" and "8:60" fail.
    const QTime time(hour24, minute, second);
    if (!time.isValid()) {
        return std::nullopt;
    }
    return time;
}

} // namespace

QDateTime DateTimeValue::toDateTime() const {
    return QDateTime(date, time.value_or(QTime(0, 0)));
}

QString ShortDateText(QDate date) {
    return UsEnglish().toString(date, QStringLiteral("MM/dd/yyyy"));
}

QString LongTimeText(QTime time) {
    return UsEnglish().toString(time, QStringLiteral("h:mm:ss AP"));
}

QString ShortTimeText(QTime time) {
    return UsEnglish().toString(time, QStringLiteral("h:mm AP"));
}

QString DateTimeText(QDate date, std::optional<QTime> time) {
    QString text = ShortDateText(date);
    if (time) {
        text += QLatin1Char('@') + ShortTimeText(*time);
    }
    return text;
}

QString DateTimeText(const DateTimeValue& value) {
    return DateTimeText(value.date, value.time);
}

QString LongDateText(QDate date) {
    return UsEnglish().toString(date, QStringLiteral("dddd, MMMM d, yyyy"));
}

QString LetterDateText(QDate date) {
    return UsEnglish().toString(date, QStringLiteral("MMMM dd, yyyy"));
}

QDate ReadShortDate(QStringView text, QDate today) {
    const QStringView trimmed = text.trimmed();
    qsizetype pos = 0;
    const QDate date = ReadDateAt(trimmed, pos, today);
    // ReadDateAt stops behind the year, so "1/5/2009 8:30" leaves a rest and gives an invalid
    // date.
    return pos == trimmed.size() ? date : QDate();
}

std::optional<DateTimeValue> ReadDateTimeText(QStringView text, QDate today) {
    const QStringView trimmed = text.trimmed();
    qsizetype pos = 0;
    DateTimeValue value;
    value.date = ReadDateAt(trimmed, pos, today);
    if (!value.date.isValid()) {
        return std::nullopt;
    }
    if (pos == trimmed.size()) {
        return value;
    }
    // Either "@" or blanks may part date and time, not both: in "1/5/2009 @8:30" ReadTimeAt meets
    // "@" where it needs a digit, and the text is refused.
    if (!Expect(trimmed, pos, QLatin1Char('@'))) {
        if (!Expect(trimmed, pos, QLatin1Char(' '))) {
            return std::nullopt;
        }
        while (Expect(trimmed, pos, QLatin1Char(' '))) {
        }
    }
    value.time = ReadTimeAt(trimmed, pos);
    if (!value.time || pos != trimmed.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<QTime> ReadTimeText(QStringView text) {
    const QStringView trimmed = text.trimmed();
    qsizetype pos = 0;
    const auto time = ReadTimeAt(trimmed, pos);
    if (!time || pos != trimmed.size()) {
        return std::nullopt;
    }
    return time;
}

} // namespace tolvane
