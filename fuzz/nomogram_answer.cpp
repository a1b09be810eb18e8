// Fuzzes the clinic's dose-change table ("TOLV2 NOMOGRAM") and the suggestions made from it:
// a table that is not usable never gives advice, and only advice gives a line for the note.
#include "answer_input.h"
#include "flowsheet/model/nomogram.h"

#include <QLocale>

using namespace tolvane;
using tolvane::fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList answer = fuzzing::AnswerFrom(data, size);
    const NomogramTable table = ReadNomogram(answer);
    Check(!table.usable() || table.rows.size() <= kMostNomogramRows);
    // The INRs and goals of the window, and the answer's own last line as either, so that odd
    // texts reach the suggestion too.
    const QString last = answer.isEmpty() ? QString() : answer.last();
    QStringList inrs = {QStringLiteral("0.8"), QStringLiteral("2.5"), QStringLiteral("3.6"),
                        QStringLiteral("12"), last};
    QStringList goals = {QStringLiteral("2.0-3.0"), QStringLiteral("2.5-3.5"), last};
    for (const QString& inr : inrs) {
        for (const QString& goal : goals) {
            SuggestionInputs in;
            in.inr = {inr, QStringLiteral("03/10/2026")};
            in.goal = goal;
            in.lastEntryDate = QStringLiteral("03/03/2026");
            in.filedWeeklyMilligrams = FiledWeeklyMilligrams(last);
            in.pillStrength = 5;
            in.today = QDate(2026, 3, 10);
            const ProtocolSuggestion s = SuggestDoseChange(table, in, QLocale::c());
            Check(table.usable() || s.kind != ProtocolSuggestion::Kind::advice);
            Check(s.kind == ProtocolSuggestion::Kind::advice || s.noteLine().isEmpty());
        }
    }
    return 0;
}
