/*
 * Checks the rules that turn the choices and typed texts of a flowsheet header into flags,
 * captions and problems to report. Most tests run a table of rows through one function and compare
 * the returned struct or optional, where an empty optional means the input is accepted. Standing
 * data takes the longest path: it is copied out of a record, tested for empty boxes, and then
 * checked against the loaded copy, so that stored values nobody changed still pass. The functions
 * get all they need as arguments, so no window is opened.
 */
#include "flowsheet/model/header_texts.h"
#include "flowsheet/model/preferences.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>

using namespace tolvane;
using Complex = AppliedPreferences::ComplexLabel;

TEST(ApplyPreferences, FlagsAndHeaderTexts) {
    struct Case {
        // Filled by position in the rows below, so a change in the member order of
        // PreferenceChoices changes what a row means, often without a compile error, because most
        // members are bool.
        PreferenceChoices choices;
        QString am, msg, msgText, agreement, agreementText;
        int complexity;
        Complex label;
    } cases[] = {
        {{},
         "0",
         "1",
         "Pt has not given permission to leave anticoag messages on answering machine. ",
         "N",
         "NO signed agreement",
         0,
         Complex::hide},
        {{true, true, true, false, true, false, false, {}},
         "1",
         "2",
         "OK to leave anticoag information on answering machine. ",
         "Y",
         "Pt has a signed agreement.",
         1,
         Complex::show},
        // Discharged gives 2 whatever the buttons say, and leaves the label as it is.
        {{false, false, false, true, false, true, false, {}},
         "0",
         "1",
         "Pt has not given permission to leave anticoag messages on answering machine. ",
         "N",
         "NO signed agreement",
         2,
         Complex::keep},
    };
    for (const auto& c : cases) {
        const AppliedPreferences a = ApplyPreferences(c.choices);
        EXPECT_EQ(a.morningMedsFlag, c.am);
        // The flag is the text to store and this is its display twin; the two must agree, shown
        // exactly when the flag is "1".
        EXPECT_EQ(a.morningMedsShown, c.am == "1");
        EXPECT_EQ(a.messagePermission, c.msg);
        EXPECT_EQ(a.messageText, c.msgText);
        EXPECT_EQ(a.signedAgreementFlag, c.agreement);
        EXPECT_EQ(a.agreementText, c.agreementText);
        EXPECT_EQ(a.complexity, c.complexity);
        EXPECT_EQ(a.complexLabel, c.label);
        // The persons part stays out of the result here; the next test switches it on through
        // personsAllowed.
        EXPECT_FALSE(a.personsApplied);
    }
}

// The last name is joined with an ampersand, doubled because Qt takes a single one in a label as a
// shortcut mark. Three names a, b, c give "a, b,  && c." with two spaces before the ampersands.
// Punctuation already typed is not repeated: "Tom & Ann Lee," and "& Sue." join with one space and
// keep their own comma, ampersand and full stop.
TEST(ApplyPreferences, PersonsWhoMayTakeAMessage) {
    struct Case {
        QStringList persons;
        QString label;
        // A list with no text at all clears the choice. A blank first entry followed by a name
        // asks for the persons instead, and both outcomes leave the label empty.
        bool uncheck = false;
        bool ask = false;
    } cases[] = {
        {{"wife Mary", "son Bob"}, "OK to leave anticoag message with wife Mary,  && son Bob."},
        {{"neighbour"}, "OK to leave anticoag message with neighbour."},
        {{"Tom & Ann Lee,", "& Sue."}, "OK to leave anticoag message with Tom && Ann Lee, && Sue."},
        {{"a", "b", "c"}, "OK to leave anticoag message with a, b,  && c."},
        {{}, "", true},
        {{""}, "", true},
        {{"", "son Bob"}, "", false, true},
    };
    for (const auto& c : cases) {
        PreferenceChoices choices;
        choices.personsAllowed = true;
        choices.persons = c.persons;
        const AppliedPreferences a = ApplyPreferences(choices);
        EXPECT_TRUE(a.personsApplied);
        EXPECT_EQ(a.personsLabel, c.label) << c.persons.join('|').toStdString();
        EXPECT_EQ(a.uncheckPersons, c.uncheck);
        EXPECT_EQ(a.askForPersons, c.ask);
    }
    // The way back to what a user sees: each pair of ampersands becomes one, so four become two,
    // while a single one at the end is kept.
    EXPECT_EQ(ShownLabelText("wife Mary,  && son Bob."), "wife Mary,  & son Bob.");
    EXPECT_EQ(ShownLabelText("Tom &&&& Ann &"), "Tom && Ann &");
}

