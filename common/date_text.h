#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QTime>
#include <optional>

// Dates and times as text, the way the client and the server exchange them and the way
// notes and letters show them. Month and day names are always US English, whatever the
// workstation's regional settings.
namespace tolvane {

// A date read from the wire, with the time of day when the text had one.
struct DateTimeValue {
    QDate date;
    std::optional<QTime> time;

    // Local date-time; midnight when there is no time.
    QDateTime toDateTime() const;
    bool operator==(const DateTimeValue&) const = default;
};

// "01/05/2009": the short date form every date is written in.
QString ShortDateText(QDate date);
// "8:30:00 AM".
QString LongTimeText(QTime time);
// "8:30 AM": the long time form cut after the minutes, with its marker.
QString ShortTimeText(QTime time);
// "01/05/2009@8:30 AM", or the date alone without a time.
QString DateTimeText(QDate date, std::optional<QTime> time);
QString DateTimeText(const DateTimeValue& value);
// "Monday, January 5, 2009".
QString LongDateText(QDate date);
// "January 05, 2009": the date line of letters.
QString LetterDateText(QDate date);

// Reads M/d/yy, MM/dd/yy, M/d/yyyy or MM/dd/yyyy (blanks around it ignored). A two-digit
// year goes into the century that puts the date nearest today. Gives an invalid date for
// anything else, or for a day the calendar does not have.
QDate ReadShortDate(QStringView text, QDate today);
// A short date, optionally followed by "@" or blanks and a time: h:mm or h:mm:ss, in
// 24-hour form or in 12-hour form with AM or PM. Nothing when the text is not one.
std::optional<DateTimeValue> ReadDateTimeText(QStringView text, QDate today);
// The time part alone, in the forms ReadDateTimeText accepts.
std::optional<QTime> ReadTimeText(QStringView text);

} // namespace tolvane
