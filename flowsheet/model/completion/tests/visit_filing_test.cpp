/*
 * Pins down the exact text of the two payloads and of the values that go into them. StandardRecord
 * and StandardVisit each give a complete filing, and the tests change a few fields of it and
 * compare single pieces, whole lines or whole lists. The expected strings are written out by hand
 * where the layout itself is tested, while the list tests call RecordLine and VisitLine for those
 * items, whose content has its own tests. A change to a piece's position therefore shows up in the
 * line tests first.
 */
#include "flowsheet/model/completion/visit_filing.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Patient 101 back for a visit: complex, in the file, a reminder set, time not given.
RecordFiling StandardRecord() {
    // The values differ from the defaults where a case depends on it: complexity 1 turns into 2 on
    // discharge, and the draw time is set although the plain line must not show it.
    RecordFiling f;
    f.patientNumber = "101";
    f.goal = "2.0-3.0";
    f.indication = "Atrial fibrillation";
    f.primaryIcd9 = "427.31";
    f.nextDraw.date = QDate(2026, 3, 24);
    f.nextDraw.time = QTime(8, 30);
    f.startDate = "01/05/2025";
    f.stopDate = "";
    f.duration = "Indefinite";
    f.signedAgreement = true;
    f.orientationDate = "01/04/2025";
    f.complexity = 1;
    f.messagePermission = "2";
    f.morningMeds = "1";
    f.recordStatus = "TEMPSAVE";
    f.feeBasis = 2;
    f.userNumber = "1";
    f.reminderSet = true;
    f.reminderDate = QDate(2026, 4, 1);
    f.reminderLines = {"Call the dentist", "Check bridging"};
    return f;
}

// Keeps empty parts, so a piece's index stays the same whether or not the pieces before it are
// filled.
QStringList Pieces(const QString& line) {
    return line.split(u'^');
}

} // namespace

TEST(RecordLine, TwentyPiecesAsThePartLaysThemOut) {
    // With times not shown, piece 4 is the date alone although the record holds 8:30. Pieces 6, 15
    // and 17 are empty: the first because the stop date is empty, the other two because RecordLine
    // leaves them blank.
    const QString line = RecordLine(StandardRecord(), false);
    EXPECT_EQ(line, "101^2.0-3.0^Atrial fibrillation=427.31^03/24/2026^01/05/2025^^Indefinite^Y^"
                    "01/04/2025^1^2^1^TEMPSAVE^2^^1^^04/01/2026^0^0");
    EXPECT_EQ(Pieces(line).size(), 20);

    // Each case makes one change to the standard record and names the one piece to look at. The
    // lambdas capture nothing, which is what lets them convert to plain function pointers.
    const struct {
        const char* what;
        void (*change)(RecordFiling&);
        bool timesShown;
        int piece; // from 1
        QString value;
    } cases[] = {
        {"a draw time while times are given", [](RecordFiling&) {}, true, 4, "03/24/2026@8:30 AM"},
        {"discharged: no next draw", [](RecordFiling& f) { f.discharged = true; }, true, 4, ""},
        {"discharged: complexity 2", [](RecordFiling& f) { f.discharged = true; }, false, 10, "2"},
        {"no signed agreement", [](RecordFiling& f) { f.signedAgreement = false; }, false, 8, "N"},
        {"a reminder without text", [](RecordFiling& f) { f.reminderLines.clear(); }, false, 18,
         ""},
        {"no reminder set", [](RecordFiling& f) { f.reminderSet = false; }, false, 18, ""},
        {"next day callback", [](RecordFiling& f) { f.nextDraw.nextDayCallback = true; }, false, 20,
         "1"},
        {"an indication without ICD-9", [](RecordFiling& f) { f.primaryIcd9.clear(); }, false, 3,
         "Atrial fibrillation="},
    };
    // Every case starts from a fresh record, so changes do not add up. The size is asserted before
    // at() is used, because a line with too few pieces would put the index out of range.
    for (const auto& c : cases) {
        RecordFiling f = StandardRecord();
        c.change(f);
        const QStringList pieces = Pieces(RecordLine(f, c.timesShown));
        ASSERT_EQ(pieces.size(), 20) << c.what;
        EXPECT_EQ(pieces.at(c.piece - 1), c.value) << c.what;
    }
}