TEST(HeaderCaptions, IndicationLabelsByClinicAndNewPatient) {
    ClinicConfig automatic;
    automatic.autoPrimaryIndicationCode = "V58.61";
    automatic.autoPrimaryIndicationText = "Long-term anticoagulant use";
    const ClinicConfig plain;

    // With an automatic primary indication in the clinic's configuration, whatever is entered by
    // hand is additional, so both labels change to the same caption.
    const IndicationCaptions a = IndicationCaptionsFor(&automatic, false);
    EXPECT_TRUE(a.autoPrimaryShown);
    EXPECT_EQ(a.autoPrimaryText, "Long-term anticoagulant use");
    EXPECT_EQ(a.indicationLabel, "Add'l Indication:");
    EXPECT_EQ(a.icdPrimLabel, "Add'l Indication:");

    // A missing configuration must act like one without an automatic indication. The cast is
    // needed because a braced list deduces one element type, and a bare nullptr would not match
    // the pointer beside it.
    for (const ClinicConfig* config : {&plain, static_cast<const ClinicConfig*>(nullptr)}) {
        const IndicationCaptions p = IndicationCaptionsFor(config, false);
        EXPECT_FALSE(p.autoPrimaryShown);
        EXPECT_EQ(p.indicationLabel, "Primary Indication:");
        EXPECT_EQ(p.icdPrimLabel, "Primary ICD-9:");
    }
    EXPECT_EQ(IndicationCaptionsFor(&automatic, true).indicationLabel, "* Add'l Indication:");
    // Marking a caption twice must leave one star, so callers may apply it again to a caption that
    // already has it.
    EXPECT_EQ(RequiredCaption(RequiredCaption("INR Goal:")), "* INR Goal:");
}

namespace {

// A fixed day keeps the date checks independent of the day on which the tests run.
const QDate kToday(2026, 3, 10);

} // namespace

TEST(StandingData, TakenFromTheRecordWithTheLoadedMemosMarkedEdited) {
    AcRecord record;
    record.header.startDate = "01/05/2025";
    record.header.stopDate = "Indefinite";
    record.header.duration = "365";
    record.header.orientationDate = "01/04/2025";
    record.risks = {"Falls"};
    record.people = {"wife Mary"};
    record.bridgingEligible = true;
    record.bridgingComments = {"Enoxaparin plan"};
    const StandingData data = StandingDataOf(record);
    EXPECT_EQ(data.startDate, "01/05/2025");
    EXPECT_EQ(data.stopDate, "Indefinite");
    EXPECT_EQ(data.duration, "365");
    EXPECT_EQ(data.orientationDate, "01/04/2025");
    // Only memos that arrive with lines count as edited: the record has no special instructions,
    // but it does have a risk and a person.
    EXPECT_FALSE(data.specialInstructions.edited);
    EXPECT_TRUE(data.risks.edited);
    EXPECT_EQ(data.risks.lines, QStringList{"Falls"});
    EXPECT_TRUE(data.personsEdited);
    EXPECT_TRUE(data.includeRisksInNote);
    EXPECT_TRUE(data.bridgingEligible);
    EXPECT_EQ(data.bridgingComments, QStringList{"Enoxaparin plan"});
}

// The start date is required for everyone, orientation date and duration only for new patients,
// and an empty stop date is accepted. Blanks alone count as empty, while a word such as "pending"
// fills the box.
TEST(StandingData, EmptyBoxesThatMustBeFilled) {
    using B = StandingBox;
    const struct {
        B box;
        QString text;
        bool newPatient;
        QString caption; // empty: no problem
    } cases[] = {
        {B::startDate, "", false, "Start Date Required"},
        {B::startDate, "  ", true, "Start Date Required"},
        {B::startDate, "pending", false, ""},
        {B::orientationDate, "", true, "Orientation Date Required"},
        {B::orientationDate, "", false, ""},
        {B::duration, "", true, "Duration Required"},
        {B::duration, "", false, ""},
        {B::stopDate, "", true, ""},
    };
    for (const auto& c : cases) {
        // A null QString equals an empty one in Qt, so rows without a problem can simply hold "".
        const auto problem = EmptyBoxProblem(c.box, c.text, c.newPatient);
        EXPECT_EQ(problem ? problem->caption : QString(), c.caption) << int(c.box);
    }
    // The text is compared to the letter, including the CRLF line break and the curly quotes.
    EXPECT_EQ(EmptyBoxProblem(B::startDate, "", false)->text,
              "You must supply a Start Date.\r\nPlease enter valid date (or “pending,” "
              "“refused,” or “unknown”)...");
    EXPECT_EQ(EmptyBoxProblem(B::duration, "", true)->text,
              "Duration is required for New Patients.\r\nPlease enter valid number of days (or "
              "indefinite)...");
}

