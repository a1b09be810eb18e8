/*
 * Turns the visit answers into the encounter string, reads from a server line which questions
 * apply, and finds the first applicable question still lacking an answer. A question's position in
 * the enum serves as array index, tag index and group number, so the enum, kQuestions and the tag
 * table must keep the same order. The functions hold no changing state; the dialog passes in the
 * record, the applicable questions and the state of the service-connection box.
 */
#include "encounter/harlo_data.h"

#include "common/pieces.h"

namespace tolvane {

QString QuestionTag(Question q) {
    static const std::array<QString, kQuestionCount> kTags = {
        QStringLiteral("SC"),  QStringLiteral("AO"),  QStringLiteral("IR"), QStringLiteral("EC"),
        QStringLiteral("MST"), QStringLiteral("HNC"), QStringLiteral("CV"), QStringLiteral("SHAD")};
    return kTags[static_cast<std::size_t>(Index(q))];
}

QString THarloData::EncounterString() const {
    QString text;
    for (const Question q : kQuestions) {
        text += u'^' + QuestionTag(q) + u'~';
        // The tag is written in either case, so an unanswered MST gives "^MST~" and a No gives
        // "^MST~0"; -1 itself never reaches the string.
        if (answer(q) != kUnanswered) {
            text += QString::number(answer(q));
        }
    }
    return text;
}

bool ApplicableQuestions::any() const {
    for (const bool a : applies) {
        if (a) {
            return true;
        }
    }
    return false;
}

ApplicableQuestions ReadApplicableQuestions(const QString& firstLine) {
    ApplicableQuestions result;
    for (const Question q : kQuestions) {
        // Pieces count from 1 and the enum from 0: mst has index 4 and is read from the fifth
        // group.
        const QString group = Piece(firstLine, u';', Index(q) + 1);
        result.applies[static_cast<std::size_t>(Index(q))] =
            Piece(group, u'^', 1) == QLatin1String("1");
    }
    return result;
}

std::optional<AnswerCheckFailure> CheckAnswers(const THarloData& answers,
                                               const ApplicableQuestions& applicable,
                                               bool scYesChecked) {
    struct Check {
        Question question;
        bool excusedBySc; // a Yes for service connection makes the question moot
        const char* caption;
        const char* subject;
    };
    // In the order the dialog checks them; combat veteran shares service connection's caption.
    static constexpr Check kChecks[] = {
        {Question::serviceConnected, false, "Service Connection Required",
         "Service Connected Condition"},
        {Question::agentOrange, true, "Agent Orange Exposure Required", "Agent Orange Exposure"},
        {Question::radiation, true, "Ionizing Radiation Required", "Ionizing Radiation"},
        {Question::southwestAsia, true, "Southwest Asia Condition Required",
         "Southwest Asia Condition"},
        {Question::mst, false, "MST Required", "MST"},
        {Question::headNeckCancer, false, "Head and/or Neck Cancer Required",
         "Head and/or Neck Cancer"},
        {Question::combatVeteran, false, "Service Connection Required", "Combat Veteran"},
        {Question::shipboardHazard, true, "Shipboard Hazard and Defence Required",
         "Shipboard Hazard and Defence"},
    };
    for (const Check& c : kChecks) {
        // The excuse goes by the flag passed in, not by the stored service-connection answer. With
        // the flag set, an open Agent Orange question passes, while an open MST question still
        // fails.
        if (applicable[c.question] && answers.answer(c.question) == kUnanswered &&
            !(c.excusedBySc && scYesChecked)) {
            return AnswerCheckFailure{QString::fromLatin1(c.caption),
                                      QStringLiteral("Need to choose Yes or No for %1 to receive "
                                                     "Harlo credit.")
                                          .arg(QString::fromLatin1(c.subject))};
        }
    }
    return std::nullopt;
}

} // namespace tolvane
