/*
 * Keeps a bounded queue of logged calls and builds the text of their entries. CallLogEntryHead
 * starts an entry as a list of lines, AppendCallLogResults extends that same list, and Append
 * stores it. Append checks no limit itself, so MakeRoom has to run before it.
 */
#include "common/call_log.h"

#include "broker/params.h"

namespace tolvane {

using broker::TParamType;

// A lower limit drops nothing here; the surplus goes at the next MakeRoom.
void CallLog::SetLimit(int limit) {
    if (limit > 0) {
        m_limit = limit;
    }
}

void CallLog::LoadEntry(QStringList& lines, int index) const {
    // A bad index leaves the caller's lines as they were, not emptied.
    if (index < 0 || index >= Count()) {
        return;
    }
    lines = m_entries[static_cast<size_t>(index)];
}

void CallLog::MakeRoom() {
    // Stops one below the limit: with 10 entries and a limit of 10, one is dropped and 9 stay.
    while (!m_entries.empty() && Count() >= m_limit) {
        m_entries.pop_front();
    }
}

void CallLog::Append(QStringList entry) {
    m_entries.push_back(std::move(entry));
}

namespace {

QString TypeWord(TParamType type) {
    switch (type) {
    case TParamType::literal:
        return QStringLiteral("literal");
    case TParamType::reference:
        return QStringLiteral("reference");
    case TParamType::list:
        return QStringLiteral("list");
    case TParamType::global:
        return QStringLiteral("global");
    case TParamType::empty:
        return QStringLiteral("empty");
    case TParamType::stream:
        return QStringLiteral("stream");
    case TParamType::undefined:
        break;
    }
    return QStringLiteral("undefined");
}

} // namespace

// The signature check has all its parameters masked, the signing only its second one.
bool MaskedInCallLog(const QString& procedure, int index) {
    return procedure == kSignatureCheckProcedure ||
           (procedure == kSignRecordProcedure && index == 1);
}

QStringList CallLogEntryHead(const QString& procedure, const QString& currentContext,
                             const QString& baseContext, const broker::TParams& params) {
    QStringList entry{procedure};
    if (currentContext != baseContext) {
        entry << QStringLiteral("Context: ") + currentContext;
    }
    entry << QStringLiteral(" ") << kParamsRule;
    for (int i = 0; i < params.Count(); ++i) {
        const broker::TParamRecord* param = params.At(i);
        if (param == nullptr) {
            continue;
        }
        // The index counts skipped null parameters too, so the mask stays on the right position.
        const bool masked = MaskedInCallLog(procedure, i);
        entry << TypeWord(param->ParamType) + '\t' + (masked ? kMaskedValue : param->Value);
        // The parameter's own value line comes first; the mask covers each list value as well.
        if (param->ParamType == TParamType::list) {
            for (const auto& [subscript, value] : param->Mult.Entries()) {
                entry << QStringLiteral("\t(") + subscript + QStringLiteral(")=") +
                             (masked ? kMaskedValue : value);
            }
        }
    }
    return entry;
}

void AppendCallLogResults(QStringList& entry, const QStringList& results) {
    entry << QStringLiteral(" ") << kResultsRule;
    entry.append(results);
}

} // namespace tolvane
