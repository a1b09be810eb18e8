/*
 * Checks the weekly dosing grid: seven days in a row of tablets and a row of milligrams, tied
 * together by the pill strength. The rules object works on a dosing state that the test owns, so a
 * test calls the rules and then reads the state. A dosing is first started from the last entry or
 * for a new patient; the dosing button then opens a change, day edits settle both rows and the
 * totals, and a second click accepts them, while cancel restores the starting dosing. The strength
 * box can be left at any point and recomputes tablets, not milligrams.
 */
#include "broker/tests/qt_printers.h"
#include "flowsheet/model/daily_dosing.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A fixed locale keeps the decimal point independent of the machine the tests run on.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// Copies a row into a list so that it can be compared with a literal and printed when the
// comparison fails.
QStringList Row(const DailyDosing& d, DosingRow row) {
    return QStringList(d.row(row).begin(), d.row(row).end());
}
QStringList Tablets(const DailyDosing& d) {
    return Row(d, DosingRow::tablets);
}
QStringList Milligrams(const DailyDosing& d) {
    return Row(d, DosingRow::milligrams);
}
// A week with the same text on every day.
QStringList Seven(const char* text) {
    return QStringList(kDaysOfWeek, QString::fromLatin1(text));
}

// One dosing and its rules, as the new-entry page holds them.
struct Dosing {
    // The state has to be declared before the rules, since members are built in this order and the
    // rules are given the state.
    DailyDosing d;
    DosingRules rules{d, kEnglish};

    // An existing patient whose last entry filed these milligrams at this strength.
    static std::unique_ptr<Dosing> Filed(const char* strength, const char* milligrams,
                                         double clinicDefault = 5) {
        // The object is held by pointer because its rules keep working on the d beside them; a
        // moved or copied pair would have rules that still change the old d.
        auto dosing = std::make_unique<Dosing>();
        dosing->rules.startFromLastEntry(strength, milligrams, clinicDefault);
        return dosing;
    }
    // The same patient after one click on the dosing button, so with change mode on. The click
    // returns a problem only when a day box holds no dose.
    static std::unique_ptr<Dosing> Opened(const char* strength, const char* milligrams) {
        auto dosing = Filed(strength, milligrams);
        EXPECT_EQ(dosing->rules.btnDDClick(), std::nullopt);
        return dosing;
    }
};

} // namespace

