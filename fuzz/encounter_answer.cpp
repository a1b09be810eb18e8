// Fuzzes the encounter and filing answers: the questions that apply ("QLWHARLO SCSEL") and
// what a filing procedure answered ("1", "0^reason" or anything else).
#include "answer_input.h"
#include "common/filed_text.h"
#include "encounter/harlo_data.h"

using namespace tolvane;
using tolvane::fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList answer = fuzzing::AnswerFrom(data, size);
    const ApplicableQuestions questions =
        ReadApplicableQuestions(answer.isEmpty() ? QString() : answer.first());
    THarloData answers;
    (void)CheckAnswers(answers, questions, false);
    (void)CheckAnswers(answers, questions, true);

    const FilingAnswer filing = ReadFilingAnswer(answer);
    // A refusal always says why, the server's words or ours.
    Check(!filing.refused || (!answer.isEmpty() && !filing.reason.trimmed().isEmpty()));
    (void)FilingRefusedText(QStringLiteral("The entry"), filing.reason, answer);
    return 0;
}
