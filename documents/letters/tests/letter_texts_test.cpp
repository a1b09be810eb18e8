/*
 * Pins the wording of the letters and the parameters handed to the reports, without rendering a
 * page. The small text functions are checked first, along with the two checks that can stop a
 * letter; the later tests compare complete parameter lists built from the MainClinicLetter()
 * inputs. Most expectations are exact, down to double blanks and line ends, so a change of wording
 * has to be made here as well. Today's date is passed in as a fixed value, which keeps the results
 * independent of the clock.
 */
#include "documents/letters/letter_texts.h"
#include "letter_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tolvane {
namespace {

using testing::MainClinicLetter;

// A Monday; kD below is the same day in the long form the letters print, so the two must change
// together.
const QDate kToday(2009, 1, 5);
const QString kD = QStringLiteral("Monday, January 5, 2009");
const QString kHold =
    QStringLiteral("Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on ");
// The blank before the line end belongs to the text, and the comparison is exact.
const QString kContact =
    QStringLiteral("Please contact us if you have any questions, concerns, signs of bleeding, or "
                   "if you need to reschedule this appointment. \r\n");
const QString kRemember = QString::fromUtf8(
    "Remember to let us know if you have missed Warfarin (Coumadin) doses, taken extra Warfarin "
    "(Coumadin) doses, or if you\u2019ve had changes in your other medications, your diet, or "
    "your health.\r\n");

TEST(LetterTextsTest, InstructionAndClosingTextsOfEachOption) {
    // The box holds days for a hold and tablets for a take. The weekly schedule accepts it empty,
    // because its text uses neither the box nor the date.
    struct Case {
        LetterOption option;
        QString box;
        QString instruction;
        QString closing;
    };
    // Hold days count today: 0 and 1 both name today alone, 2 adds the next day, and 4 gives 4 - 1
    // = 3 further days. That last form also puts the closing sentence in a paragraph of its own.
    const Case cases[] = {
        {LetterOption::hold, "1",
         kHold + kD + ".  Then continue with the schedule below.\r\n", kContact},
        {LetterOption::hold, "0",
         kHold + kD + ".  Then continue with the schedule below.\r\n", kContact},
        {LetterOption::hold, "2",
         kHold + kD + " and the next day.  Then continue with the schedule below.\r\n", kContact},
        {LetterOption::hold, "4",
         kHold + kD + " and for the next 3 days.  \r\n\r\nThen continue with the schedule below.\r\n",
         kContact},
        {LetterOption::take, "1.5",
         "Using a 2.5mg tablet please take 1.5 tablets on " + kD +
             ".  Then continue with the schedule below.\r\n",
         kRemember},
        {LetterOption::weeklySchedule, "",
         "There is a ***CHANGE*** to your weekly Warfarin (Coumadin) dosing, please see the "
         "weekly dosing schedule below.\r\n",
         kRemember},
    };
    for (const Case& c : cases) {
        const auto texts = OptionTexts(c.option, c.box, "2.5", kToday);
        // This must be an ASSERT_, since std::get below would throw on a warning.
        ASSERT_TRUE(std::holds_alternative<LetterTexts>(texts)) << c.box.toStdString();
        EXPECT_EQ(std::get<LetterTexts>(texts).instruction, c.instruction) << c.box.toStdString();
        EXPECT_EQ(std::get<LetterTexts>(texts).closing, c.closing) << c.box.toStdString();
    }
    // Unlike the instructions in the table, this one has no line end, so text added after it would
    // go on in the same line.
    EXPECT_EQ(NoMedChangeTexts().instruction,
              "Please do not make any changes in your weekly dosages.  Continue weekly schedule "
              "as below.");
    EXPECT_TRUE(NoMedChangeTexts().closing.startsWith(
        "Please contact us if you are taking a different dosage of warfarin or if"));
    EXPECT_TRUE(NoMedChangeTexts().closing.endsWith("reschedule this appointment. \r\n"));
}

// For a hold and a take an empty box gives a caption and a message in place of the texts, so a
// caller has to look at which of the two it got before reading the texts.
TEST(LetterTextsTest, AnEmptyBoxIsAWarning) {
    const auto hold = OptionTexts(LetterOption::hold, "", "5", kToday);
    ASSERT_TRUE(std::holds_alternative<LetterWarning>(hold));
    EXPECT_EQ(std::get<LetterWarning>(hold).caption, "Hold Interval Needed");
    EXPECT_EQ(std::get<LetterWarning>(hold).text,
              "Please indicate number of days to hold Warfarin (Coumadin).");
    const auto take = OptionTexts(LetterOption::take, "", "5", kToday);
    ASSERT_TRUE(std::holds_alternative<LetterWarning>(take));
    EXPECT_EQ(std::get<LetterWarning>(take).caption, "Number of Tablets Needed");
    EXPECT_EQ(std::get<LetterWarning>(take).text,
              "Please indicate number of tablets to take for adjustment dose.");
}

TEST(LetterTextsTest, TheInstructionReplacesTheFirstLine) {
    EXPECT_EQ(ReplaceFirstLine("", "new"), "new");
    EXPECT_EQ(ReplaceFirstLine("old", "new"), "new");
    // The line break after the first line is kept, as is the rest of the text.
    EXPECT_EQ(ReplaceFirstLine("old\r\nkept\r\n", "new"), "new\r\nkept\r\n");
    // The replacement's own line end comes on top of the one already there: "new\r\n" is put
    // before "\nkept", which leaves an empty line between them.
    EXPECT_EQ(ReplaceFirstLine("old\nkept", "new\r\n"), "new\r\n\nkept");
}

TEST(LetterTextsTest, TabletFractions) {
    // The ending is matched as text, not as a number: .25, .5 and .75 become a fraction sign,
    // while "1.50" stays as typed. A whole part of 0 or none is dropped, so "0.5" and ".5" both
    // print as ½, but the 10 in "10.5" stays. Text with a second point, a longer decimal or a
    // fraction sign already in it comes back unchanged.
    const std::pair<QString, QString> cases[] = {
        {"1.5", QString::fromUtf8("1\u00bd")}, {"0.5", QString::fromUtf8("\u00bd")},
        {"1", "1"},
        {"2.25", QString::fromUtf8("2\u00bc")}, {"0.75", QString::fromUtf8("\u00be")},
        {"0.25", QString::fromUtf8("\u00bc")}, {"2.75", QString::fromUtf8("2\u00be")},
        {"1.50", "1.50"}, {"3", "3"}, {"", ""},
        {QString::fromUtf8("1\u00bd"), QString::fromUtf8("1\u00bd")},
        {"1.66666666666667", "1.66666666666667"}, {"10.5", QString::fromUtf8("10\u00bd")},
        {".5", QString::fromUtf8("\u00bd")}, {"1.5.5", "1.5.5"},
    };
    for (const auto& [tablets, printed] : cases) {
        EXPECT_EQ(TabletFractionText(tablets), printed) << tablets.toStdString();
    }
}

TEST(LetterTextsTest, AppointmentPhraseByAppointmentTimeMode) {
    const QDate date(2009, 1, 19);
    const QString d = QStringLiteral("Monday, January 19, 2009");
    struct Case {
        std::optional<QTime> time;
        QString mode;
        QString phrase;
    };
    // The mode picks the ending of the phrase, and a time is put in twelve-hour form, so 13:05
    // becomes 01:05 PM. Mode 2 without a time gives just the part of the day; mode 3 with one
    // gives both. An unknown mode leaves the bare date, without the period that mode 0 adds.
    const Case cases[] = {
        {std::nullopt, "0", d + "."},
        {QTime(8, 30), "1", d + " at 08:30 AM."},
        {QTime(13, 5), "1", d + " at 01:05 PM."},
        {std::nullopt, "2", d + " in the morning."},
        {QTime(14, 30), "3", d + " at 02:30 PM in the afternoon."},
        {std::nullopt, "4", d + " per Lab procedures as directed."},
        {std::nullopt, "5", d},
        {std::nullopt, "x", d},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppointmentPhrase(date, c.time, c.mode), c.phrase) << c.mode.toStdString();
    }
}