TEST(DailyDosing, InitialDosingFromTheLastEntryOrASuggestion) {
    // Milligrams are what is filed; tablets are derived by dividing by the strength, as 2.5 / 5 =
    // 0.5. Quotients show up to 15 significant digits, so 5 / 3 reads 1.66666666666667. A week
    // without filed milligrams becomes a suggestion of one tablet a day. The lists start with
    // Sunday.
    const struct {
        const char* name;
        const char* strength;
        const char* milligrams; // piece 7 of the last entry
        double clinicDefault;
        QStringList tablets;
        QStringList mgs;
        const char* tabletTotal;
        const char* mgTotal;
        double pillStrength;
        double previous;
        DosingCaption caption;
    } cases[] = {
        {"filed milligrams, half a tablet on Saturday",
         "5",
         "5|5|5|5|5|5|2.5",
         5,
         {"1", "1", "1", "1", "1", "1", "0.5"},
         {"5", "5", "5", "5", "5", "5", "2.5"},
         "6.5",
         "32.5",
         5,
         0,
         DosingCaption::current},
        {"a strength the milligrams do not divide",
         "3",
         "5|3|3|3|3|3|3",
         5,
         {"1.66666666666667", "1", "1", "1", "1", "1", "1"},
         {"5", "3", "3", "3", "3", "3", "3"},
         "7.66666666666667",
         "23",
         3,
         0,
         DosingCaption::current},
        {"strength 0 uses the clinic default", "0", "5|5|5|5|5|5|5", 2.5, Seven("2"), Seven("5"),
         "14", "35", 2.5, 0, DosingCaption::current},
        {"empty and negative values are 0",
         "5",
         "5||-1|5|5|5|5",
         5,
         {"1", "0", "0", "1", "1", "1", "1"},
         {"5", "0", "0", "5", "5", "5", "5"},
         "5",
         "25",
         5,
         0,
         DosingCaption::current},
        {"a value that is no number is shown and not used",
         "5",
         "5|5|x|5|5|5|5",
         5,
         {"1", "1", "", "1", "1", "1", "1"},
         {"5", "5", "x", "5", "5", "5", "5"},
         "",
         "",
         5,
         0,
         DosingCaption::current},
        {"no milligrams: one tablet a day at the filed strength", "2.5", "", 5, Seven("1"),
         Seven("2.5"), "7", "17.5", 2.5, 2.5, DosingCaption::suggested},
        {"no milligrams and no strength: the clinic default", "", "", 5, Seven("1"), Seven("5"),
         "7", "35", 5, 0, DosingCaption::suggested},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dosing = Dosing::Filed(c.strength, c.milligrams, c.clinicDefault);
        const DailyDosing& d = dosing->d;
        EXPECT_EQ(Tablets(d), c.tablets);
        EXPECT_EQ(Milligrams(d), c.mgs);
        EXPECT_EQ(d.tabletTotal, c.tabletTotal);
        EXPECT_EQ(d.milligramTotal, c.mgTotal);
        EXPECT_EQ(d.pillStrength, c.pillStrength);
        // The text in the strength box must agree with the number in use, also when that number
        // came from the clinic default.
        EXPECT_EQ(d.pillStrengthText, GeneralNumberText(c.pillStrength, kEnglish));
        // The previous strength is set only where a filed strength serves a suggestion, 2.5 in
        // that case; the other cases leave it at 0.
        EXPECT_EQ(d.previousPillStrength, c.previous);
        EXPECT_EQ(d.caption, c.caption);
        // Loading alone never opens a change, whichever way the dosing was found.
        EXPECT_FALSE(d.changeMode);
        EXPECT_FALSE(d.dayBoxesEnabled);
    }
}

TEST(DailyDosing, NewPatientIsSuggestedOneTabletADayAtTheClinicDefault) {
    Dosing dosing;
    // One tablet of 2.5 mg a day makes 7 × 2.5 = 17.5 mg a week.
    dosing.rules.startNewPatient(2.5);
    EXPECT_EQ(Tablets(dosing.d), Seven("1"));
    EXPECT_EQ(Milligrams(dosing.d), Seven("2.5"));
    EXPECT_EQ(dosing.d.milligramTotal, "17.5");
    EXPECT_EQ(dosing.d.caption, DosingCaption::suggested);
    // Another clinic's default: the milligrams stay, the tablets follow.
    dosing.rules.clinicChosen(5);
    // The daily 2.5 mg is now half of a 5 mg tablet, so the dose stays the same and only the
    // tablet count moves.
    EXPECT_EQ(dosing.d.pillStrength, 5);
    EXPECT_EQ(Tablets(dosing.d), Seven("0.5"));
    EXPECT_EQ(Milligrams(dosing.d), Seven("2.5"));
    // A strength the user gave earlier is kept.
    EXPECT_EQ(dosing.rules.leavePillStrength("2").outcome, PillStrengthExit::Outcome::taken);
    dosing.rules.clinicChosen(10);
    EXPECT_EQ(dosing.d.pillStrength, 2);
    // An existing patient keeps the strength whatever the clinic.
    const auto filed = Dosing::Filed("5", "5|5|5|5|5|5|5");
    filed->rules.clinicChosen(2.5);
    EXPECT_EQ(filed->d.pillStrength, 5);
}

