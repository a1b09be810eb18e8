/*
 * Works out the state of the question boxes after a click or a load, and turns that state into
 * answers for the record. Clicking and loading both go through ApplyRules, which repeats a pass of
 * the rules until the boxes stop changing. Nothing is kept between calls. The enabled flags must
 * be set before loading, since they decide which answers are taken.
 */
#include "encounter/visit_related_rules.h"

namespace tolvane {

namespace {

constexpr std::size_t At(Question q) {
    return static_cast<std::size_t>(Index(q));
}

// The rows a Yes for service connection makes moot.
constexpr Question kExposures[] = {Question::agentOrange, Question::radiation,
                                   Question::southwestAsia, Question::shipboardHazard};
// The rows that follow their applicability whatever service connection says.
constexpr Question kAlwaysAsked[] = {Question::mst, Question::headNeckCancer,
                                     Question::combatVeteran};

// Rules 2 to 4 of the click handler, once.
void ApplyRulesOnce(VisitRelatedBoxes& b, const ApplicableQuestions& applicable) {
    if (b.yesChecked(Question::serviceConnected)) {
        // The exposures are cleared before exposed is worked out below, so a Yes for service
        // connection wins over an exposure Yes.
        for (const Question q : kExposures) {
            b.yes[At(q)] = false;
            b.no[At(q)] = false;
            b.enabled[At(q)] = false;
        }
    } else {
        b.enabled[At(Question::serviceConnected)] = applicable[Question::serviceConnected];
        for (const Question q : kExposures) {
            b.enabled[At(q)] = applicable[q];
        }
    }
    for (const Question q : kAlwaysAsked) {
        b.enabled[At(q)] = applicable[q];
    }
    bool exposed = false;
    for (const Question q : kExposures) {
        exposed = exposed || b.yesChecked(q);
    }
    // An exposure Yes turns an unanswered service connection into No within the same pass; where
    // service connection does not apply, its boxes are left alone.
    if (exposed && applicable[Question::serviceConnected]) {
        b.yes[At(Question::serviceConnected)] = false;
        b.no[At(Question::serviceConnected)] = true;
    }
}

// Each change the rules make runs the handler again; a few passes always settle it.
void ApplyRules(VisitRelatedBoxes& boxes, const ApplicableQuestions& applicable) {
    // The first pass makes the changes; the second finds none left and returns.
    for (int pass = 0; pass < 4; ++pass) {
        const VisitRelatedBoxes before = boxes;
        ApplyRulesOnce(boxes, applicable);
        if (boxes == before) {
            return;
        }
    }
}

} // namespace

void EnableApplicableRows(VisitRelatedBoxes& boxes, const ApplicableQuestions& applicable) {
    boxes.enabled = applicable.applies;
}

void ApplyBoxChange(VisitRelatedBoxes& boxes, QuestionBox box,
                    const ApplicableQuestions& applicable) {
    const std::size_t row = At(box.question);
    // Unchecking a box leaves its partner alone, so a row can end with neither checked.
    if (box.yes && boxes.yes[row]) {
        boxes.no[row] = false;
    } else if (!box.yes && boxes.no[row]) {
        boxes.yes[row] = false;
    }
    ApplyRules(boxes, applicable);
}

THarloData ReadAnswers(const VisitRelatedBoxes& boxes) {
    THarloData answers;
    for (const Question q : kQuestions) {
        if (!boxes.rowEnabled(q)) {
            continue;
        }
        if (boxes.yesChecked(q)) {
            answers.setAnswer(q, kYes);
        }
        // Comes after the Yes test so that No replaces the answer set there.
        if (boxes.noChecked(q)) {
            answers.setAnswer(q, kNo);
        }
    }
    return answers;
}

void LoadAnswers(VisitRelatedBoxes& boxes, const THarloData& answers,
                 const ApplicableQuestions& applicable) {
    for (const Question q : kQuestions) {
        if (boxes.rowEnabled(q)) {
            boxes.yes[At(q)] = answers.answer(q) == kYes;
            boxes.no[At(q)] = answers.answer(q) == kNo;
        }
        // Run inside the loop, so that a row disabled by an earlier answer is skipped when its
        // turn comes.
        ApplyRules(boxes, applicable);
    }
    // Tests the record and not the box, so a recorded No is kept. The box is set before the call
    // because ApplyBoxChange reads its new state.
    if (applicable[Question::combatVeteran] && answers.answer(Question::combatVeteran) == kUnanswered) {
        boxes.yes[At(Question::combatVeteran)] = true;
        ApplyBoxChange(boxes, {Question::combatVeteran, true}, applicable);
    }
}

} // namespace tolvane