// Each row changes a copy of the loaded data and names the box that must be reported, or none.
TEST(StandingData, TypedTextsThatCannotBeFiled) {
    using B = StandingBox;
    // Neither the stop date nor the duration here would be accepted if typed anew. They pass only
    // while they equal the loaded value, so an old record can be filed again without repairing it
    // first.
    StandingData loaded;
    loaded.startDate = "01/05/2025";
    loaded.stopDate = "someday"; // as stored: taken back as it is
    loaded.duration = "about a year";
    const struct {
        const char* what;
        // Persons are passed beside the standing data, because CheckStandingData takes them as an
        // argument of their own.
        std::function<void(StandingData&, QStringList&)> change;
        std::optional<B> box;
        QString caption;
    } cases[] = {
        {"as loaded", [](StandingData&, QStringList&) {}, std::nullopt, ""},
        {"short and long dates",
         [](StandingData& d, QStringList&) {
             // Years of two and of four digits are both read, with or without leading zeros.
             d.startDate = "3/1/26";
             d.orientationDate = "02/28/2026";
             d.stopDate = "03/01/2027";
         },
         std::nullopt, ""},
        {"date words",
         [](StandingData& d, QStringList&) {
             // The accepted words depend on the box: "pending" is fine as a start date but refused
             // as a stop date further down. Capitals do not matter, as "Pending" shows.
             d.startDate = "Pending";
             d.orientationDate = "refused";
             d.stopDate = "Inactive";
             d.duration = "indefinite";
         },
         std::nullopt, ""},
        {"empty boxes",
         [](StandingData& d, QStringList&) {
             // Empty texts pass here because EmptyBoxProblem is the function that reports them.
             d.startDate = d.stopDate = d.duration = d.orientationDate = "";
         },
         std::nullopt, ""},
        {"start date", [](StandingData& d, QStringList&) { d.startDate = "13/45/26"; },
         B::startDate, "Invalid Start Date"},
        {"orientation date", [](StandingData& d, QStringList&) { d.orientationDate = "soon"; },
         B::orientationDate, "Invalid Orientation Date"},
        {"duration words", [](StandingData& d, QStringList&) { d.duration = "1 year"; },
         B::duration, "Invalid Duration"},
        {"duration zero", [](StandingData& d, QStringList&) { d.duration = "0"; }, B::duration,
         "Invalid Duration"},
        {"stop date", [](StandingData& d, QStringList&) { d.stopDate = "pending"; }, B::stopDate,
         "Invalid Stop Date"},
        {"start date with a caret", [](StandingData& d, QStringList&) { d.startDate = "3^1^26"; },
         B::startDate, "Invalid Character"},
        {"duration outside the code page",
         [](StandingData& d, QStringList&) { d.duration = "90 →"; }, B::duration,
         "Invalid Character"},
        {"stop before start", [](StandingData& d, QStringList&) { d.stopDate = "01/04/2025"; },
         B::stopDate, "Invalid Stop Date"},
        {"stop on the start day", [](StandingData& d, QStringList&) { d.stopDate = "1/5/25"; },
         std::nullopt, ""},
        {"person with a caret", [](StandingData&, QStringList& p) { p = {"son^Bob"}; }, B::persons,
         "Invalid Character"},
        {"instruction outside the code page",
         [](StandingData& d, QStringList&) {
             // The arrow cannot be written in the code page, so it is refused like a caret, which
             // separates the pieces of a record line.
             d.specialInstructions.lines = {"take \u2192 supper"};
         },
         B::specialInstructions, "Invalid Character"},
        {"risks too long",
         [](StandingData& d, QStringList&) {
             // Together the lines hold 1200 characters, even before anything is put between them.
             d.risks.lines = {QString(600, u'r'), QString(600, u's')};
         },
         B::risks, "Text Too Long"},
        {"bridging comment", [](StandingData& d, QStringList&) { d.bridgingComments = {"a^b"}; },
         B::bridgingComments, "Invalid Character"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps one row's change from reaching the next.
        StandingData typed = loaded;
        QStringList persons = {"wife Mary"};
        c.change(typed, persons);
        const auto problem = CheckStandingData(typed, persons, loaded, kToday);
        // Both optionals must agree before either is dereferenced below, so this has to be an
        // ASSERT, which leaves the test on failure.
        ASSERT_EQ(problem.has_value(), c.box.has_value()) << c.what;
        if (problem) {
            EXPECT_EQ(problem->box, *c.box) << c.what;
            EXPECT_EQ(problem->caption, c.caption) << c.what;
        }
    }
    // The start date stays at the loaded 01/05/2025, so a stop date one day earlier is refused and
    // the text quotes both dates. The same day is still accepted, as a row above shows.
    StandingData typed = loaded;
    typed.stopDate = "01/04/2025";
    EXPECT_EQ(CheckStandingData(typed, {}, loaded, kToday)->text,
              "The Stop Date 01/04/2025 is before the Start Date 01/05/2025.\r\nPlease correct "
              "the dates...");
    // Unreadable like the stored "someday", but changed, so it is checked and quoted back.
    typed.stopDate = "later";
    EXPECT_EQ(CheckStandingData(typed, {}, loaded, kToday)->text,
              "The Stop Date \"later\" is not a date.\r\nPlease enter a valid date...");
}

TEST(NoDrawDays, RevisedFromTheBoxesSpellThursdayInFull) {
    // The boxes stand for Monday to Friday and are numbered 1 to 5: the first and the fourth give
    // "14".
    const NoDrawDays revised = NoDrawDaysFromBoxes({true, false, false, true, false});
    EXPECT_EQ(revised.text, "14");
    EXPECT_EQ(revised.label, "Mon Thurs");
    // Each name but Monday's brings its own leading space, so a label without Monday begins with
    // one.
    EXPECT_EQ(NoDrawDaysFromBoxes({false, true, true, false, true}).label, " Tues Wed Fri");
    EXPECT_EQ(NoDrawDaysFromBoxes({}).text, "");
}

// A goal needs two numbers with a decimal point, the low one strictly below the high one. Blanks
// around a number are ignored, so " 2 " and "3" pass, while "2" and "2" or "1,8" do not.
TEST(HeaderOwnBoxes, GoalAndIndicationOfOnesOwn) {
    const struct {
        const char* low;
        const char* high;
        bool taken;
    } goals[] = {{"1.8", "2.8", true}, {" 2 ", "3", true},    {"2.8", "1.8", false},
                 {"2", "2", false},    {"1,8", "2.8", false}, {"low", "high", false}};
    for (const auto& g : goals) {
        const auto problem = OwnGoalProblem(g.low, g.high);
        EXPECT_EQ(!problem, g.taken) << g.low << "-" << g.high;
        if (problem) {
            EXPECT_EQ(problem->caption, "Invalid Goal Range");
        }
    }
    EXPECT_FALSE(OwnIndicationProblem("Left ventricular thrombus", "I51.3"));
    // An equals sign is refused in the indication because a header piece holds "text=code" and is
    // split at the first one: "LV = apex=I51.3" would come back with the code starting at "apex".
    // A caret would end the piece early, in either box.
    for (const auto& [indication, code] :
         std::initializer_list<std::pair<QString, QString>>{{"LV thrombus^apex", "I51.3"},
                                                            {"LV = apex", "I51.3"},
                                                            {"LV thrombus", "I51^3"},
                                                            {"LV \u2192 apex", "I51.3"}}) {
        const auto problem = OwnIndicationProblem(indication, code);
        ASSERT_TRUE(problem) << indication.toStdString();
        EXPECT_EQ(problem->caption, "Invalid Character");
    }
    // The text must name the box at fault, here the code, since the indication "x" is acceptable.
    EXPECT_TRUE(OwnIndicationProblem("x", "I51^3")->text.contains("\"ICD-9 code\""));
}
