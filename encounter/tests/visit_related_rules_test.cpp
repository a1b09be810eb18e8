// The Yes/No rules of the question frame: exclusivity, service connection first, applicability
// and exposure implying no service connection; loading and reading the record's answers.
#include "encounter/visit_related_rules.h"

#include <gtest/gtest.h>
#include <string>

using namespace tolvane;

namespace {

// One letter per row in the record's order SC AO IR EC MST HNC CV SHAD: Y Yes, N No, B both,
// . neither; lower case (and _ for neither) when the row is disabled.
std::string Shown(const VisitRelatedBoxes& b) {
    std::string out;
    // The loop follows kQuestions, so a letter's position tells its row: in "NY..N.N." the first N
    // is service connection and the last N combat veteran.
    for (const Question q : kQuestions) {
        const bool y = b.yesChecked(q);
        const bool n = b.noChecked(q);
        char c = y && n ? 'B' : y ? 'Y' : n ? 'N' : '.';
        if (!b.rowEnabled(q)) {
            // An unchecked disabled row gives _, a checked one y, n or b, so a box left checked in
            // a disabled row still shows up and fails the comparison.
            c = c == '.' ? '_' : char(c - 'A' + 'a');
        }
        out += c;
    }
    return out;
}

// The applicable questions as letters in the same order: 1 applies, 0 not.
ApplicableQuestions Applying(const char* flags) {
    ApplicableQuestions a;
    // The count comes from applies, so flags must hold at least that many characters; a character
    // other than '1' reads as not applicable.
    for (std::size_t i = 0; i < a.applies.size(); ++i) {
        a.applies[i] = flags[i] == '1';
    }
    return a;
}

struct Click {
    Question question;
    bool yes;
    bool checked; // the box's state after the click
};

// In the fourth case Agent Orange Yes first sets service connection to No; the later service
// connection Yes clears that No, then empties and disables the four exposure rows, which gives
// "Y___..._".
TEST(VisitRelatedRules, ClicksFollowTheRules) {
    const ApplicableQuestions all = Applying("11111111");
    const struct {
        const char* name;
        ApplicableQuestions applicable;
        std::vector<Click> clicks;
        const char* shown;
    } cases[] = {
        {"prepared: applicable rows enabled", Applying("10001011"), {}, ".___._.."},
        {"Yes then No in one row: only No stays",
         all,
         {{Question::mst, true, true}, {Question::mst, false, true}},
         "....N..."},
        {"unchecking leaves the row unanswered", all, {{Question::mst, true, true},
                                                       {Question::mst, true, false}},
         "........"},
        {"service connection Yes clears and disables the exposure rows",
         all,
         {{Question::agentOrange, true, true},
          {Question::radiation, false, true},
          {Question::shipboardHazard, true, true},
          {Question::serviceConnected, true, true}},
         "Y___..._"},
        {"service connection No enables them again",
         all,
         {{Question::serviceConnected, true, true}, {Question::serviceConnected, false, true}},
         "N......."},
        {"an exposure Yes switches service connection to No",
         all,
         {{Question::southwestAsia, true, true}},
         "N..Y...."},
        {"not when service connection does not apply",
         Applying("01111111"),
         {{Question::agentOrange, true, true}},
         "_Y......"},
        {"service connection No and then Yes again wins over the exposure",
         all,
         {{Question::agentOrange, true, true}, {Question::serviceConnected, true, true}},
         "Y___..._"},
        {"mst, head and neck and combat rows follow only their applicability",
         Applying("10000101"),
         {{Question::serviceConnected, true, true}, {Question::headNeckCancer, false, true}},
         "Y____N__"},
    };
    for (const auto& c : cases) {
        // Each case starts from unchecked boxes, and the rows are enabled before the first click,
        // as when the dialog is prepared.
        VisitRelatedBoxes boxes;
        EnableApplicableRows(boxes, c.applicable);
        for (const Click& click : c.clicks) {
            auto& side = click.yes ? boxes.yes : boxes.no;
            // The box takes its new state before the rules run, since ApplyBoxChange reads it from
            // boxes; with the call first, checking No would not clear a Yes in the same row.
            side[static_cast<std::size_t>(Index(click.question))] = click.checked;
            ApplyBoxChange(boxes, {click.question, click.yes}, c.applicable);
        }
        EXPECT_EQ(Shown(boxes), c.shown) << c.name;
    }
}

TEST(VisitRelatedRules, ReadingGivesAnswersOfEnabledRowsOnly) {
    VisitRelatedBoxes boxes;
    EnableApplicableRows(boxes, Applying("11110111"));
    // The boxes are filled directly, without the rules, to reach states that clicks would not
    // leave: ionizing radiation has both boxes checked and reads 0, and MST has Yes checked in a
    // disabled row and reads empty.
    boxes.yes = {false, true, true, false, true, true, false, false};
    boxes.no = {true, false, true, false, false, false, false, false};
    const THarloData answers = ReadAnswers(boxes);
    // No wins over Yes in one row; the disabled MST row reads unanswered.
    EXPECT_EQ(answers.EncounterString(), "^SC~0^AO~1^IR~0^EC~^MST~^HNC~1^CV~^SHAD~");
}

// In the case with service connection and Agent Orange both recorded as Yes, the first answer
// disables the exposure rows before the second is reached, so the Agent Orange row stays empty and
// shows _.
TEST(VisitRelatedRules, LoadingPutsTheRecordIntoEnabledRowsAndDefaultsCombatVeteranToYes) {
    // Questions not listed stay unanswered in the fresh record, which is what the combat veteran
    // default looks for.
    auto record = [](std::initializer_list<std::pair<Question, int>> given) {
        THarloData data;
        for (const auto& [q, a] : given) {
            data.setAnswer(q, a);
        }
        return data;
    };
    const struct {
        const char* name;
        const char* applicable;
        THarloData answers;
        const char* shown;
    } cases[] = {
        {"nothing answered: combat veteran Yes", "11111111", THarloData{}, "......Y."},
        {"combat veteran not applicable: no default", "11111101", THarloData{}, "......_."},
        {"answers as recorded", "11111111",
         record({{Question::serviceConnected, kNo},
                 {Question::agentOrange, kYes},
                 {Question::mst, kNo},
                 {Question::combatVeteran, kNo}}),
         "NY..N.N."},
        {"service connected Yes leaves the exposures disabled and empty", "11111111",
         record({{Question::serviceConnected, kYes},
                 {Question::agentOrange, kYes},
                 {Question::combatVeteran, kYes}}),
         "Y___..Y_"},
        {"a row that does not apply keeps nothing of the record", "10001000",
         record({{Question::agentOrange, kYes}, {Question::mst, kYes}}), ".___Y___"},
    };
    for (const auto& c : cases) {
        const ApplicableQuestions applicable = Applying(c.applicable);
        VisitRelatedBoxes boxes;
        // Boxes start with their rows disabled, and LoadAnswers skips a disabled row. Without this
        // call the service connection answer would be lost, because the rules enable rows only
        // after that first row has been passed.
        EnableApplicableRows(boxes, applicable);
        LoadAnswers(boxes, c.answers, applicable);
        EXPECT_EQ(Shown(boxes), c.shown) << c.name;
    }
}

} // namespace