TEST(DailyDosing, OpeningAndClosingAChange) {
    const auto dosing = Dosing::Filed("5", "5|5|5|5|5|5|5");
    DailyDosing& d = dosing->d;
    // The same button opens a change and, on the next click, acts as OK; buttonOffersOk tells
    // which of the two comes next.
    ASSERT_EQ(dosing->rules.btnDDClick(), std::nullopt);
    EXPECT_TRUE(d.changeMode);
    EXPECT_TRUE(d.dayBoxesEnabled);
    EXPECT_TRUE(d.cancelShown);
    EXPECT_TRUE(d.buttonOffersOk);
    EXPECT_TRUE(d.totalsOpenForReader);
    EXPECT_EQ(DosingCaptionText(d.caption), "New Daily Dosing");

    // A box that is no dose keeps the change open.
    EXPECT_EQ(dosing->rules.editDay(DosingRow::tablets, 2, "x")->boxName, "Tuesday tablets");
    // OK hands back the problem of the bad box and leaves everything open, so a week with an
    // unreadable day cannot be accepted.
    const auto refused = dosing->rules.btnDDClick();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->text, "x");
    EXPECT_TRUE(d.changeMode);
    EXPECT_EQ(dosing->rules.editDay(DosingRow::tablets, 2, "2"), std::nullopt);

    // Once Tuesday reads 2 the same click succeeds. The caption still says new dosing afterwards,
    // because the accepted week differs from the filed one.
    ASSERT_EQ(dosing->rules.btnDDClick(), std::nullopt);
    EXPECT_FALSE(d.changeMode);
    EXPECT_FALSE(d.dayBoxesEnabled);
    EXPECT_FALSE(d.cancelShown);
    EXPECT_FALSE(d.buttonOffersOk);
    EXPECT_FALSE(d.totalsOpenForReader);
    EXPECT_EQ(DosingCaptionText(d.caption), "New Daily Dosing");
    // Tuesday's 2 tablets at 5 mg are 10 mg, and six days of 5 mg bring the week to 40.
    EXPECT_EQ(Milligrams(d), (QStringList{"5", "5", "10", "5", "5", "5", "5"}));
    EXPECT_EQ(d.milligramTotal, "40");
}

