// The encounter record and its string, the questions that apply, the dialog's checks and the
// parameters of the encounter filing.
#include "encounter/harlo_data.h"
#include "encounter/harlo_set.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Starts from a record with every question unanswered and sets just the pairs given, so a case
// names only the answers it cares about.
THarloData Answers(std::initializer_list<std::pair<Question, int>> given) {
    THarloData data;
    for (const auto& [q, a] : given) {
        data.setAnswer(q, a);
    }
    return data;
}

// The flags start out false; the questions listed are the ones that apply.
ApplicableQuestions Applying(std::initializer_list<Question> questions) {
    ApplicableQuestions a;
    for (const Question q : questions) {
        a.applies[static_cast<std::size_t>(Index(q))] = true;
    }
    return a;
}

// The first case pins the form of an untouched record. The other two divide the eight questions
// between them, four each, so every tag is seen once with an answer and once with an empty value
// after it, and both 0 and 1 appear.
TEST(EncounterString, TagsInOrderWithTheAnswersAndEmptyValuesForUnanswered) {
    const struct {
        THarloData data;
        const char* text;
    } cases[] = {
        {THarloData{}, "^SC~^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~"},
        {Answers({{Question::serviceConnected, kYes},
                  {Question::mst, kNo},
                  {Question::headNeckCancer, kNo},
                  {Question::combatVeteran, kNo}}),
         "^SC~1^AO~^IR~^EC~^MST~0^HNC~0^CV~0^SHAD~"},
        {Answers({{Question::agentOrange, kYes},
                  {Question::radiation, kNo},
                  {Question::southwestAsia, kYes},
                  {Question::shipboardHazard, kNo}}),
         "^SC~^AO~1^IR~0^EC~1^MST~^HNC~^CV~^SHAD~0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.data.EncounterString(), c.text);
    }
}

// The lines run from empty through full to cut short. In "11^;1 ^; 1^;Y^;1" the first four groups
// fail on an extra digit, a trailing space, a leading space and a letter. The fifth has no "^" at
// all, so its first piece is the whole "1" and MST applies.
TEST(ApplicableQuestions, FromTheFirstLineGroupByGroup) {
    const struct {
        const char* line;
        ApplicableQuestions applicable;
    } cases[] = {
        {"", {}},
        {"0^;0^;0^;0^;0^;0^;0^;0^", {}},
        {"1^;0^;0^;0^;0^;0^;0^;0^", Applying({Question::serviceConnected})},
        {"1^;1^x;0^;1^;1^;0^;1^;1^",
         Applying({Question::serviceConnected, Question::agentOrange, Question::southwestAsia,
                   Question::mst, Question::combatVeteran, Question::shipboardHazard})},
        // Only a piece 1 of exactly "1" counts; a short answer leaves the rest not applying.
        {"11^;1 ^; 1^;Y^;1", Applying({Question::mst})},
        {"0^;0^;1", Applying({Question::radiation})},
    };
    for (const auto& c : cases) {
        const ApplicableQuestions a = ReadApplicableQuestions(QString::fromLatin1(c.line));
        EXPECT_EQ(a, c.applicable) << c.line;
        // Comparing any() on both sides tests it against every line of the table, whichever
        // questions apply there.
        EXPECT_EQ(a.any(), c.applicable.any()) << c.line;
    }
    // A null string, as opposed to the empty one in the table, must also give no applicable
    // question.
    EXPECT_FALSE(ReadApplicableQuestions({}).any());
    // With just the eighth flag set, any() has to look through to the end of the array to find it.
    EXPECT_TRUE(ReadApplicableQuestions(QStringLiteral("0^;0^;0^;0^;0^;0^;0^;1^")).any());
}

// Where a case leaves two questions open, such as Agent Orange and MST, the expected caption
// belongs to the one checked earlier, which pins the order of the checks as well as their texts.
TEST(AnswerChecks, FirstFailingCheckInOrderWithItsCaptionAndMessage) {
    const ApplicableQuestions all =
        Applying({Question::serviceConnected, Question::agentOrange, Question::radiation,
                  Question::southwestAsia, Question::mst, Question::headNeckCancer,
                  Question::combatVeteran, Question::shipboardHazard});
    // Answers every question No and then reopens the ones listed, so a case states just what is
    // missing. Service connection is therefore No in the record unless it is listed.
    auto allAnsweredBut = [](std::initializer_list<Question> open) {
        THarloData data;
        for (const Question q : kQuestions) {
            data.setAnswer(q, kNo);
        }
        for (const Question q : open) {
            data.setAnswer(q, kUnanswered);
        }
        return data;
    };
    const struct {
        const char* name;
        THarloData answers;
        ApplicableQuestions applicable;
        // Handed to CheckAnswers apart from the answers. In the case where the exposures are moot,
        // the record says No for service connection while this flag is true, and the check passes:
        // the flag decides. The head and neck case also sets it and still fails, because that
        // question is not excused.
        bool scYes;
        const char* caption; // nullptr: passes
        const char* message;
    } cases[] = {
        {"everything answered", allAnsweredBut({}), all, false, nullptr, nullptr},
        {"nothing applies", THarloData{}, {}, false, nullptr, nullptr},
        {"service connection first", THarloData{}, all, false, "Service Connection Required",
         "Need to choose Yes or No for Service Connected Condition to receive Harlo credit."},
        {"agent orange", allAnsweredBut({Question::agentOrange, Question::mst}), all, false,
         "Agent Orange Exposure Required",
         "Need to choose Yes or No for Agent Orange Exposure to receive Harlo credit."},
        {"radiation", allAnsweredBut({Question::radiation}), all, false,
         "Ionizing Radiation Required",
         "Need to choose Yes or No for Ionizing Radiation to receive Harlo credit."},
        {"southwest asia", allAnsweredBut({Question::southwestAsia}), all, false,
         "Southwest Asia Condition Required",
         "Need to choose Yes or No for Southwest Asia Condition to receive Harlo credit."},
        {"exposures are moot with service connection Yes",
         allAnsweredBut({Question::agentOrange, Question::radiation, Question::southwestAsia,
                         Question::shipboardHazard}),
         all, true, nullptr, nullptr},
        {"mst", allAnsweredBut({Question::mst, Question::combatVeteran}), all, false,
         "MST Required", "Need to choose Yes or No for MST to receive Harlo credit."},
        {"head and neck", allAnsweredBut({Question::headNeckCancer}), all, true,
         "Head and/or Neck Cancer Required",
         "Need to choose Yes or No for Head and/or Neck Cancer to receive Harlo credit."},
        {"combat veteran under service connection's caption",
         allAnsweredBut({Question::combatVeteran}), all, false, "Service Connection Required",
         "Need to choose Yes or No for Combat Veteran to receive Harlo credit."},
        {"shipboard hazard last", allAnsweredBut({Question::shipboardHazard}), all, false,
         "Shipboard Hazard and Defence Required",
         "Need to choose Yes or No for Shipboard Hazard and Defence to receive Harlo credit."},
        {"questions that do not apply are not required", THarloData{},
         Applying({Question::mst}), false, "MST Required",
         "Need to choose Yes or No for MST to receive Harlo credit."},
        {"only what applies is checked", allAnsweredBut({Question::serviceConnected}),
         Applying({Question::mst}), false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto failure = CheckAnswers(c.answers, c.applicable, c.scYes);
        // A case without a caption expects no failure; the rest of the loop body would read a
        // value that is not there.
        if (c.caption == nullptr) {
            EXPECT_FALSE(failure.has_value()) << c.name;
            continue;
        }
        // ASSERT leaves the test here when there is no failure, before the lines below dereference
        // it.
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->caption, c.caption) << c.name;
        EXPECT_EQ(failure->message, c.message) << c.name;
    }
}

// The same request is used twice, first without and then with an automatic primary diagnosis, so
// that both forms of the last parameter are seen.
TEST(HarloSetParameters, SevenInOrderWithTheFiveValuesJoinedByBars) {
    HarloSetRequest r;
    r.patientNumber = QStringLiteral("101");
    r.userNumber = QStringLiteral("1");
    r.encounterValue = QStringLiteral("0");
    r.visitTypeCode = QStringLiteral("99212");
    // The surrounding spaces are there to be trimmed; the expected value has "427.31" directly
    // between its bars.
    r.primaryIcd9 = QStringLiteral("  427.31 ");
    // A real encounter string is used, so the expected value shows its carets and tildes passing
    // unchanged into the last of the five joined values.
    r.encounterString = Answers({{Question::serviceConnected, kYes}}).EncounterString();
    r.encounterClinic = QStringLiteral("1");
    r.visitString = QStringLiteral("1;20260310.0930;A");
    r.serviceCategory = QStringLiteral("A");
    r.indication = QStringLiteral("Atrial fibrillation");
    // The two automatic diagnosis fields have not been set yet, so the seventh parameter is a lone
    // "^" and the list keeps its length.
    EXPECT_EQ(HarloSetParameters(r),
              (QStringList{"101", "1|0|99212|427.31|^SC~1^AO~^IR~^EC~^MST~^HNC~^CV~^SHAD~", "1",
                           "1;20260310.0930;A", "A", "Atrial fibrillation", "^"}));
    r.autoPrimaryCode = QStringLiteral("V58.61");
    r.autoPrimaryText = QStringLiteral("Long-term (current) use of anticoagulants");
    // Index 6 is the seventh and last parameter, where code and text are now joined by the caret.
    EXPECT_EQ(HarloSetParameters(r).at(6), "V58.61^Long-term (current) use of anticoagulants");
}

TEST(HarloSetParameters, PrimaryIcd9RefusesWhatWouldMoveTheEncounterValues) {
    EXPECT_FALSE(PrimaryIcd9Problem(QStringLiteral("427.31")).has_value());
    // Leaving the box empty is no problem as far as this check goes.
    EXPECT_FALSE(PrimaryIcd9Problem(QString()).has_value());
    // The caret is refused by the general check for filed text, since the test for the bar would
    // let "427^31" through. Whichever check refuses, the message has to name the box so the user
    // can find it.
    for (const char* bad : {"427^31", "427|31"}) {
        const auto problem = PrimaryIcd9Problem(QString::fromLatin1(bad));
        ASSERT_TRUE(problem.has_value()) << bad;
        EXPECT_TRUE(problem->contains("Primary ICD-9")) << bad;
    }
    // The arrow is neither a caret nor a bar, so this refusal too must come from the general check
    // for filed text.
    EXPECT_TRUE(PrimaryIcd9Problem(QStringLiteral("427.31 \u2192 V58")).has_value());
}

} // namespace
