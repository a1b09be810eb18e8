/*
 * Checks how the caret-separated lines of a stored record become an AcRecord, and how single
 * header pieces turn into reminders, no-draw days and names to show. ReadAcRecord takes the six
 * lines in a fixed order and accepts fewer; ReadRecordHeader reads the header line on top of a
 * held header, whose numbers survive unreadable pieces. Functions that depend on the current day
 * get it as an argument, so these tests pass a fixed one.
 */
#include "flowsheet/model/record.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {
// Rows on both sides of this day decide between a reminder that is set and one that is due, so
// changing it means changing their dates too.
const QDate kToday(2025, 3, 4);

// A header line with the given pieces (from 2) and everything else empty.
QString HeaderLine(std::initializer_list<std::pair<int, const char*>> pieces) {
    // Pieces are numbered from 1 and the highest one used is 21, so piece n sits at index n - 1. A
    // larger number would run past the end of the list.
    QStringList parts(21);
    for (const auto& [n, text] : pieces) {
        parts[n - 1] = QString::fromUtf8(text);
    }
    return parts.join('^');
}
} // namespace

TEST(AcRecord, SixLines) {
    // The order is special instructions, risks, people, header, reminder, bridging. In the text
    // lines the first piece is not part of the text, hence the "x"; in the bridging line it is the
    // eligibility flag.
    const AcRecord r = ReadAcRecord(
        {
            "x^Take with food^Call before 3 pm^^ignored",
            "x^Prior stroke",
            "x^wife Mary^son Bob",
            HeaderLine({{2, "2.0-3.0"},
                        {3, "Atrial fibrillation=427.31"},
                        {5, "01/02/2020"},
                        {6, "Indefinite"},
                        {7, "365"},
                        {8, "Y"},
                        {9, "01/09/2020"},
                        {10, "1"},
                        {11, "2"},
                        {12, "1"},
                        {13, "TEMPSAVE"},
                        {14, "2"},
                        {15, "12/31/2025"},
                        {17, "06/30/2025"},
                        {18, "03/10/2025"},
                        {19, "0"},
                        {21, "24"}}),
            "x^Check the spleen^",
            "1^Bridge with enoxaparin^^Hold 24h before",
        },
        kToday);
    // Reading stops at the first empty piece, so "ignored" behind the double caret is dropped.
    EXPECT_EQ(r.specialInstructions, QStringList({"Take with food", "Call before 3 pm"}));
    EXPECT_EQ(r.risks, QStringList({"Prior stroke"}));
    EXPECT_EQ(r.people, QStringList({"wife Mary", "son Bob"}));
    // The caret at the end makes an empty last piece, which must not become a blank line.
    EXPECT_EQ(r.reminderLines, QStringList({"Check the spleen"}));
    EXPECT_TRUE(r.bridgingEligible);
    // Bridging comments keep their blank lines; nothing is lost after one.
    EXPECT_EQ(r.bridgingComments, QStringList({"Bridge with enoxaparin", "", "Hold 24h before"}));

    const RecordHeader& h = r.header;
    EXPECT_EQ(h.goal, "2.0-3.0");
    // One piece, "Atrial fibrillation=427.31", fills both fields.
    EXPECT_EQ(h.indicationText, "Atrial fibrillation");
    EXPECT_EQ(h.indicationCode, "427.31");
    // Piece 4 was left out of the header line, so there is no appointment.
    EXPECT_FALSE(h.nextAppointment);
    EXPECT_EQ(h.startDate, "01/02/2020");
    EXPECT_TRUE(h.stopIndefinite());
    EXPECT_EQ(h.duration, "365");
    EXPECT_EQ(h.signedAgreement, "Y");
    EXPECT_EQ(h.orientationDate, "01/09/2020");
    EXPECT_EQ(h.complexity, 1);
    EXPECT_EQ(h.messagePermission, 2);
    EXPECT_EQ(h.morningMeds, 1);
    EXPECT_TRUE(h.resumesTempSave());
    EXPECT_EQ(h.feeBasis, 2);
    EXPECT_EQ(h.feeBasisExpiration, "12/31/2025");
    EXPECT_EQ(h.standingOrderExpiration, "06/30/2025");
    EXPECT_EQ(h.reminderDate, "03/10/2025");
    EXPECT_EQ(h.lock, "0");
    EXPECT_EQ(h.noDrawDays, "24");
}

