#pragma once

#include <QString>
#include <QStringList>
#include <deque>

namespace tolvane {

namespace broker {
class TParams;
}

// The most recent remote calls with their parameters and answers, oldest first, for the call
// history viewer.
class CallLog {
public:
    static constexpr int kStartLimit = 10;
    static constexpr int kMainWindowLimit = 50;

    int Count() const { return static_cast<int>(m_entries.size()); }
    int Limit() const { return m_limit; }
    // Values of 0 or less are ignored.
    void SetLimit(int limit);
    // Replaces lines with entry index (0 = oldest); nothing for an index out of range.
    void LoadEntry(QStringList& lines, int index) const;

    // Before a call is logged: drops the oldest entries until one more fits the limit.
    void MakeRoom();
    void Append(QStringList entry);

private:
    std::deque<QStringList> m_entries;
    int m_limit = kStartLimit;
};

inline const QString kParamsRule =
    QStringLiteral("Params ------------------------------------------------------------------");
inline const QString kResultsRule =
    QStringLiteral("Results -----------------------------------------------------------------");

// The procedures that carry the electronic signature code: the check takes it as typed, the
// signature of a note enciphered (which the shared code table undoes). The log never shows it.
inline const QString kSignatureCheckProcedure = QStringLiteral("TOLV SIGCHECK");
inline const QString kSignRecordProcedure = QStringLiteral("DNX SIGN RECORD");
inline const QString kMaskedValue = QStringLiteral("********");
// Whether parameter index (from 0) of the procedure is written to the log as asterisks.
bool MaskedInCallLog(const QString& procedure, int index);

// The head of a log entry: the procedure, "Context: " when the current context is not the
// base one, a blank line, the parameter rule and one line per parameter ("literal", "reference"
// or "list", a tab and the value; a list's subscripts follow as tab, "(", subscript, ")=", value).
QStringList CallLogEntryHead(const QString& procedure, const QString& currentContext,
                             const QString& baseContext, const broker::TParams& params);
// The tail: a blank line, the result rule and the answer lines.
void AppendCallLogResults(QStringList& entry, const QStringList& results);

} // namespace tolvane
