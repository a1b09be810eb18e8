// Fuzzes the note answers: the note number of "DNX CREATE RECORD" and the reason of its
// refusal, and whether "DNX UPDATE RECORD" succeeded.
#include "answer_input.h"
#include "documents/notes/note_calls.h"

using namespace tolvane;
using tolvane::fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList answer = fuzzing::AnswerFrom(data, size);
    for (const QString& line : answer) {
        const QString number = NoteNumberOf(line);
        // A note number is a positive whole number, or there is none.
        Check(number.isEmpty() || (number.toLongLong() > 0 && !number.startsWith(u'0')));
        Check(!CreationRefusalReason(line).isEmpty());
        (void)UpdateSucceeded(line);
    }
    return 0;
}