// Lines that are absent read as empty ones, so a short answer gives empty lists and zeros.
TEST(AcRecord, FewerLinesCountAsEmpty) {
    const AcRecord none = ReadAcRecord({}, kToday);
    EXPECT_TRUE(none.specialInstructions.isEmpty());
    EXPECT_TRUE(none.reminderLines.isEmpty());
    EXPECT_FALSE(none.bridgingEligible);
    EXPECT_TRUE(none.bridgingComments.isEmpty());
    EXPECT_EQ(none.header.goal, "");
    EXPECT_EQ(none.header.complexity, 0);

    const AcRecord two = ReadAcRecord({"x^Note", "x^Risk"}, kToday);
    EXPECT_EQ(two.risks, QStringList({"Risk"}));
    EXPECT_TRUE(two.people.isEmpty());
    // The flag "0" followed by one empty piece must not yield a single blank comment, although
    // blank lines between comments are kept.
    EXPECT_TRUE(ReadAcRecord({"", "", "", "", "", "0^"}, kToday).bridgingComments.isEmpty());
}

// The second argument is the header held so far. A piece that is not a whole number leaves the
// held value alone, whereas "0" is a real value and replaces it. With 2 held, "1.5" leaves 2 and "
// 1 " gives 1.
TEST(RecordHeader, WholeNumberPiecesKeepTheHeldValue) {
    RecordHeader held;
    held.complexity = 2;
    held.messagePermission = 1;
    held.morningMeds = 1;
    held.feeBasis = 1;
    struct Case {
        const char* piece;
        // When this is true the value beside it is not used; the check expects the held number
        // instead.
        bool keeps;
        int value;
    } cases[] = {{"", true, 0},   {"abc", true, 0}, {"1.5", true, 0},
                 {"0", false, 0}, {"2", false, 2},  {" 1 ", false, 1}};
    for (const auto& c : cases) {
        // The same text goes into all four number pieces at once, so each row tests them under one
        // rule.
        const RecordHeader h = ReadRecordHeader(
            HeaderLine({{10, c.piece}, {11, c.piece}, {12, c.piece}, {14, c.piece}}), held, kToday);
        EXPECT_EQ(h.complexity, c.keeps ? 2 : c.value) << c.piece;
        EXPECT_EQ(h.messagePermission, c.keeps ? 1 : c.value) << c.piece;
        EXPECT_EQ(h.morningMeds, c.keeps ? 1 : c.value) << c.piece;
        EXPECT_EQ(h.feeBasis, c.keeps ? 1 : c.value) << c.piece;
    }
}

// The split is at the first equals sign only: "A=B=C" gives the text "A" and the code "B=C".
// Without a sign the whole piece is text and the code stays empty.
TEST(RecordHeader, IndicationAndStop) {
    const auto h = [](const char* indication, const char* stop) {
        return ReadRecordHeader(HeaderLine({{3, indication}, {6, stop}}), {}, kToday);
    };
    EXPECT_EQ(h("DVT", "").indicationText, "DVT");
    EXPECT_EQ(h("DVT", "").indicationCode, "");
    EXPECT_EQ(h("A=B=C", "").indicationText, "A");
    EXPECT_EQ(h("A=B=C", "").indicationCode, "B=C");
    EXPECT_TRUE(h("", "Inactive").stopInactive());
    EXPECT_FALSE(h("", "Inactive").stopIndefinite());
    EXPECT_FALSE(h("", "03/01/2025").stopInactive());
}

