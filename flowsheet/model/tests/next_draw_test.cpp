// The next draw date's rules: the draw-day check, the quick buttons, the appointment time, and
// the parameters of one lab order.
#include "flowsheet/model/lab_order.h"
#include "flowsheet/model/next_draw.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Tuesday, 10 March 2026.
const QDate kToday(2026, 3, 10);

TEST(DrawDayCheck, WeekendsMoveToMondayAndNoDrawDaysCountOnlyWhileShown) {
    const struct {
        QDate date;
        bool shown;
        const char* noDraw;
        QDate expected;
        bool mayStay;
    } cases[] = {
        {QDate(2026, 3, 11), false, "", QDate(2026, 3, 11), true},
        {QDate(2026, 3, 14), false, "", QDate(2026, 3, 16), true}, // Saturday
        {QDate(2026, 3, 15), false, "", QDate(2026, 3, 16), true}, // Sunday
        // Hidden restriction: no weekday is refused, weekends still move.
        {QDate(2026, 3, 17), false, "2", QDate(2026, 3, 17), true},
        {QDate(2026, 3, 14), false, "1", QDate(2026, 3, 16), true},
        {QDate(2026, 3, 17), true, "24", QDate(2026, 3, 17), false}, // Tuesday
        {QDate(2026, 3, 19), true, "24", QDate(2026, 3, 19), false}, // Thursday
        {QDate(2026, 3, 18), true, "24", QDate(2026, 3, 18), true},
        // The move comes first: a Saturday before a no-draw Monday is refused.
        {QDate(2026, 3, 14), true, "1", QDate(2026, 3, 16), false},
        {QDate(2026, 3, 20), true, "12345", QDate(2026, 3, 20), false},
        // Shown with no days left ("X" after lifting them): nothing refused.
        {QDate(2026, 3, 17), true, "", QDate(2026, 3, 17), true},
    };
    for (const auto& c : cases) {
        const DrawDayCheck check = CheckDrawDay(c.date, c.shown, QString::fromLatin1(c.noDraw));
        EXPECT_EQ(check, (DrawDayCheck{c.expected, c.mayStay}))
            << c.date.toString(Qt::ISODate).toStdString() << " " << c.noDraw;
    }
}

TEST(QuickButtons, HeaderInrDatePlusDaysUnlessThatIsPast) {
    const struct {
        QDate headerInr;
        int days;
        QDate expected;
    } cases[] = {
        {QDate(2026, 3, 9), 14, QDate(2026, 3, 23)},
        {QDate(2026, 3, 9), 28, QDate(2026, 4, 6)},
        {QDate(), 14, QDate(2026, 3, 24)},            // no INR in the header: today
        {QDate(2026, 2, 18), 14, QDate(2026, 3, 24)}, // 20 days ago: would be past
        {QDate(2026, 2, 10), 28, QDate(2026, 3, 10)}, // lands on today: kept
        {QDate(2026, 2, 9), 28, QDate(2026, 4, 7)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuickButtonDate(c.headerInr, c.days, kToday), c.expected)
            << c.headerInr.toString(Qt::ISODate).toStdString() << " +" << c.days;
    }
    // A base plus 14 that falls on a Saturday moves on to the Monday in the check that follows.
    EXPECT_EQ(CheckDrawDay(QuickButtonDate(QDate(2026, 2, 28), 14, kToday), false, {}).date,
              QDate(2026, 3, 16));
}

TEST(AppointmentTime, HoursSevenToSeventeenAreAcceptedOthersGoBack) {
    // One user's changes in a row, starting from midnight.
    const struct {
        QTime changed;
        QTime shown;
        QTime lastAccepted;
    } steps[] = {
        {QTime(6, 30), QTime(0, 0), QTime(0, 0)},
        {QTime(9, 15), QTime(9, 15), QTime(9, 15)},
        {QTime(18, 5), QTime(9, 15), QTime(9, 15)},
        {QTime(7, 0), QTime(7, 0), QTime(7, 0)},
        {QTime(17, 59), QTime(17, 59), QTime(17, 59)},
        {QTime(0, 0), QTime(17, 59), QTime(17, 59)},
        {QTime(17, 59), QTime(17, 59), QTime(17, 59)},
    };
    QTime last(0, 0);
    for (const auto& s : steps) {
        const AppointmentTimeChange change = ChangeAppointmentTime(s.changed, last);
        EXPECT_EQ(change, (AppointmentTimeChange{s.shown, s.lastAccepted}))
            << s.changed.toString().toStdString();
        last = change.lastAccepted;
    }
}

TEST(LabOrder, FiveParametersWithTheTestsItemAndTheAtTimeWhenTimesAreGiven) {
    const OrderableItems items{QStringLiteral("1"), QStringLiteral("2")};
    NextDraw draw;
    draw.date = QDate(2009, 1, 15);
    EXPECT_EQ(LabOrderParameters(LabOrderFor(LabTest::inr, draw, items, "101", "3", "1")),
              (QStringList{"101", "3", "1", "1", "01/15/2009"}));
    EXPECT_EQ(LabOrderFor(LabTest::cbc, draw, items, "101", "3", "1").orderableItem, "2");

    const struct {
        QTime time;
        const char* due;
    } times[] = {
        {QTime(8, 30), "01/15/2009@8:30"},
        {QTime(14, 30), "01/15/2009@2:30"},
        {QTime(12, 5), "01/15/2009@12:05"},
    };
    for (const auto& t : times) {
        draw.time = t.time;
        EXPECT_EQ(LabOrderFor(LabTest::inr, draw, items, "101", "3", "1").due, t.due);
    }
}

} // namespace
