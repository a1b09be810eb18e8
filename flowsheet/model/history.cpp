/*
 * Parses the history answer into entries, serves them to the grid and prepares the correction or
 * deletion of one. Load walks the answer once, using the counts in each entry line to know how
 * many comment and complication lines follow it, and fills lists that share one index per entry.
 * An edit runs from beginEdit through BuildLogCall to applyLogged, which writes the sent values
 * into the same entry. EntryLine keeps its values only as the caret-separated text and remembers
 * where the pieces end, so a change of the text must be followed by findPieces.
 */
#include "history.h"

#include "answer_lines.h"
#include "common/date_text.h"
#include "common/pieces.h"
#include "demographics.h"
#include "number_text.h"

#include <algorithm>
#include <climits>

namespace tolvane {

namespace {

// The text with its piece n (from 1) replaced; missing pieces before it are added empty.
QString WithPiece(const QString& text, QChar delimiter, int n, const QString& value) {
    // n must be 1 or more, and a value holding the delimiter would shift the pieces behind it.
    // With "a^b", piece 4 set to "x" gives "a^b^^x".
    QStringList pieces = text.split(delimiter);
    while (pieces.size() < n) {
        pieces.append(QString());
    }
    pieces[n - 1] = value;
    return pieces.join(delimiter);
}

} // namespace

// Stores end positions, not copies: "ab^c" gives 2 and 4. Empty pieces count too, and the last
// piece ends at the text's end. Positions are held as int, which is why longer texts are left out.
void EntryLine::findPieces() {
    m_piecesFound = 0;
    if (size_t(m_text.size()) > size_t(INT_MAX)) {
        return; // piece() reads such a text afresh each time
    }
    // A character 0 ends the text, as CaretPiece reads it.
    const QStringView text(m_text);
    qsizetype start = 0;
    while (m_piecesFound < kFoundPieces) {
        const qsizetype end = PieceEnd(text, start, QLatin1Char('^'));
        m_pieceEnds[m_piecesFound++] = int(end);
        if (end == text.size() || text[end].isNull()) {
            return;
        }
        start = end + 1;
    }
}

QString EntryLine::piece(int n) const {
    if (n < 1 || n > kFoundPieces || size_t(m_text.size()) > size_t(INT_MAX)) {
        return CaretPiece(m_text, n);
    }
    if (n > m_piecesFound) {
        return {};
    }
    // A piece starts one past the delimiter that ends the one before it: in "ab^c" piece 2 starts
    // at 3 and is 1 long.
    const int start = n == 1 ? 0 : m_pieceEnds[n - 2] + 1;
    return m_text.mid(start, m_pieceEnds[n - 1] - start);
}

// The view points into m_text and holds only until the line is changed or destroyed.
QStringView EntryLine::firstPiece() const {
    return QStringView(m_text).left(m_piecesFound > 0 ? m_pieceEnds[0] : 0);
}

EntryCounts EntryLine::counts() const {
    const QStringView first = firstPiece();
    const QStringView counts = first.left(PieceEnd(first, 0, QLatin1Char('|')));
    const qsizetype comma = PieceEnd(counts, 0, QLatin1Char(','));
    // Without a comma PieceEnd gives the text's size, so the start is capped there: "3|date" means
    // 3 comments and no complications, "2,1|date" means 2 and 1.
    const QStringView complications = counts.mid(std::min(comma + 1, counts.size()));
    EntryCounts result;
    result.comments = std::max(0, ReadWholeNumber(counts.left(comma)).value_or(0));
    result.complications = std::max(
        0, ReadWholeNumber(complications.left(PieceEnd(complications, 0, QLatin1Char(','))))
               .value_or(0));
    return result;
}

QString EntryLine::dateText() const {
    const QStringView first = firstPiece();
    const qsizetype bar = PieceEnd(first, 0, QLatin1Char('|'));
    if (bar == first.size()) {
        return {};
    }
    const QStringView rest = first.mid(bar + 1);
    return rest.left(PieceEnd(rest, 0, QLatin1Char('|'))).toString();
}
QString EntryLine::entryNumber() const {
    return piece(2);
}
QString EntryLine::inr() const {
    return piece(3);
}
QString EntryLine::lab() const {
    return piece(4);
}
QString EntryLine::labLocation() const {
    return Piece(lab(), QLatin1Char('|'), 1);
}
QString EntryLine::labPhone() const {
    return Piece(lab(), QLatin1Char('|'), 2);
}
QString EntryLine::labFax() const {
    return Piece(lab(), QLatin1Char('|'), 3);
}
QString EntryLine::pillStrength() const {
    return piece(5);
}
QString EntryLine::weeklyDose() const {
    return piece(6);
}
QString EntryLine::dailyMilligrams() const {
    return piece(7);
}
QString EntryLine::notice() const {
    return piece(8);
}
QString EntryLine::enteredBy() const {
    return piece(10);
}
QString EntryLine::goal() const {
    return piece(12);
}
QString EntryLine::visitCode() const {
    return piece(13);
}

void EntryLine::setEdited(const QString& date, const QString& inr, const QString& notice,
                          const QString& weeklyDose) {
    const QString first = Piece(piece(1), QLatin1Char('|'), 1) + QLatin1Char('|') + date;
    m_text = WithPiece(m_text, QLatin1Char('^'), 1, first);
    m_text = WithPiece(m_text, QLatin1Char('^'), 3, inr);
    m_text = WithPiece(m_text, QLatin1Char('^'), 6, weeklyDose);
    m_text = WithPiece(m_text, QLatin1Char('^'), 8, notice);
    // The new values can have other lengths, so the stored ends are stale until this runs. That is
    // why piece(1) is read before the first replacement; WithPiece splits the text itself and does
    // not use them.
    findPieces();
}

LabFields LabFieldsOf(const EntryLine& line) {
    return {IsOwnLab(line.labLocation()) ? QString() : line.labLocation(), line.labPhone(),
            line.labFax()};
}

QList<std::pair<QString, QString>> LogCall::listParameter() const {
    QList<std::pair<QString, QString>> items{
        {QStringLiteral("0"), patientNumber},
        {QStringLiteral("1"), entryNumber},
        {QStringLiteral("2"), date},
        {QStringLiteral("3"), inr},
        {QStringLiteral("4"), notice},
        {QStringLiteral("5"), weeklyDose},
        {QStringLiteral("6"), userNumber},
        {QStringLiteral("7"), QString::number(commentLines.size())},
    };
    // Two comment lines give "2" under subscript "7" and go to "8" and "9".
    for (qsizetype i = 0; i < commentLines.size(); ++i) {
        items.append({QString::number(8 + i), commentLines.at(i)});
    }
    return items;
}

QString LogCall::literalParameter() const {
    return removeComplications ? QStringLiteral("0") : QString();
}

LogCall BuildLogCall(const EntryEditState& state, const EntryEditValues& values,
                     const PatientContext& context, const QDateTime& now) {
    LogCall call;
    call.patientNumber = context.patientNumber;
    call.entryNumber = state.entryNumber;
    call.userNumber = context.userNumber;
    call.removeComplications = values.removeComplications;

    const QDate loaded = ReadShortDate(state.loadedDate, now.date());
    const QString loadedDate = loaded.isValid() ? ShortDateText(loaded) : state.loadedDate;
    if (values.deleteEntry) {
        call.date = loadedDate;
    } else {
        // A picker without a date leaves the entry on its date.
        call.date = values.date.isValid() ? ShortDateText(values.date) : loadedDate;
        call.inr = values.inr;
        call.notice = values.notice;
        call.weeklyDose = values.weeklyDose;
        call.commentLines = values.memo;
    }
    const QString today = ShortDateText(now.date());
    // This line comes before the edit or deletion line and is added in both cases, as
    // complications can be removed with either.
    if (values.removeComplications) {
        call.commentLines.append(QStringLiteral("Complication entry deleted by: ") +
                                 context.userName + QStringLiteral(" on ") + today);
    }
    if (values.deleteEntry) {
        call.commentLines.append(QStringLiteral("Entry deleted by: ") + context.userName +
                                 QStringLiteral(" on ") + today);
    } else {
        call.commentLines.append(kEditedPrefix + context.userName + QStringLiteral(" - ") + today +
                                 QLatin1Char(' ') + LongTimeText(now.time()));
        // The trailer set aside by beginEdit follows the new edit line, so the order is memo,
        // removal line if there is one, edit line, trailer.
        call.commentLines += state.trailer;
    }
    return call;
}

History History::Load(const QStringList& answer, QDate today) {
    History h;
    h.m_answerLineCount = int(answer.size());
    RecentInrText recent;
    int largest = 0;
    qsizetype p = 0;
    while (p < answer.size()) {
        // An empty line cannot be an entry (an answer may end with one).
        if (answer.at(p).isEmpty()) {
            ++p;
            continue;
        }
        const EntryLine line(answer.at(p));
        const int index = h.entryCount();
        const QString number = line.entryNumber();
        if (!number.isEmpty()) {
            const int value = ReadWholeNumber(number).value_or(-1);
            // The strict comparison from 0 keeps the first of equal numbers, and entries whose
            // number is missing, unreadable or below 1 do not compete. If none competes, the index
            // stays 0.
            if (value > largest) {
                largest = value;
                h.m_newestEntry = index;
            }
        }
        const EntryCounts counts = line.counts();
        // mid stops at the answer's end, so a count larger than the lines left yields just those
        // left. Empty lines inside the counted block are kept as comments.
        QStringList comments = answer.mid(p + 1, counts.comments);
        if (counts.comments == 0) {
            comments = {kNoComments};
        }
        p += 1 + qsizetype(counts.comments); // counts go up to the largest int
        QStringList complications;
        // A comment count that is too large can put p past the end, so p is checked before
        // complications are taken.
        if (counts.complications > 0 && p < answer.size()) {
            complications = answer.mid(p, counts.complications);
            p += counts.complications;
        }
        // The four lists grow together, so one index reaches the same entry in each.
        h.m_entryLines.append(line);
        h.m_TCommArr.append(comments);
        h.m_TCompArr.append(complications);
        h.m_TDUZArr.append(line.enteredBy());
        recent.addEntry(line.text(), today);
    }
    h.m_recentInrText = recent.text();
    return h;
}

int History::gridRowCount() const {
    return std::max(m_answerLineCount, entryCount() + 1);
}

int History::gridTopRow() const {
    // With 10 entries row 3 is on top, and rows 3 to 10 show the last eight.
    return entryCount() > 9 ? entryCount() - 7 : 1;
}

int History::entryOfRow(int row) const {
    // Row 0 is the header: it asks for entry -1 and so gives -1, as do rows past the last entry.
    return hasEntry(row - 1) ? row - 1 : -1;
}

HistoryRow History::row(int entry) const {
    if (!hasEntry(entry)) {
        return {};
    }
    const EntryLine& line = m_entryLines.at(entry);
    return {line.dateText(), line.inr(), line.notice(), line.weeklyDose(),
            m_TCompArr.at(entry).isEmpty() ? QString() : QStringLiteral(" *")};
}

EntryEditState History::beginEdit(int entry) const {
    if (!hasEntry(entry)) {
        return {};
    }
    const EntryLine& line = m_entryLines.at(entry);
    // An entry filed without comments holds only the placeholder, which is no comment to edit.
    const CommentsAndTrailer split =
        SplitTrailer(line.counts().comments == 0 ? QStringList() : m_TCommArr.at(entry));
    EntryEditState state;
    state.entry = entry;
    state.row = entry + 1;
    state.entryNumber = line.entryNumber();
    state.loadedDate = line.dateText();
    state.memo = split.memo;
    state.trailer = split.trailer;
    state.hasComplications = !m_TCompArr.at(entry).isEmpty();
    state.enteredBy = QStringLiteral("Entered by: ") + m_TDUZArr.at(entry);
    return state;
}

// Expects the call that was sent for this same entry. A deleted entry stays in the lists with
// empty INR, notice and weekly dose, so the indexes of the others do not move.
void History::applyLogged(int entry, const LogCall& call) {
    if (!hasEntry(entry)) {
        return;
    }
    m_entryLines[entry].setEdited(call.date, call.inr, call.notice, call.weeklyDose);
    m_TCommArr[entry] = call.commentLines;
    // The server dropped them; the grid's mark and the pane must not show them any longer.
    if (call.removeComplications) {
        m_TCompArr[entry].clear();
    }
}

} // namespace tolvane