// The piece is a date, optionally followed by "@" and a time. Midnight counts as no time given, so
// "03/10/2025@12:00 AM" keeps its date but shows no time.
TEST(RecordHeader, NextAppointment) {
    struct Case {
        const char* piece;
        QDate date;                 // invalid: no appointment
        std::optional<QTime> shown; // what the time picker shows in mode "1"
    } cases[] = {
        {"", {}, std::nullopt},
        {"03/10/2025", {2025, 3, 10}, std::nullopt},
        {"03/10/2025@10:30 AM", {2025, 3, 10}, QTime(10, 30)},
        {"03/10/2025@2:15 PM", {2025, 3, 10}, QTime(14, 15)},
        {"03/10/2025@12:00 AM", {2025, 3, 10}, std::nullopt},
        {"next week", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const RecordHeader h = ReadRecordHeader(HeaderLine({{4, c.piece}}), {}, kToday);
        // The text is kept as stored even when no date can be read from it, as with "next week".
        EXPECT_EQ(h.nextAppointmentText, c.piece);
        EXPECT_EQ(h.nextAppointment.has_value(), c.date.isValid()) << c.piece;
        if (h.nextAppointment) {
            EXPECT_EQ(h.nextAppointment->date, c.date) << c.piece;
        }
        EXPECT_EQ(h.appointmentTime("1"), c.shown) << c.piece;
        // Any row's time is hidden in mode "0", including those that have one.
        EXPECT_EQ(h.appointmentTime("0"), std::nullopt) << c.piece;
    }
}

// A date after today is merely set; today or any earlier day is due. Years of two digits are read
// as well: "03/04/25" is today's date here.
TEST(Reminder, StateByDate) {
    struct Case {
        const char* date;
        ReminderState state;
        QDate held;
    } cases[] = {
        {"", ReminderState::none, {}},
        {"03/05/2025", ReminderState::set, {2025, 3, 5}},
        {"03/04/2025", ReminderState::due, {2025, 3, 4}},
        {"01/15/2025", ReminderState::due, {2025, 1, 15}},
        {"03/04/25", ReminderState::due, {2025, 3, 4}},
        // An unreadable date is shown today rather than dropped.
        {"soon", ReminderState::due, {2025, 3, 4}},
    };
    for (const auto& c : cases) {
        const Reminder r = ReadReminder(c.date, {"Recheck"}, "DOE,JANE", kToday);
        EXPECT_EQ(r.state, c.state) << c.date;
        EXPECT_EQ(r.date, c.held) << c.date;
        // The message is built only for a due reminder, so an empty one goes with the other
        // states.
        EXPECT_EQ(r.message.isEmpty(), c.state != ReminderState::due) << c.date;
    }
}

TEST(Reminder, MessageText) {
    const Reminder r =
        ReadReminder("03/04/2025", {"Recheck CBC", "Call cardiology"}, "DOE,JANE", kToday);
    // The reminder lines are joined by blanks into one, after a CRLF and a leading blank.
    EXPECT_EQ(r.message, "Anticoagulation Reminder message for DOE,JANE: \r\n Recheck CBC Call "
                         "cardiology");
}

TEST(Reminder, EntryChecks) {
    EXPECT_EQ(CheckReminderEntry({}, kToday.addDays(1), kToday), ReminderEntryProblem::noText);
    EXPECT_EQ(CheckReminderEntry({""}, kToday.addDays(1), kToday), ReminderEntryProblem::noText);
    // Today is not late enough; the first accepted day is tomorrow.
    EXPECT_EQ(CheckReminderEntry({"x"}, kToday, kToday), ReminderEntryProblem::notInFuture);
    EXPECT_EQ(CheckReminderEntry({"x"}, kToday.addDays(-1), kToday),
              ReminderEntryProblem::notInFuture);
    EXPECT_EQ(CheckReminderEntry({"x"}, kToday.addDays(1), kToday), ReminderEntryProblem::none);
    // Joined with "^", the lines must fit in the one value that files them.
    const QString half(499, 'x');
    // Two lines of 499 characters and the caret between them make 999, which still fits. One more
    // character makes 1000 and is refused.
    EXPECT_EQ(CheckReminderEntry({half, half}, kToday.addDays(1), kToday),
              ReminderEntryProblem::none);
    EXPECT_EQ(CheckReminderEntry({half, half + "x"}, kToday.addDays(1), kToday),
              ReminderEntryProblem::tooLong);
}

// Digits 1 to 5 stand for Monday to Friday in any order, and other characters set no box. Reading
// shortens Thursday to "Thur", unlike the label built from the boxes.
TEST(NoDrawDays, BoxesAndLabel) {
    using Days = std::array<bool, 5>;
    struct Case {
        const char* text;
        Days days;
        const char* label;
    } cases[] = {
        {"24", {false, true, false, true, false}, " Tues Thur"},
        {"42", {false, true, false, true, false}, " Tues Thur"},
        {"1", {true, false, false, false, false}, "Mon"},
        {"15", {true, false, false, false, true}, "Mon Fri"},
        {"12345", {true, true, true, true, true}, "Mon Tues Wed Thur Fri"},
        {"3", {false, false, true, false, false}, " Wed"},
        {"06x", {false, false, false, false, false}, ""},
        {"", {false, false, false, false, false}, ""},
    };
    for (const auto& c : cases) {
        const NoDrawDays d = ReadNoDrawDays(c.text);
        EXPECT_EQ(d.days, c.days) << c.text;
        EXPECT_EQ(d.label, c.label) << c.text;
        EXPECT_EQ(d.text, c.text);
        // Presence depends on the text and not on the days: "06x" sets no box and yet counts as
        // present.
        EXPECT_EQ(d.present(), *c.text != 0) << c.text;
    }
}

// The stored "LAST,FIRST" is turned round and gets a title only for "M" or "F". A blank after the
// comma is dropped, and a name without a comma is used whole.
TEST(Salutation, Table) {
    struct Case {
        const char* name;
        const char* sex;
        const char* want;
    } cases[] = {
        {"DOE,JOHN", "M", "Mr. JOHN DOE"},
        {"DOE,JANE", "F", "Ms. JANE DOE"},
        {"DOE,ALEX", "", "ALEX DOE"},
        {"DOE,ALEX", "U", "ALEX DOE"},
        {"O'NEIL,MARY ANN", "F", "Ms. MARY ANN O'NEIL"},
        {"DOE, JANE", "F", "Ms. JANE DOE"},
        {"PRINCE", "M", "Mr. PRINCE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SalutationName(c.name, c.sex), c.want) << c.name;
    }
}
