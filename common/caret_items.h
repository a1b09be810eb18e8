#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Lists whose items are caret-delimited lines: which pieces an item shows, in which columns,
// how the items sort and which one a typed prefix finds. No widgets.
namespace tolvane {

// What an item of a lookup list shows of its line.
struct CaretColumns {
    QList<int> pieces{1}; // the pieces shown, one column each
    // Where columns 2, 3, ... start, in average character widths from the item's left edge.
    QList<int> tabPositions;

    // The shown texts of a line, one per column.
    QStringList columnsOf(const QString& line) const;
    // The columns joined by tab characters: what the list sorts by and searches.
    QString shownText(const QString& line) const;
};

// The lines ordered by their shown text, letter case ignored; equal texts keep their order.
QStringList SortedByShownText(const QStringList& lines, const CaretColumns& columns);
// Where a line goes into already sorted lines so that they stay sorted (after equal ones).
qsizetype SortedInsertPosition(const QStringList& sortedShownTexts, const QString& shownText);
// The first text that begins with prefix, letter case ignored; -1 when none (or no prefix).
int FindShownPrefix(const QStringList& shownTexts, const QString& prefix);

} // namespace tolvane