TEST(RecordList, MemosTravelOnlyWhenEditedAndAnEmptiedOneAsABlank) {
    // The three memos cover the three outcomes: edited with text, text without the mark, and the
    // mark without text. Only the second must leave its item empty.
    RecordFiling f = StandardRecord();
    f.specialInstructions = {{"Take with supper", "Pill box"}, true};
    f.risks = {{"Falls"}, false};
    f.persons = {{}, true};
    f.bridgingEligible = true;
    f.bridgingComments = {"Enoxaparin 80 mg", "Hold 24 h before"};
    const ListEntries list = RecordList(f, false);
    ASSERT_EQ(list.size(), 8);
    const QStringList subscripts = {"0", "1", "2", "3", "4", "5", "6", "7"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(list.at(i).first, subscripts.at(i));
    }
    EXPECT_EQ(list.at(0).second, "101");
    EXPECT_EQ(list.at(1).second, RecordLine(f, false));
    EXPECT_EQ(list.at(2).second, "Take with supper^Pill box");
    EXPECT_EQ(list.at(3).second, "");  // not edited: the server keeps its risks
    EXPECT_EQ(list.at(4).second, " "); // emptied by the user
    EXPECT_EQ(list.at(5).second, "Call the dentist^Check bridging");
    EXPECT_EQ(list.at(6).second, "1");
    EXPECT_EQ(list.at(7).second, "Enoxaparin 80 mg^Hold 24 h before");

    // Bridging unchecked (its dialog emptied), no reminder.
    f.bridgingEligible = false;
    // The edited marks stay as they were; only items 5 to 7 are looked at again. Item 6 must be
    // "0" and not empty, unlike its neighbours.
    f.bridgingComments.clear();
    f.reminderSet = false;
    const ListEntries unchecked = RecordList(f, false);
    EXPECT_EQ(unchecked.at(5).second, "");
    EXPECT_EQ(unchecked.at(6).second, "0");
    EXPECT_EQ(unchecked.at(7).second, "");
}

TEST(VisitCode, WholeDaysBetweenTheLoadedAppointmentAndTheInrDate) {
    // The INR date counts from midnight, so the appointment's time of day shifts the result: from
    // 10:00 to the next midnight is 14 hours, no whole day, hence 0. The sign does not matter, so
    // a day early gives 1 just as a day late does.
    const QDate day(2026, 3, 10);
    const struct {
        const char* what;
        std::optional<QDateTime> appointment;
        QDate inr;
        int code;
    } cases[] = {
        {"same day, no time", QDateTime(day, QTime(0, 0)), day, 0},
        {"next day, no time", QDateTime(day, QTime(0, 0)), day.addDays(1), 1},
        {"three days later", QDateTime(day, QTime(0, 0)), day.addDays(3), 2},
        {"next day after a 10:00 appointment: 14 hours", QDateTime(day, QTime(10, 0)),
         day.addDays(1), 0},
        {"the day before the appointment", QDateTime(day, QTime(0, 0)), day.addDays(-1), 1},
        {"a week early", QDateTime(day, QTime(9, 0)), day.addDays(-7), 2},
        {"no appointment loaded", std::nullopt, day, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisitCodeFromInrDate(c.appointment, c.inr), c.code) << c.what;
    }
}

