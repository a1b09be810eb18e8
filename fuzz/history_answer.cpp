// Fuzzes the history load: any answer gives arrays of one element per entry, and every entry
// can be shown, edited and logged without touching memory outside the history.
#include "flowsheet/model/history.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

using namespace tolvane;

namespace {

// Aborts rather than using assert, which a build with NDEBUG would drop; the fuzzer reports the
// abort as a crash.
void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Empty input still gives one empty line, so Load is never handed an empty list here.
    const QStringList answer = text.split(QLatin1Char('\n'));
    // A fixed date makes a saved input behave the same on any day.
    const QDate today(2025, 3, 4);
    History history = History::Load(answer, today);

    const int entries = history.entryCount();
    Check(history.TCommArr().size() == entries && history.TCompArr().size() == entries &&
          history.TDUZArr().size() == entries);
    // Entry n sits in row n + 1, as the loop below checks, so the grid needs at least one row more
    // than there are entries.
    Check(history.gridRowCount() >= entries + 1);
    Check(entries == 0 ? history.newestEntry() == -1
                       : history.newestEntry() >= 0 && history.newestEntry() < entries);

    PatientContext context;
    context.patientNumber = QStringLiteral("7");
    context.userNumber = QStringLiteral("42");
    context.userName = QStringLiteral("NURSE,PAT");
    const QDateTime now(today, QTime(9, 30));
    for (int entry = 0; entry < entries; ++entry) {
        (void)history.row(entry);
        const EntryEditState state = history.beginEdit(entry);
        Check(state.entry == entry && state.row == entry + 1);
        EntryEditValues values;
        values.date = today;
        values.memo = state.memo;
        // The two remainders mix the cases: entry 0 sets neither flag, 1 removes complications, 2
        // deletes, and 5 does both.
        values.removeComplications = entry % 2 == 1;
        values.deleteEntry = entry % 3 == 2;
        const LogCall call = BuildLogCall(state, values, context, now);
        // Eight fixed elements, then one per comment line: three comment lines make 11.
        Check(call.listParameter().size() == 8 + call.commentLines.size());
        // The change stays in the history, so later entries are edited in one that has already
        // been altered.
        history.applyLogged(entry, call);
        Check(history.TCommArr().at(entry) == call.commentLines);
    }
    return 0;
}
