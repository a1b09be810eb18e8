#pragma once

// Whether an INR lies in its goal range: the rule by which the window header colours the last
// INR and the server counts percent in goal. The client's and the server's tests both read this
// one table, so the two cannot drift apart. Plain C++: the server's tests have no Qt.
namespace tolvane::testing {

enum class GoalJudgement {
    inGoal,
    outOfGoal,
    notJudged, // no value or goal that can be read: the header keeps its colours, the count
               // leaves the value out
};

struct InrGoalCase {
    const char* value;
    const char* goal;
    GoalJudgement judged;
};

inline constexpr InrGoalCase kInrGoalCases[] = {
    {"2.5", "2.0-3.0", GoalJudgement::inGoal},
    // A bound is in goal.
    {"2.0", "2.0-3.0", GoalJudgement::inGoal},
    {"3.0", "2.0-3.0", GoalJudgement::inGoal},
    {"3.1", "2.0-3.0", GoalJudgement::outOfGoal},
    {"1.9", "2.0-3.0", GoalJudgement::outOfGoal},
    // Bounds that have no exact binary form are still in goal; values are compared in single
    // precision, so one typed like a bound is the bound.
    {"2.1", "2.1-3.1", GoalJudgement::inGoal},
    {"3.1", "2.1-3.1", GoalJudgement::inGoal},
    {"1.8", "1.8-2.8", GoalJudgement::inGoal},
    {"3.0000001", "2.0-3.0", GoalJudgement::inGoal},
    // A value with a sign is beyond what the lab could measure, not a value in the range.
    {">3.0", "2.0-3.0", GoalJudgement::outOfGoal},
    {">2.5", "2.0-3.0", GoalJudgement::outOfGoal},
    {"<2.5", "2.0-3.0", GoalJudgement::outOfGoal},
    {">10", "2.0-3.0", GoalJudgement::outOfGoal},
    {"<0.8", "2.0-3.0", GoalJudgement::outOfGoal},
    {">10.0", "", GoalJudgement::outOfGoal},
    {"<1", "other", GoalJudgement::outOfGoal},
    // Nothing to judge by.
    {"", "2.0-3.0", GoalJudgement::notJudged},
    {"CANC", "2.0-3.0", GoalJudgement::notJudged},
    {"2.5", "", GoalJudgement::notJudged},
    {"2.5", "other", GoalJudgement::notJudged},
    {"2.5", "OTHER", GoalJudgement::notJudged},
    {"2.5", "2.0", GoalJudgement::notJudged},
    {"2.5", "x-3.0", GoalJudgement::notJudged},
    {"2.5", "2.0-", GoalJudgement::notJudged},
    // The goal's first two parts at "-" are its bounds.
    {"2.5", "2.0-3.0-4.0", GoalJudgement::inGoal},
    // Bounds given the wrong way round leave no value in goal.
    {"2.5", "3.0-2.0", GoalJudgement::outOfGoal},
};

} // namespace tolvane::testing