TEST(VisitInr, HeaderOrOutsideLabOrHistoricalEntry) {
    // The three dates all differ, so the visit date in each result shows which source it came
    // from: the header, the date held, or the outside lab's.
    VisitInrFacts facts;
    facts.header = {"2.4", "03/09/2026"};
    facts.visitDate = "03/10/26";
    facts.outsideInr = "1.8";
    facts.outsideDate = QDate(2026, 2, 20);
    facts.outsideLab = {"Valley Lab", "555-7", "555-8"};

    VisitInr own = VisitInrOf(facts);
    EXPECT_EQ(own.visitDate, "03/09/2026");
    EXPECT_EQ(own.inr, "2.4");
    EXPECT_EQ(own.lab.piece(), "NerithMC");
    EXPECT_FALSE(own.headerDateTakesVisitDate);

    facts.outsideLabAccepted = true;
    EXPECT_EQ(VisitInrOf(facts).lab.piece(), "Valley Lab|555-7|555-8");

    // No INR shown (cleared, or a missed appointment): the visit date stays and the header
    // date label takes it.
    facts.header = {};
    // The outside lab is still accepted at this point; only the header's value decides whether the
    // visit date is replaced.
    const VisitInr none = VisitInrOf(facts);
    EXPECT_EQ(none.visitDate, "03/10/26");
    EXPECT_EQ(none.inr, "");
    EXPECT_TRUE(none.headerDateTakesVisitDate);

    // The header is filled again on purpose: a historical entry must take the outside values even
    // when the header shows an INR.
    facts.historical = true;
    facts.header = {"2.4", "03/09/2026"};
    const VisitInr past = VisitInrOf(facts);
    EXPECT_EQ(past.visitDate, "02/20/2026");
    EXPECT_EQ(past.inr, "1.8");
    EXPECT_EQ(past.lab.piece(), "Valley Lab|555-7|555-8");
}

namespace {

VisitFiling StandardVisit() {
    // The amounts agree with each other: six days of 5 and one of 2.5 make the total of 32.5. The
    // next draw is held twice, as text for the trailer and as a date from which the callback day
    // is worked out.
    VisitFiling f;
    f.patientNumber = "101";
    f.inr = {"03/10/2026", "2.4", {kOwnLab, {}, {}}, false};
    f.dosing.pillStrength = 5;
    f.dosing.milligrams = {"5", "5", "5", "5", "5", "5", "2.5"};
    f.dosing.milligramTotal = "32.5";
    f.notice = "In clinic";
    f.userNumber = "1";
    f.userName = "NOVAK,ALICE";
    f.indication = "Atrial fibrillation";
    f.goal = "2.0-3.0";
    f.visitCode = 0;
    f.nextDraw = "03/24/2026";
    f.nextDrawDate = QDate(2026, 3, 24);
    f.comments = {"Dose lowered on Saturday"};
    f.noDrawDays = "24";
    f.clinicNumber = "1";
    return f;
}

} // namespace

TEST(VisitLine, ThirteenPiecesInTheLayoutOfTheHistory) {
    VisitFiling f = StandardVisit();
    EXPECT_EQ(VisitLine(f), "03/10/2026^^2.4^NerithMC^5^32.5^5|5|5|5|5|5|2.5^In clinic^^1^"
                            "Atrial fibrillation^2.0-3.0^0");
    // The total is still 32.5 in the dosing, so "---" can only come from the flag. The empty fax
    // leaves its "|" behind, which keeps the lab at three parts.
    f.recordTotalWeeklyDose = false;
    f.dosing.pillStrength = 2.5;
    f.inr.lab = {"Valley Lab", "555-7", ""};
    f.visitCode = 3;
    const QStringList pieces = Pieces(VisitLine(f));
    ASSERT_EQ(pieces.size(), 13);
    EXPECT_EQ(pieces.at(3), "Valley Lab|555-7|");
    EXPECT_EQ(pieces.at(4), "2.5");
    EXPECT_EQ(pieces.at(5), "---");
    EXPECT_EQ(pieces.at(12), "3");
}