TEST(LetterTextsTest, SentencesAndTheReturnDate) {
    // The sentence comes without a period, though the printed letter shows one after the date.
    EXPECT_EQ(InrSentence("2.4", "01/02/2009", kToday),
              "Your last INR was 2.4 taken on Friday, January 2, 2009");
    // A two-digit year is read in the century of today's date here: 09 becomes 2009.
    EXPECT_EQ(InrSentence("2.4", "01/02/09", kToday),
              "Your last INR was 2.4 taken on Friday, January 2, 2009");
    // Without a result and a date there is no sentence at all, rather than one with gaps.
    EXPECT_EQ(InrSentence("", "", kToday), "");
    EXPECT_EQ(DoseSentence("2.5"),
              "Your weekly Warfarin (Coumadin) dose is (using a 2.5 mg tablet):");

    // Tomorrow is the first date accepted. Today, yesterday and a null date, as when none has been
    // chosen, get the same warning.
    EXPECT_FALSE(ReturnDateProblem(kToday.addDays(1), kToday));
    for (const QDate date : {kToday, kToday.addDays(-1), QDate()}) {
        const auto problem = ReturnDateProblem(date, kToday);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->caption, "Invalid Return Date for Letter");
        EXPECT_EQ(problem->text, "You must select a future Return Date to send a Letter.");
    }
}