TEST(DailyDosing, EditingADayInChangeModeSettlesBothRows) {
    // Every case starts from 2.5 mg a day, so the untouched days depend on the strength: 1 tablet
    // at 2.5, 0.5 at 5, 0.833333333333333 at 3. The edited row sets the other one, and both totals
    // follow.
    const struct {
        const char* name;
        const char* strength;
        DosingRow row;
        int day;
        const char* typed;
        QStringList tablets;
        QStringList mgs;
        const char* tabletTotal;
        const char* mgTotal;
    } cases[] = {
        {"2 tablets on Monday at 2.5",
         "2.5",
         DosingRow::tablets,
         1,
         "2",
         {"1", "2", "1", "1", "1", "1", "1"},
         {"2.5", "5", "2.5", "2.5", "2.5", "2.5", "2.5"},
         "8",
         "20"},
        {"7.5 mg at 5 is 1.5 tablets, which give back 7.5",
         "5",
         DosingRow::milligrams,
         0,
         "7.5",
         {"1.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5"},
         {"7.5", "2.5", "2.5", "2.5", "2.5", "2.5", "2.5"},
         "4.5",
         "22.5"},
        {"5 mg at 3 keeps the 5 typed",
         "3",
         DosingRow::milligrams,
         0,
         "5",
         {"1.66666666666667", "0.833333333333333", "0.833333333333333", "0.833333333333333",
          "0.833333333333333", "0.833333333333333", "0.833333333333333"},
         {"5", "2.5", "2.5", "2.5", "2.5", "2.5", "2.5"},
         "6.66666666666667",
         "20"},
        {"an emptied box reads 0",
         "2.5",
         DosingRow::tablets,
         6,
         "",
         {"1", "1", "1", "1", "1", "1", "0"},
         {"2.5", "2.5", "2.5", "2.5", "2.5", "2.5", "0"},
         "6",
         "15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dosing = Dosing::Opened(c.strength, "2.5|2.5|2.5|2.5|2.5|2.5|2.5");
        // In the case of 5 mg at strength 3 the box typed in must not be refilled from its own
        // result: 1.66666666666667 × 3 would read 5.00000000000001.
        EXPECT_EQ(dosing->rules.editDay(c.row, c.day, c.typed), std::nullopt);
        EXPECT_EQ(Tablets(dosing->d), c.tablets);
        EXPECT_EQ(Milligrams(dosing->d), c.mgs);
        EXPECT_EQ(dosing->d.tabletTotal, c.tabletTotal);
        EXPECT_EQ(dosing->d.milligramTotal, c.mgTotal);
    }
}

TEST(DailyDosing, ADayThatIsNoDoseChangesNothingElse) {
    // The limit is 50 tablets a day in either row: 255 mg at 5 mg is 51 tablets. A comma is no
    // decimal sign in the English locale, so "2,5" is refused. The number flag marks the two
    // values that are only too large, and those cases skip the follow-up edits.
    const struct {
        DosingRow row;
        const char* typed;
        const char* says;
        bool number; // arithmetic could use it, were it not too much
    } cases[] = {
        {DosingRow::tablets, "abc", "\"abc\" in \"Wednesday tablets\" is not a number.", false},
        {DosingRow::tablets, "-1", "\"-1\" in \"Wednesday tablets\" is below zero.", false},
        {DosingRow::tablets, "51",
         "\"51\" in \"Wednesday tablets\" is more than 50 tablets a "
         "day.",
         true},
        {DosingRow::milligrams, "255",
         "\"255\" in \"Wednesday milligrams\" is more than 50 tablets a day of 5 mg.", true},
        {DosingRow::milligrams, "2,5", "\"2,5\" in \"Wednesday milligrams\" is not a number.",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto dosing = Dosing::Opened("5", "5|5|5|5|5|5|5");
        // A copy of the whole state, taken so that the other row and the totals can be shown to be
        // unchanged.
        const DailyDosing before = dosing->d;
        const auto problem = dosing->rules.editDay(c.row, 3, c.typed);
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->message.startsWith(c.says)) << problem->message.toStdString();
        EXPECT_EQ(problem->text, c.typed);
        EXPECT_EQ(problem->day, 3);
        // The problem is found again from the boxes themselves, so it does not depend on catching
        // the result of the edit.
        EXPECT_EQ(dosing->rules.firstDayProblem(), problem);
        EXPECT_EQ(dosing->d.row(c.row)[3], c.typed);
        const DosingRow other =
            c.row == DosingRow::tablets ? DosingRow::milligrams : DosingRow::tablets;
        EXPECT_EQ(Row(dosing->d, other), Row(before, other));
        EXPECT_EQ(dosing->d.tabletTotal, before.tabletTotal);
        EXPECT_EQ(dosing->d.milligramTotal, before.milligramTotal);
        if (c.number) {
            continue;
        }
        // Other days still follow; the box being corrected keeps its text, and its row has no
        // total until it is a number again.
        EXPECT_EQ(dosing->rules.editDay(other, 3, "1"), std::nullopt);
        // Typing a good value in the other row for the same day does not overwrite the text that
        // is still to be corrected.
        EXPECT_EQ(dosing->d.row(c.row)[3], c.typed);
        EXPECT_EQ(dosing->rules.editDay(c.row, 0, c.row == DosingRow::tablets ? "2" : "10"),
                  std::nullopt);
        // Sunday is settled as usual at 5 mg a tablet: 2 tablets give 10 mg, and 10 mg gives 2
        // tablets.
        EXPECT_EQ(dosing->d.row(other)[0], c.row == DosingRow::tablets ? "10" : "2");
        // The total of the row with the bad box reads as it did before the edits, 7 tablets or 35
        // mg, although Sunday has changed.
        EXPECT_EQ(dosing->d.total(c.row), before.total(c.row));
    }
}

TEST(DailyDosing, OutsideChangeModeAnEditRecomputesNothing) {
    const auto dosing = Dosing::Filed("5", "5|5|5|5|5|5|5");
    // The edit is accepted without a problem, yet Sunday's milligrams and the total of 7 tablets
    // stay as they were loaded.
    EXPECT_EQ(dosing->rules.editDay(DosingRow::tablets, 0, "2"), std::nullopt);
    EXPECT_EQ(dosing->d.milligrams[0], "5");
    EXPECT_EQ(dosing->d.tabletTotal, "7");
}

TEST(DailyDosing, CancelPutsBackTheLastFiledDosing) {
    const auto dosing = Dosing::Opened("5", "5|5|5|5|5|5|2.5");
    DosingRules& rules = dosing->rules;
    DailyDosing& d = dosing->d;
    // A change accepted with OK, another one opened, and a strength typed meanwhile.
    rules.editDay(DosingRow::tablets, 1, "2");
    ASSERT_EQ(rules.btnDDClick(), std::nullopt);
    ASSERT_EQ(rules.btnDDClick(), std::nullopt);
    rules.editDay(DosingRow::milligrams, 2, "x");
    // The strength is taken even while a day box holds "x"; cancel has to undo both.
    ASSERT_EQ(rules.leavePillStrength("2.5").outcome, PillStrengthExit::Outcome::taken);

    rules.btnCanDoseClick();
    // Monday's 2 tablets were already accepted with OK, and they go as well: cancel returns to the
    // filed week and not to the last accepted one. The strength goes back from 2.5 to 5 with it.
    EXPECT_EQ(Milligrams(d), (QStringList{"5", "5", "5", "5", "5", "5", "2.5"}));
    EXPECT_EQ(Tablets(d), (QStringList{"1", "1", "1", "1", "1", "1", "0.5"}));
    EXPECT_EQ(d.tabletTotal, "6.5");
    EXPECT_EQ(d.milligramTotal, "32.5");
    EXPECT_EQ(d.pillStrength, 5);
    EXPECT_EQ(d.pillStrengthText, "5");
    EXPECT_EQ(d.caption, DosingCaption::current);
    EXPECT_FALSE(d.dayBoxesEnabled);
    EXPECT_FALSE(d.cancelShown);
    EXPECT_FALSE(d.buttonOffersOk);
    // Change mode stays on; nothing shows it while the boxes are disabled.
    EXPECT_TRUE(d.changeMode);
}

TEST(DailyDosing, CancelForANewPatientOrWithoutFiledMilligramsIsTheSuggestion) {
    Dosing fresh;
    fresh.rules.startNewPatient(5);
    ASSERT_EQ(fresh.rules.btnDDClick(), std::nullopt);
    fresh.rules.editDay(DosingRow::tablets, 0, "3");
    ASSERT_EQ(fresh.rules.leavePillStrength("2.5").outcome, PillStrengthExit::Outcome::taken);
    fresh.rules.btnCanDoseClick();
    // For a new patient the starting point is the clinic default of 5 mg, so the 2.5 mg typed as
    // strength is dropped along with the 3 tablets.
    EXPECT_EQ(Tablets(fresh.d), Seven("1"));
    EXPECT_EQ(fresh.d.tabletTotal, "7");
    EXPECT_EQ(Milligrams(fresh.d), Seven("5"));
    EXPECT_EQ(fresh.d.pillStrength, 5);
    EXPECT_EQ(fresh.d.caption, DosingCaption::suggested);
    EXPECT_FALSE(fresh.d.buttonOffersOk);
    // The suggestion can still be typed over.
    EXPECT_TRUE(fresh.d.dayBoxesEnabled);
    EXPECT_TRUE(fresh.d.changeMode);
    // Change mode is still on, so the edit is carried over to the other row: 2 tablets of 5 mg are
    // 10 mg.
    EXPECT_EQ(fresh.rules.editDay(DosingRow::tablets, 0, "2"), std::nullopt);
    EXPECT_EQ(fresh.d.milligrams[0], "10");

    // Nothing filed to go back to: the suggestion, not a week of 0 mg.
    const auto unfiled = Dosing::Opened("2.5", "");
    unfiled->rules.editDay(DosingRow::tablets, 0, "3");
    unfiled->rules.btnCanDoseClick();
    EXPECT_EQ(Tablets(unfiled->d), Seven("1"));
    EXPECT_EQ(Milligrams(unfiled->d), Seven("2.5"));
    EXPECT_EQ(unfiled->d.caption, DosingCaption::suggested);
    EXPECT_FALSE(unfiled->d.dayBoxesEnabled);
}

TEST(DailyDosing, LeavingThePillStrengthBox) {
    using Outcome = PillStrengthExit::Outcome;
    // A strength is used from 1 mg up. A smaller or empty one is not taken but explained, text
    // that is no number or is negative is refused, and a blank for a new patient is reported as
    // required without a message. In all of these the old 5 mg stays in use. With 2.5 taken,
    // Sunday's 5 mg becomes 2 tablets.
    const struct {
        const char* name;
        bool newPatient;
        const char* typed;
        Outcome outcome;
        double strength; // used afterwards
        const char* sundayTablets;
        const char* says; // the message begins so
    } cases[] = {
        {"from 5 to 2.5 doubles the tablets", false, "2.5", Outcome::taken, 2.5, "2", ""},
        {"the same text changes nothing", false, "5", Outcome::unchanged, 5, "1", ""},
        {"0.5 is not taken", false, "0.5", Outcome::notTaken, 5, "1",
         "\"0.5\" in \"Pill Strength\" is below 1 mg, so the dosing still uses 5 mg tablets."},
        {"empty is not taken", false, "", Outcome::notTaken, 5, "1",
         "\"Pill Strength\" is empty, so the dosing still uses 5 mg tablets."},
        {"a new patient must give one", true, " ", Outcome::required, 5, "1", ""},
        {"no number", false, "five", Outcome::refused, 5, "1",
         "\"five\" in \"Pill Strength\" is not a number."},
        {"below zero", false, "-5", Outcome::refused, 5, "1",
         "\"-5\" in \"Pill Strength\" is below zero."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dosing = std::make_unique<Dosing>();
        if (c.newPatient) {
            dosing->rules.startNewPatient(5);
        } else {
            dosing->rules.startFromLastEntry("5", "5|5|5|5|5|5|5", 5);
        }
        const PillStrengthExit exit = dosing->rules.leavePillStrength(c.typed);
        EXPECT_EQ(exit.outcome, c.outcome);
        EXPECT_EQ(dosing->d.pillStrength, c.strength);
        EXPECT_EQ(dosing->d.tablets[0], c.sundayTablets);
        EXPECT_EQ(Milligrams(dosing->d), c.newPatient ? Seven("5") : Seven("5"));
        // An empty text in the table means that no problem may be returned at all.
        if (*c.says) {
            ASSERT_TRUE(exit.problem.has_value());
            EXPECT_TRUE(exit.problem->message.startsWith(c.says))
                << exit.problem->message.toStdString();
        } else {
            EXPECT_EQ(exit.problem, std::nullopt);
        }
        if (c.outcome == Outcome::refused) {
            // A refused strength must not be recorded as a change, so the previous strength stays
            // 0.
            EXPECT_EQ(dosing->d.previousPillStrength, 0);
        }
        // The box keeps what was typed even when it is not used, so its text can differ from the
        // strength in force.
        EXPECT_EQ(dosing->d.pillStrengthText,
                  c.outcome == Outcome::unchanged ? QString("5") : QString::fromLatin1(c.typed));
    }
}

TEST(DailyDosing, NumbersInTheUsersFormat) {
    const QLocale german(QLocale::German, QLocale::Germany);
    DailyDosing d;
    DosingRules rules(d, german);
    // The filed milligrams are written with a point whatever the user's locale; only the texts
    // shown and typed use the comma.
    rules.startFromLastEntry("5", "5|5|5|5|5|5|2.5", 5);
    EXPECT_EQ(d.milligrams[6], "2,5");
    EXPECT_EQ(d.tablets[6], "0,5");
    EXPECT_EQ(d.milligramTotal, "32,5");
    EXPECT_EQ(rules.leavePillStrength("2,5").outcome, PillStrengthExit::Outcome::taken);
    // The typed "2,5" is read as 2.5 and not as 25, so 5 mg a day becomes 2 tablets.
    EXPECT_EQ(d.tablets[0], "2");
    ASSERT_EQ(rules.btnDDClick(), std::nullopt);
    EXPECT_EQ(rules.editDay(DosingRow::tablets, 1, "1,5"), std::nullopt);
    // 1.5 tablets of 2.5 mg are 3.75 mg, shown with the comma again.
    EXPECT_EQ(d.milligrams[1], "3,75");
}
