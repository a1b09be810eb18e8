#pragma once

#include "patient_context.h"
#include "trailer.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>

// The patient's flowsheet history as "TOLV1 FLOWTT" answers it, and the correction or deletion
// of one entry with "TOLV1 LOG".
namespace tolvane {

// The comment and complication line counts of an entry line: piece 1 is "c,k|date".
struct EntryCounts {
    int comments = 0;      // not a number or below 0: none
    int complications = 0; // missing, not a number or below 1: none
};

// One entry line of the history, with its pieces by name.
class EntryLine {
public:
    EntryLine() { findPieces(); }
    explicit EntryLine(QString text) : m_text(std::move(text)) { findPieces(); }

    const QString& text() const { return m_text; }
    QString piece(int n) const;

    EntryCounts counts() const;
    QString dateText() const;    // piece 1 after the "|"
    QString entryNumber() const; // piece 2
    QString inr() const;         // piece 3, empty when no INR was drawn
    QString lab() const;         // piece 4: location | phone | fax
    QString labLocation() const;
    QString labPhone() const;
    QString labFax() const;
    QString pillStrength() const;    // piece 5
    QString weeklyDose() const;      // piece 6, milligrams or "---"
    QString dailyMilligrams() const; // piece 7: Sunday | ... | Saturday
    QString notice() const;          // piece 8
    QString enteredBy() const;       // piece 10
    QString goal() const;            // piece 12, the INR goal of the visit
    QString visitCode() const;       // piece 13

    // The entry after a correction: its date, INR, notice and weekly dose replaced.
    void setEdited(const QString& date, const QString& inr, const QString& notice,
                   const QString& weeklyDose);

private:
    // Where each of the first pieces ends, found once: an entry's pieces are read many times
    // during a load, and each read would walk the line again.
    void findPieces();
    QStringView firstPiece() const;
    static constexpr int kFoundPieces = 13;
    QString m_text;
    std::array<int, kFoundPieces> m_pieceEnds{}; // the "^" after the piece, or the text's end
    int m_piecesFound = 0; // fewer when the text (or a character 0) ends before
};

// The outside-lab fields the record load fills from the last entry: phone and fax always, the
// location only when it is not the hospital's own lab.
struct LabFields {
    QString location;
    QString phone;
    QString fax;
    bool operator==(const LabFields&) const = default;
};
LabFields LabFieldsOf(const EntryLine& line);

// The five cells of an entry's grid row.
struct HistoryRow {
    QString date;
    QString inr;
    QString notice;
    QString weeklyDose;
    QString comp; // " *" when the entry has complications
    bool operator==(const HistoryRow&) const = default;
};

// What a row's edit starts from: the loaded values and the comments split from their trailer.
struct EntryEditState {
    int entry = -1;
    int row = 0; // grid row (entry + 1)
    QString entryNumber;
    QString loadedDate;  // date text as loaded
    QStringList memo;    // the comments the user edits
    QStringList trailer; // set aside, put back unchanged behind the edit; may be empty
    bool hasComplications = false;
    QString enteredBy; // "Entered by: " + the entry's author
};

// The values of the edit group when OK is pressed.
struct EntryEditValues {
    QDate date;
    QString inr;
    QString notice;
    QString weeklyDose;
    QStringList memo;
    bool removeComplications = false;
    bool deleteEntry = false;
};

// The two parameters of "TOLV1 LOG" as plain data, with the values that the history then shows.
struct LogCall {
    QString patientNumber;
    QString entryNumber;
    QString date; // short date form
    QString inr;
    QString notice;
    QString weeklyDose;
    QString userNumber;
    QStringList commentLines;
    bool removeComplications = false;

    // Parameter 1: subscripts "0" to "7", then one per comment line from "8".
    QList<std::pair<QString, QString>> listParameter() const;
    // Parameter 2: "0" when the complications are to be removed, otherwise empty.
    QString literalParameter() const;
};

// The call for an edit. A deletion sends the loaded date, no INR, notice or weekly dose, and as
// comments only the removal and deletion lines.
LogCall BuildLogCall(const EntryEditState& state, const EntryEditValues& values,
                     const PatientContext& context, const QDateTime& now);

// The history in memory: entry lines in answer order with their comments, complications and
// authors, one element each per entry.
class History {
public:
    // Comment lines of an entry without comments.
    static inline const QString kNoComments = QStringLiteral("none");

    // Today places two-digit years and decides which entries are recent outside INRs.
    static History Load(const QStringList& answer, QDate today);

    bool isEmpty() const { return m_entryLines.isEmpty(); }
    int entryCount() const { return int(m_entryLines.size()); }
    bool hasEntry(int entry) const { return entry >= 0 && entry < entryCount(); }
    const QList<EntryLine>& entryLines() const { return m_entryLines; }
    const QList<QStringList>& TCommArr() const { return m_TCommArr; }
    const QList<QStringList>& TCompArr() const { return m_TCompArr; }
    const QStringList& TDUZArr() const { return m_TDUZArr; }

    // The entry with the largest entry number; -1 without entries.
    int newestEntry() const { return isEmpty() ? -1 : m_newestEntry; }
    // The last entry in answer order; -1 without entries.
    int lastEntry() const { return entryCount() - 1; }
    // The recent INR text for "TOLV1 OUTINR".
    const QString& recentInrText() const { return m_recentInrText; }

    // Grid rows including the header row: the answer's line count, at least entries + 1.
    int gridRowCount() const;
    // The first data row in view: more than 9 entries leave the last eight in view.
    int gridTopRow() const;
    // Entry i is shown in grid row i + 1; a row that holds no entry gives -1.
    int entryOfRow(int row) const;
    // The cells of an entry's row; empty for an index that is no entry.
    HistoryRow row(int entry) const;

    // The start of editing an entry; entry -1 for an index that is no entry.
    EntryEditState beginEdit(int entry) const;
    // After "TOLV1 LOG" returned: the entry shows the values sent and its comments become the
    // lines sent; removed complications are gone.
    void applyLogged(int entry, const LogCall& call);

private:
    QList<EntryLine> m_entryLines;
    QList<QStringList> m_TCommArr;
    QList<QStringList> m_TCompArr;
    QStringList m_TDUZArr;
    int m_newestEntry = 0;
    int m_answerLineCount = 0;
    QString m_recentInrText = QStringLiteral("^");
};

} // namespace tolvane