TEST(LetterTextsTest, AScheduleWithABlankDayCannotPrint) {
    EXPECT_FALSE(ScheduleProblem(MainClinicLetter()));
    struct Case {
        // Days count from 0 for Sunday to 6 for Saturday, and -1 leaves that row of the fixture as
        // it is.
        int tabletDay; // -1: none blank
        int milligramDay;
        QString pillStrength;
        QString says;
    };
    const Case cases[] = {
        {0, -1, "5", "has no tablets or milligrams for Sunday"},
        {-1, 3, "5", "has no tablets or milligrams for Wednesday"},
        {6, 6, "5", "for Saturday"},
        {-1, -1, " ", "has no pill strength"},
    };
    for (const Case& c : cases) {
        LetterInputs in = MainClinicLetter();
        // One row is blanked with a space and the other with an empty string, because both must
        // count as blank. The pill strength of " " in the table tests the same rule.
        if (c.tabletDay >= 0) {
            in.tablets[static_cast<size_t>(c.tabletDay)] = " ";
        }
        if (c.milligramDay >= 0) {
            in.milligrams[static_cast<size_t>(c.milligramDay)].clear();
        }
        in.pillStrength = c.pillStrength;
        const auto problem = ScheduleProblem(in);
        ASSERT_TRUE(problem) << c.says.toStdString();
        EXPECT_EQ(problem->caption, "Weekly Dosing Incomplete");
        EXPECT_TRUE(problem->text.contains(c.says)) << problem->text.toStdString();
    }
    // A day without warfarin is a day of the schedule.
    LetterInputs in = MainClinicLetter();
    in.tablets[0] = "0";
    in.milligrams[0] = "0";
    EXPECT_FALSE(ScheduleProblem(in));
}

TEST(LetterTextsTest, TheProjectFileInTheReportFolder) {
    // The folder has to exist on disk, since a separator is added just for a real folder that
    // lacks one. With "east_" at the end the path names no folder, and the file name is joined
    // straight on.
    QTemporaryDir dir;
    const QString folder = dir.path();
    EXPECT_EQ(ReportProjectPath(folder + "/", "CVisit.rav"), folder + "/CVisit.rav");
    EXPECT_EQ(ReportProjectPath(folder, "CVisit.rav"), folder + "/CVisit.rav");
    // A prefix that is no folder is used as it is.
    EXPECT_EQ(ReportProjectPath(folder + "/east_", "CVisit.rav"), folder + "/east_CVisit.rav");
    EXPECT_EQ(ReportProjectPath("\\\\files\\letters\\", "MAppt.rav"),
              "\\\\files\\letters\\MAppt.rav");
    // An empty setting gives the bare file name, which is a relative path.
    EXPECT_EQ(ReportProjectPath("", "MAppt.rav"), "MAppt.rav");
}

// This and the next two helpers hold the values both letters share. They are written out rather
// than taken from the fixture, so a change to MainClinicLetter() has to be repeated here.
ReportParameters LetterheadAndPatient() {
    return {{"Heading1", "NERITH MEDICAL CENTER"},
            {"siteadr1", "1200 Harbor Road"},
            {"siteadr2", "Building 4, Room 210"},
            {"siteadr3", "Nerith, OR 97301"},
            {"FAX", "FAX:      (503) 555-0191"},
            {"X", QString::fromUtf8("Ms. Ren\u00e9e O\u2019Hara")}};
}

ReportParameters ClinicContact() {
    return {{"clinic", "Nerith Anticoagulation Clinic"},
            {"phone", "(503) 555-0190"},
            {"TollFreeTag", "or call Toll-free:"},
            {"TollFree", "1-800-555-0199"},
            {"sig", "Alice Novak, PharmD"},
            {"title", "Anticoagulation Clinic Coordinator"}};
}

// The lines carry the trailing and double blanks of the real values. An empty adr3 is still sent,
// unlike siteadr3, which is left out when there is nothing for it.
ReportParameters Address() {
    return {{"adr1", "42 Alder Lane "},
            {"adr2", "Apt 3 "},
            {"adr3", ""},
            {"adr4", "Nerith,  OR  97301 "}};
}