TEST(FiledComments, TheMemoThenTheTrailerOfTheVisit) {
    // The memo has one line in the standard visit, so everything after the first expected line is
    // the trailer. A trailer of several lines must arrive as separate entries, as the complex
    // patient's three do.
    const struct {
        const char* what;
        void (*change)(VisitFiling&);
        QStringList comments;
    } cases[] = {
        {"next draw",
         [](VisitFiling&) {},
         {"Dose lowered on Saturday", "Next draw: 03/24/2026 -NOVAK,ALICE"}},
        {"complex patient with next day callback",
         [](VisitFiling& f) {
             f.complex = true;
             f.nextDayCallback = true;
         },
         {"Dose lowered on Saturday", "COMPLEX PATIENT", "Next draw: 03/24/2026",
          "Callback: 03/25/2026 -NOVAK,ALICE"}},
        {"missed appointment",
         [](VisitFiling& f) { f.visitCode = 3; },
         {"Dose lowered on Saturday", "Missed Appt; return: 03/24/2026 -NOVAK,ALICE"}},
        {"temporary save",
         [](VisitFiling& f) { f.mode = kModeTempSave; },
         {"Dose lowered on Saturday", "ENTRY IN PROGRESS - novak,alice"}},
        {"discharged, whatever else",
         [](VisitFiling& f) {
             // The temporary save is set as well, to show that a discharge takes precedence over
             // it in the trailer.
             f.discharged = true;
             f.mode = kModeTempSave;
             f.nextDraw.clear();
         },
         {"Dose lowered on Saturday", "Patient d/c'd from clinic - NOVAK,ALICE"}},
        {"an empty memo: an empty first line",
         [](VisitFiling& f) { f.comments.clear(); },
         {"", "Next draw: 03/24/2026 -NOVAK,ALICE"}},
        {"a resumed memo whose trailer line was emptied",
         [](VisitFiling& f) {
             // The shape ResumeTempSave hands back: the emptied line is filed as it is, and the
             // new trailer goes below it.
             f.comments = {"Outside INR pending", ""};
         },
         {"Outside INR pending", "", "Next draw: 03/24/2026 -NOVAK,ALICE"}},
    };
    for (const auto& c : cases) {
        VisitFiling f = StandardVisit();
        c.change(f);
        EXPECT_EQ(FiledComments(f), c.comments) << c.what;
    }
}

TEST(LabLine, NoDrawDaysClinicAndOutsideHct) {
    VisitFiling f = StandardVisit();
    EXPECT_EQ(LabLine(f), "24^1^^");
    // All three sort before "1" as text: the empty string before anything, and "-" and "0" as
    // lower characters.
    for (const char* none : {"", "0", "-1"}) {
        f.noDrawDays = none;
        EXPECT_EQ(LabLine(f), "^1^^") << none;
    }
    // The no-draw days are still "-1" from the loop, so the first piece stays empty here too.
    f.outsideHct = "38";
    f.outsideLabDate = QDate(2026, 3, 9);
    f.outsideLabLocation = "Valley Lab";
    EXPECT_EQ(LabLine(f), "^1^^38|03/09/2026|Valley Lab");
}

TEST(VisitList, SubscriptsInOrderEndingWithTheLetter) {
    // Two comment lines are filed, so item 5 is "2", the lines take 6 and 7, and the letter count
    // comes at 8. One more comment would move the count to 9.
    VisitFiling f = StandardVisit();
    f.complicationLine = "10|03/08/2026^Minor Bleed^";
    ListEntries list = VisitList(f);
    const ListEntries expected{{"0", "101"},
                               {"1", VisitLine(f)},
                               {"2", "SAVE"},
                               {"3", "24^1^^"},
                               {"4", "10|03/08/2026^Minor Bleed^"},
                               {"5", "2"},
                               {"6", "Dose lowered on Saturday"},
                               {"7", "Next draw: 03/24/2026 -NOVAK,ALICE"},
                               {"8", "0"}};
    EXPECT_EQ(list, expected);

    // The letter keeps its line break and travels as a single item, unlike the trailer, which is
    // split at its breaks.
    f.letterText = "Please HOLD tonight.\r\nThen continue.";
    list = VisitList(f);
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.at(8), (std::pair<QString, QString>{"8", "1"}));
    EXPECT_EQ(list.at(9), (std::pair<QString, QString>{"9", *f.letterText}));
}

TEST(VisitLine, NumbersAreFiledWithAPointWhateverTheUsersSeparator) {
    // The default locale is shared by the whole test process, so it is put back at the end. The
    // checks are EXPECT and not ASSERT, so a failing one does not skip that step.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FiledNumber("2,5"), "2.5");
    EXPECT_EQ(FiledNumber("37,5"), "37.5");
    EXPECT_EQ(FiledNumber("7"), "7");
    EXPECT_EQ(FiledNumber("---"), "---"); // no number: as it stands
    QLocale::setDefault(before);
}
