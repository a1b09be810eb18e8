#pragma once

#include "clinic_config.h"
#include "typed_number.h"

#include <QLocale>
#include <QString>
#include <array>
#include <optional>

// The warfarin dosing of the coming week, in tablets and milligrams per weekday, and the rules
// that keep the two rows, the totals and the pill strength in step. No widgets: the new-entry
// page shows DailyDosing and sends every user action through DosingRules.
namespace tolvane {

inline constexpr int kDaysOfWeek = 7; // Sunday first

enum class DosingRow { tablets, milligrams };

// The dosing group's caption.
enum class DosingCaption {
    current,   // "Current Daily Dosing": the last filed dosing
    suggested, // "Suggested Daily Dosing": one tablet a day, nothing filed yet
    changed,   // "New Daily Dosing": opened for a change, and kept after it
};
QString DosingCaptionText(DosingCaption caption);

// The most tablets a day that can be meant; more is a typing error.
inline constexpr double kMostTabletsPerDay = 50;
// The smallest pill strength taken; a smaller one leaves the strength as it was.
inline constexpr double kSmallestPillStrength = 1;
// The pill strength box before the load fills it.
inline const QString kInitialPillStrengthText = QStringLiteral("10.0");

// The dosing of this visit as its boxes show it. Texts are in the general number form of the
// user (GeneralNumberText); strengths are milligrams per tablet.
struct DailyDosing {
    std::array<QString, kDaysOfWeek> tablets;          // edtCTSun .. edtCTSat
    std::array<QString, kDaysOfWeek> milligrams;       // edtCMSun .. edtCMSat
    QString tabletTotal;                               // edtTotT
    QString milligramTotal;                            // edtTotM: the total weekly dose
    double pillStrength = 10;                          // current: all arithmetic uses it
    double previousPillStrength = 0;                   // taken back by Cancel when above 0
    double defaultPillStrength = kDefaultPillStrength; // the clinic's
    // edtPS as shown: the strength in use, or what the user typed last (taken or not).
    QString pillStrengthText = kInitialPillStrengthText;
    // Piece 7 of the history's last entry ("Sun|Mon|...|Sat"), for Cancel; empty when none.
    QString lastFiledMilligrams;
    bool newPatient = false;

    // Change mode: a user's edit of a day box recomputes the other row and the totals.
    bool changeMode = false;
    bool dayBoxesEnabled = false;
    // The totals are enabled while the day boxes are open for a change, so that a screen
    // reader can reach them; without one they stay disabled.
    bool totalsOpenForReader = false;
    bool cancelShown = false;    // btnCanDose
    bool buttonOffersOk = false; // btnDD reads "&OK", not "Change &daily dosing"
    DosingCaption caption = DosingCaption::current;

    const std::array<QString, kDaysOfWeek>& row(DosingRow which) const {
        return which == DosingRow::tablets ? tablets : milligrams;
    }
    const QString& total(DosingRow which) const {
        return which == DosingRow::tablets ? tabletTotal : milligramTotal;
    }
};

// A box whose text the rules cannot use: which box, what it holds and what the user is told.
struct DosingProblem {
    enum class Box { day, pillStrength };
    Box box = Box::day;
    DosingRow row = DosingRow::tablets; // of a day box
    int day = 0;                        // of a day box, 0 = Sunday
    QString boxName;                    // "Sunday tablets", "Pill Strength"
    QString text;                       // as typed
    QString message;
    bool operator==(const DosingProblem&) const = default;
};

// "Sunday tablets", "Thursday milligrams".
QString DayBoxName(DosingRow row, int day);
inline const QString kPillStrengthBoxName = QStringLiteral("Pill Strength");

// What leaving the pill strength box came to.
struct PillStrengthExit {
    enum class Outcome {
        unchanged, // the box still shows the strength in use
        taken,     // the new strength holds; the tablets followed it
        required,  // a new patient's box is empty: warn and keep the focus in it
        notTaken,  // below 1 or empty: the strength in use stays, the box keeps the text
        refused,   // not a number or below 0: nothing changed
    };
    Outcome outcome = Outcome::unchanged;
    std::optional<DosingProblem> problem; // what to tell the user (notTaken, refused)
};

// The dosing rules over one DailyDosing. Every write of a box that really changes its text
// runs that box's change event, as typing into it would; in change mode an event recomputes the
// other row, whose writes run their own events, so the rows settle after one further pass. A box
// that already shows the value to be written (5 and 5.00000000000001) keeps its text.
class DosingRules {
public:
    explicit DosingRules(DailyDosing& dosing, QLocale locale = UserNumberLocale());

    // Initial dosing from the history's last entry (pill strength piece 5, milligrams piece 7):
    // the filed milligrams when there are any, otherwise one tablet a day ("Suggested").
    void startFromLastEntry(const QString& pillStrengthPiece, const QString& dailyMilligrams,
                            double clinicDefault);
    // A patient not yet in the file: one tablet a day at the clinic's default strength.
    void startNewPatient(double clinicDefault);
    // Another clinic was chosen: a new patient without a previous strength takes its default.
    void clinicChosen(double clinicDefault);

    // The user changed a day box to text (its change event). A problem leaves every other box
    // as it was; the box keeps the text.
    std::optional<DosingProblem> editDay(DosingRow row, int day, const QString& text);
    // The first day box whose text cannot be used as a dose, Sunday tablets first.
    std::optional<DosingProblem> firstDayProblem() const;
    std::optional<DosingProblem> dayProblem(DosingRow row, int day) const;

    // "Change &daily dosing" opens the day boxes; "&OK" closes them, unless a box holds a text
    // that is no dose (then nothing changes and the problem is returned).
    std::optional<DosingProblem> btnDDClick();
    // Cancel of a change: the last filed dosing again (a new patient: the suggestion).
    void btnCanDoseClick();
    // Leaving the pill strength box with text.
    PillStrengthExit leavePillStrength(const QString& text);

    // Milligrams = tablets x strength for each day, and the milligram total.
    std::optional<DosingProblem> milligramsFromTablets();
    // Tablets = milligrams / strength for each day, and the tablet total.
    std::optional<DosingProblem> tabletsFromMilligrams();

    QString numberText(double value) const;

private:
    std::array<QString, kDaysOfWeek>& rowOf(DosingRow row);
    QString& totalOf(DosingRow row);
    // Writes a box; runs its change event when the text really changed.
    void writeDay(DosingRow row, int day, const QString& text);
    void writeDayValue(DosingRow row, int day, double value);
    std::optional<DosingProblem> dayChanged(DosingRow row, int day);
    // A day's text as a dose that arithmetic can use (a number of 0 or more).
    std::optional<double> readableDay(DosingRow row, int day) const;
    // The row's total, when all seven days can be read; otherwise the total stays.
    void sumInto(DosingRow row);
    // The other row from this one, day by day, and its total; a day whose boxes cannot both
    // be read is left as it is.
    std::optional<DosingProblem> recompute(DosingRow from);
    void suggestOneTabletADay();
    void takeFiledMilligrams();
    void showPillStrength();
    DosingProblem problemOf(DosingProblem::Box box, DosingRow row, int day, const QString& name,
                            const QString& text, const QString& message) const;

    DailyDosing& m_dosing;
    QLocale m_locale;
    int m_depth = 0;
    bool m_quiet = false; // writes run no change events
};

} // namespace tolvane