TEST(LetterTextsTest, CompletedVisitParameters) {
    // The added text and the closing must come through unchanged, line breaks included.
    const QString addText = "There is a ***CHANGE*** to your weekly dosing.\r\nEat greens.";
    const QString closing = "Closing.\r\n";
    ReportParameters expected = LetterheadAndPatient();
    // The date of the INR goes out twice, in words within the sentence and in its short form as
    // Date.
    expected += {{"INR", "Your last INR was 2.4 taken on Friday, January 2, 2009"},
                 {"Date", "01/02/2009"}};
    expected += Address();
    // The tablets pass through the fraction text, so 1.5 is expected as 1½, unlike the milligrams
    // below.
    expected += {{"SUNT", "1"},
                 {"MONT", QString::fromUtf8("1\u00bd")},
                 {"TUET", "1"},
                 {"WEDT", QString::fromUtf8("1\u00bd")},
                 {"THUT", "1"},
                 {"FRIT", QString::fromUtf8("1\u00bd")},
                 {"SATT", QString::fromUtf8("\u00bd")},
                 // The milligrams exactly as the boxes hold them: the dose that is filed.
                 {"SUNM", "5"},
                 {"MONM", "7.5"},
                 {"TUEM", "5"},
                 {"WEDM", "7.5"},
                 {"THUM", "5"},
                 {"FRIM", "7.5"},
                 {"SATM", "2.5"},
                 {"addtext", addText},
                 {"ProvN", "Alice Novak"},
                 {"TDate", "January 05, 2009"},
                 {"NextAppt", "Monday, January 19, 2009."},
                 {"MNote", closing},
                 {"Dose", "Your weekly Warfarin (Coumadin) dose is (using a 5 mg tablet):"}};
    expected += ClinicContact();
    EXPECT_EQ(CompletedVisitParameters(MainClinicLetter(), addText, closing), expected);
}

TEST(LetterTextsTest, MissedAppointmentParameters) {
    // This letter has no INR sentence, schedule or closing. The missed date is passed in beside
    // the inputs, and NextAppt still comes from the inputs.
    ReportParameters expected = LetterheadAndPatient();
    expected += {{"Date", "01/02/2009"}};
    expected += Address();
    expected += {{"MAppt", "Friday, January 2, 2009"},
                 {"TDate", "January 05, 2009"},
                 {"NextAppt", "Monday, January 19, 2009."},
                 {"addinfo", "Call us.\r\nBring your pills."}};
    expected += ClinicContact();
    EXPECT_EQ(MissedAppointmentParameters(MainClinicLetter(), QDate(2009, 1, 2),
                                          "Call us.\r\nBring your pills."),
              expected);
}

TEST(LetterTextsTest, NoSecondAddressLineOrTollFreeNumberOrInrDate) {
    LetterInputs in = MainClinicLetter();
    in.siteAddress = {"80 Orchard Street", "", "East Nerith, OR 97306"};
    in.tollFree.clear();
    in.lastInr.clear();
    in.lastInrDate.clear();
    in.appointmentTimeMode = "1";
    in.appointmentTime = QTime(9, 15);
    for (const ReportParameters& p :
         {CompletedVisitParameters(in, "", ""), MissedAppointmentParameters(in, kToday, "")}) {
        // Returning an optional keeps a parameter that isn't set apart from one set to an empty
        // text; the checks below rely on the difference.
        auto value = [&](const QString& name) -> std::optional<QString> {
            for (const ReportParameter& each : p) {
                if (each.name == name) {
                    return each.value;
                }
            }
            return std::nullopt;
        };
        // The third address line has moved up to siteadr2, and siteadr3 isn't sent.
        EXPECT_EQ(value("siteadr2"), "East Nerith, OR 97306");
        EXPECT_FALSE(value("siteadr3").has_value());
        // The label is emptied together with the number, so that it can't print alone.
        EXPECT_EQ(value("TollFreeTag"), "");
        EXPECT_EQ(value("TollFree"), "");
        EXPECT_EQ(value("Date"), "");
        EXPECT_EQ(value("NextAppt"), "Monday, January 19, 2009 at 09:15 AM.");
        // The missed appointment letter doesn't send INR, so the check applies where the parameter
        // exists.
        if (value("INR")) {
            EXPECT_EQ(value("INR"), "");
        }
    }
}

} // namespace
} // namespace tolvane
