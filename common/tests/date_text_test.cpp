/*
 * Reads and writes US month-first dates and times and checks them against tables, then steps a
 * clock that can be set by hand. The readers take today's date as an argument, which settles the
 * century of a two-digit year and keeps the results independent of the real day. Text that is no
 * real date or time has to come back as an invalid QDate or an empty optional. One test swaps the
 * process-wide default QLocale and puts it back through a guard object.
 */
#include "common/clock.h"
#include "common/date_text.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace std::chrono_literals;

namespace {

// Runs a test body with a default locale whose dates are day-first and whose names are German.
class GermanLocale {
public:
    // QLocale() is a copy of the current default, so it has to be taken before setDefault replaces
    // it.
    GermanLocale() : m_saved(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    // Runs on an early return from the test too, so later tests in the process see the former
    // default again.
    ~GermanLocale() { QLocale::setDefault(m_saved); }

private:
    QLocale m_saved;
};

} // namespace

TEST(ReadShortDate, Table) {
    struct Case {
        const char* text;
        // Picks the century of a two-digit year. With 2024-06-01, 80 becomes 1980, 44 years away
        // against 56 for 2080, and 70 becomes 2070, 46 years away against 54 for 1970.
        QDate today;
        QDate want; // invalid: rejected
    } cases[] = {
        {"01/15/2009", {2024, 6, 1}, {2009, 1, 15}},
        {"1/5/2009", {2024, 6, 1}, {2009, 1, 5}},
        {"1/05/09", {2024, 6, 1}, {2009, 1, 5}},
        {"12/31/24", {2024, 6, 1}, {2024, 12, 31}},
        {" 03/04/25 ", {2025, 3, 4}, {2025, 3, 4}},
        // Two-digit years go into the century nearest today, also across its boundary.
        {"12/31/99", {2000, 1, 2}, {1999, 12, 31}},
        {"01/02/00", {1999, 12, 30}, {2000, 1, 2}},
        {"06/01/80", {2024, 6, 1}, {1980, 6, 1}},
        {"06/01/70", {2024, 6, 1}, {2070, 6, 1}},
        {"01/01/50", {2000, 1, 1}, {1950, 1, 1}},
        // Feb 29 of "00" only exists in 2000, even when 1900 or 2100 would be nearer.
        {"02/29/00", {2075, 1, 1}, {2000, 2, 29}},
        {"02/29/24", {2024, 1, 1}, {2024, 2, 29}},
        {"02/29/23", {2024, 1, 1}, {}},
        {"02/30/2024", {2024, 1, 1}, {}},
        {"13/01/2024", {2024, 1, 1}, {}},
        {"00/10/2024", {2024, 1, 1}, {}},
        {"04/31/24", {2024, 1, 1}, {}},
        {"2024-01-15", {2024, 1, 1}, {}},
        {"15.01.2024", {2024, 1, 1}, {}},
        {"1/15/209", {2024, 1, 1}, {}},
        {"1/15/20099", {2024, 1, 1}, {}},
        {"001/15/2009", {2024, 1, 1}, {}},
        {"1/15", {2024, 1, 1}, {}},
        {"1/15/2009x", {2024, 1, 1}, {}},
        {"01/15/2009@8:30 AM", {2024, 1, 1}, {}},
        {"", {2024, 1, 1}, {}},
        {"//", {2024, 1, 1}, {}},
    };
    for (const auto& c : cases) {
        const QDate got = ReadShortDate(QString::fromUtf8(c.text), c.today);
        if (c.want.isValid()) {
            EXPECT_EQ(got, c.want) << c.text << " today " << c.today.toString().toStdString();
        } else {
            EXPECT_FALSE(got.isValid()) << c.text << " gave " << got.toString().toStdString();
        }
    }
}

TEST(ReadDateTimeText, Table) {
    const QDate today(2024, 6, 1);
    struct Case {
        const char* text;
        // Empty when the whole text is refused; a date alone is accepted and has a value without a
        // time. With AM or PM the hour runs from 1 to 12, so 12:05 AM is 0:05 while 13:00 PM and
        // 0:30 AM are refused.
        std::optional<DateTimeValue> want;
    } cases[] = {
        {"01/15/2009@8:30 AM", DateTimeValue{{2009, 1, 15}, QTime(8, 30)}},
        {"01/15/2009@8:30 PM", DateTimeValue{{2009, 1, 15}, QTime(20, 30)}},
        {"01/15/2009@12:05 AM", DateTimeValue{{2009, 1, 15}, QTime(0, 5)}},
        {"01/15/2009@12:05 PM", DateTimeValue{{2009, 1, 15}, QTime(12, 5)}},
        {"01/15/2009@8:30", DateTimeValue{{2009, 1, 15}, QTime(8, 30)}},
        {"01/15/2009 14:45:10", DateTimeValue{{2009, 1, 15}, QTime(14, 45, 10)}},
        {"1/15/09 2:30:00 pm", DateTimeValue{{2009, 1, 15}, QTime(14, 30)}},
        {"01/15/2009@8:30AM", DateTimeValue{{2009, 1, 15}, QTime(8, 30)}},
        {"07/04/2024", DateTimeValue{{2024, 7, 4}, std::nullopt}},
        {"01/15/2009@", std::nullopt},
        {"01/15/2009@13:00 PM", std::nullopt},
        {"01/15/2009@0:30 AM", std::nullopt},
        {"01/15/2009@24:00", std::nullopt},
        {"01/15/2009@8:60", std::nullopt},
        {"01/15/2009@8:5", std::nullopt},
        {"01/15/2009@8:30 XM", std::nullopt},
        {"01/15/2009@8:30 AM later", std::nullopt},
        {"01/15/2009x8:30", std::nullopt},
        {"02/30/2009@8:30", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadDateTimeText(QString::fromUtf8(c.text), today), c.want) << c.text;
    }
}

TEST(DateTexts, WrittenFormsRoundTrip) {
    const QDate date(2009, 1, 5);
    EXPECT_EQ(ShortDateText(date), "01/05/2009");
    EXPECT_EQ(ReadShortDate(ShortDateText(date), QDate(2024, 1, 1)), date);
    // Midnight and noon are where the 12-hour form turns over. The times have no seconds because
    // the written form ends at the minutes and could not give them back.
    for (const QTime time : {QTime(0, 0), QTime(8, 30), QTime(12, 0), QTime(23, 59)}) {
        const DateTimeValue value{date, time};
        EXPECT_EQ(ReadDateTimeText(DateTimeText(value), QDate(2024, 1, 1)), value)
            << DateTimeText(value).toStdString();
    }
    EXPECT_EQ(DateTimeText(date, QTime(20, 30)), "01/05/2009@8:30 PM");
    EXPECT_EQ(DateTimeText(date, std::nullopt), "01/05/2009");
    EXPECT_EQ(ShortDateText(QDate(987, 3, 2)), "03/02/0987");
}

TEST(DateTexts, NamesAndOrderIgnoreTheSystemLocale) {
    // Needs a name: an unnamed object would be destroyed at the end of this statement and the
    // checks would run under the former locale.
    const GermanLocale german;
    const QDate date(2009, 1, 15);
    EXPECT_EQ(ShortDateText(date), "01/15/2009");
    EXPECT_EQ(LongDateText(date), "Thursday, January 15, 2009");
    EXPECT_EQ(LetterDateText(QDate(2009, 3, 5)), "March 05, 2009");
    EXPECT_EQ(LongTimeText(QTime(8, 30, 0)), "8:30:00 AM");
    EXPECT_EQ(LongTimeText(QTime(14, 5, 9)), "2:05:09 PM");
    EXPECT_EQ(ShortTimeText(QTime(0, 5)), "12:05 AM");
    // Month first even though the default locale reads day first.
    EXPECT_EQ(ReadShortDate(u"03/04/2024", QDate(2024, 1, 1)), QDate(2024, 3, 4));
    EXPECT_EQ(ReadDateTimeText(u"03/04/2024@2:30 PM", QDate(2024, 1, 1)),
              (DateTimeValue{{2024, 3, 4}, QTime(14, 30)}));
}

TEST(FixedClock, StandsStillUntilMoved) {
    FixedClock clock(QDate(1999, 12, 31));
    EXPECT_EQ(clock.now(), QDateTime(QDate(1999, 12, 31), QTime(0, 0)));
    // Stops one millisecond short of midnight, so the date must not change yet; the next
    // millisecond crosses day, month and year at once.
    clock.advance(24h - 1ms);
    EXPECT_EQ(clock.today(), QDate(1999, 12, 31));
    clock.advance(1ms);
    EXPECT_EQ(clock.today(), QDate(2000, 1, 1));
    clock.set(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    EXPECT_EQ(clock.now().time(), QTime(23, 59, 59));

    const SystemClock system;
    EXPECT_TRUE(system.today().isValid());
}
