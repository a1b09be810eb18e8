#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The encounter record: the eight visit-related answers and the encounter string made from
// them, which questions apply to the patient, and the checks the encounter dialog makes
// before it accepts the answers. No widgets.
namespace tolvane {

// The eight visit-related questions, in the order of the encounter string.
enum class Question {
    serviceConnected, // "SC"
    agentOrange,      // "AO"
    radiation,        // "IR": ionizing radiation
    southwestAsia,    // "EC": Southwest Asia conditions
    mst,              // "MST"
    headNeckCancer,   // "HNC"
    combatVeteran,    // "CV"
    shipboardHazard,  // "SHAD"
};
inline constexpr int kQuestionCount = 8;
inline constexpr std::array<Question, kQuestionCount> kQuestions = {
    Question::serviceConnected, Question::agentOrange,    Question::radiation,
    Question::southwestAsia,    Question::mst,            Question::headNeckCancer,
    Question::combatVeteran,    Question::shipboardHazard};

inline constexpr int Index(Question q) {
    return static_cast<int>(q);
}
// The question's tag in the encounter string.
QString QuestionTag(Question q);

// Answers: -1 not answered, 0 No, 1 Yes.
inline constexpr std::int32_t kUnanswered = -1;
inline constexpr std::int32_t kNo = 0;
inline constexpr std::int32_t kYes = 1;

// The encounter record of the run: created with every answer unanswered; only the encounter
// dialog's OK changes the answers, so they carry from one completion attempt to the next.
class THarloData {
public:
    std::int32_t answer(Question q) const { return m_answers[static_cast<std::size_t>(Index(q))]; }
    void setAnswer(Question q, std::int32_t value) {
        m_answers[static_cast<std::size_t>(Index(q))] = value;
    }

    // "^SC~1^AO~^IR~..." in the order of the questions, an unanswered one with an empty value.
    QString EncounterString() const;

    bool operator==(const THarloData&) const = default;

private:
    std::array<std::int32_t, kQuestionCount> m_answers{kUnanswered, kUnanswered, kUnanswered,
                                                        kUnanswered, kUnanswered, kUnanswered,
                                                        kUnanswered, kUnanswered};
};

// Which questions apply to the patient at this visit ("QLWHARLO SCSEL"), and whether any does.
struct ApplicableQuestions {
    std::array<bool, kQuestionCount> applies{};

    bool operator[](Question q) const { return applies[static_cast<std::size_t>(Index(q))]; }
    bool any() const;
    bool operator==(const ApplicableQuestions&) const = default;
};

// The first answer line of "QLWHARLO SCSEL": eight ";" groups, one per question; a question
// applies when its group's first "^" piece is exactly "1". A missing group does not apply.
ApplicableQuestions ReadApplicableQuestions(const QString& firstLine);

// A check of the dialog's OK that failed: the warning shown, and the dialog comes back.
struct AnswerCheckFailure {
    QString caption;
    QString message;
    bool operator==(const AnswerCheckFailure&) const = default;
};

// The dialog's checks in their order; the first that fails, or nothing when the answers may be
// filed. scYesChecked: the frame's "Service Connected Condition Yes" box, which excuses the
// exposure questions.
std::optional<AnswerCheckFailure> CheckAnswers(const THarloData& answers,
                                               const ApplicableQuestions& applicable,
                                               bool scYesChecked);

} // namespace tolvane
