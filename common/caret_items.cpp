/*
 * Turns caret-delimited lines into tab-joined shown texts, and sorts and searches by those.
 * Sorting and insertion compare with the same ShownLess, so a line put at the found position keeps
 * the order made by SortedByShownText.
 */
#include "caret_items.h"

#include "pieces.h"

#include <algorithm>

namespace tolvane {

namespace {

bool ShownLess(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

QStringList CaretColumns::columnsOf(const QString& line) const {
    QStringList columns;
    for (const int piece : pieces) {
        columns.append(Piece(line, QLatin1Char('^'), piece));
    }
    return columns;
}

QString CaretColumns::shownText(const QString& line) const {
    return columnsOf(line).join(QLatin1Char('\t'));
}

QStringList SortedByShownText(const QStringList& lines, const CaretColumns& columns) {
    // Each shown text is built once beside its line, because the sort compares it repeatedly.
    QList<std::pair<QString, QString>> keyed;
    keyed.reserve(lines.size());
    for (const QString& line : lines) {
        keyed.append({columns.shownText(line), line});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return ShownLess(a.first, b.first); });
    QStringList sorted;
    sorted.reserve(keyed.size());
    for (const auto& [shown, line] : keyed) {
        sorted.append(line);
    }
    return sorted;
}

qsizetype SortedInsertPosition(const QStringList& sortedShownTexts, const QString& shownText) {
    // The binary search needs texts already ordered by ShownLess. For "Adams", "Smith" and a new
    // "smith" it gives 2.
    return std::upper_bound(sortedShownTexts.begin(), sortedShownTexts.end(), shownText,
                            ShownLess) -
           sortedShownTexts.begin();
}

int FindShownPrefix(const QStringList& shownTexts, const QString& prefix) {
    // Any text starts with an empty prefix, so without this test the first item would be found.
    if (prefix.isEmpty()) {
        return -1;
    }
    for (qsizetype i = 0; i < shownTexts.size(); ++i) {
        if (shownTexts.at(i).startsWith(prefix, Qt::CaseInsensitive)) {
            return int(i);
        }
    }
    return -1;
}

} // namespace tolvane
