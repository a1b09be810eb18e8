#pragma once

#include "encounter/harlo_data.h"

#include <array>

// The Yes/No rules of the visit-related question frame, on the state of its sixteen boxes:
// each row's Yes and No box and whether the row is enabled. No widgets.
namespace tolvane {

struct VisitRelatedBoxes {
    std::array<bool, kQuestionCount> yes{};
    std::array<bool, kQuestionCount> no{};
    std::array<bool, kQuestionCount> enabled{};

    bool yesChecked(Question q) const { return yes[static_cast<std::size_t>(Index(q))]; }
    bool noChecked(Question q) const { return no[static_cast<std::size_t>(Index(q))]; }
    bool rowEnabled(Question q) const { return enabled[static_cast<std::size_t>(Index(q))]; }
    bool operator==(const VisitRelatedBoxes&) const = default;
};

// One box of the frame: the Yes or the No box of a question's row.
struct QuestionBox {
    Question question;
    bool yes;
};

// Preparing the dialog: the rows whose question applies are enabled, the others disabled.
void EnableApplicableRows(VisitRelatedBoxes& boxes, const ApplicableQuestions& applicable);

// The boxes after box was checked or unchecked (boxes already holds its new state): the
// other box of a checked box's row is unchecked, then the service-connection, applicability
// and exposure rules run until nothing changes, as the shared click handler does when the
// changes it makes run it again.
void ApplyBoxChange(VisitRelatedBoxes& boxes, QuestionBox box,
                    const ApplicableQuestions& applicable);

// The answers the boxes give, row by row: 1 for an enabled checked Yes, 0 for an enabled
// checked No (which wins over Yes), -1 otherwise, so a disabled row is unanswered.
THarloData ReadAnswers(const VisitRelatedBoxes& boxes);

// The record's answers put into the enabled rows (a disabled row is left as it is), the rules
// applied after each row; an applicable combat veteran question still unanswered is then Yes.
void LoadAnswers(VisitRelatedBoxes& boxes, const THarloData& answers,
                 const ApplicableQuestions& applicable);

} // namespace tolvane
