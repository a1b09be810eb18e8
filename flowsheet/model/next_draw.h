#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// When the patient returns for the next INR draw and which local labs are ordered for it, with
// the rules of the Exit tab's date and time pickers and quick buttons. No widgets.
namespace tolvane {

// What the Exit tab's "Return for INR Draw" and "Labs" groups hold for the visit.
struct NextDraw {
    QDate date;                // dtpNextApp
    std::optional<QTime> time; // dtpAppTime, only while the clinic gives draw times
    bool nextDayCallback = false; // "next day callback"
    bool orderInr = true;         // "Order Local &INR draw"
    bool orderCbc = false;        // "Order Local C&BC"
    bool operator==(const NextDraw&) const = default;
};

// The draw-day check: a Saturday or Sunday moves forward to the Monday; the date may then stay
// unless its weekday is one of the no-draw days (digits "1" Monday to "5" Friday), which count
// only while the restriction is shown.
struct DrawDayCheck {
    QDate date;     // the date, moved off a weekend
    bool mayStay = true;
    bool operator==(const DrawDayCheck&) const = default;
};
DrawDayCheck CheckDrawDay(QDate date, bool restrictionShown, const QString& noDrawDays);

inline const QString kNoDrawDayMessage =
    QStringLiteral("This is a \"no draw\" day, please use calender to adjust it.");
inline const QString kNoDrawDayCaption = QStringLiteral("No Draw Day");

// The quick buttons: the header INR's date (today when there is none) plus days, or today plus
// days when that lies in the past. The draw-day check follows.
QDate QuickButtonDate(QDate headerInrDate, int days, QDate today);

// A change of the appointment time: an hour from 7 to 17 is accepted and becomes the last
// accepted time; any other puts the picker back to the last accepted time.
struct AppointmentTimeChange {
    QTime shown;
    QTime lastAccepted;
    bool operator==(const AppointmentTimeChange&) const = default;
};
AppointmentTimeChange ChangeAppointmentTime(QTime changed, QTime lastAccepted);

inline constexpr int kFirstDrawHour = 7;
inline constexpr int kLastDrawHour = 17;

} // namespace tolvane
