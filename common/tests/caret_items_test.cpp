/*
 * Checks how caret-separated lines become display columns, how lines are sorted and new texts
 * placed without regard to case, and how a typed prefix finds its entry.
 */
#include "common/caret_items.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(CaretItems, ColumnsShowTheChosenPieces) {
    const QString line = "Atrial fibrillation^427.31^extra";
    struct Case {
        QList<int> pieces;
        QString shown;
    } cases[] = {
        {{1}, "Atrial fibrillation"},
        {{2}, "427.31"},
        {{2, 1}, "427.31\tAtrial fibrillation"},
        {{1, 5}, "Atrial fibrillation\t"}, // a piece past the end is an empty column
    };
    for (const auto& c : cases) {
        EXPECT_EQ((CaretColumns{c.pieces, {}}.shownText(line)), c.shown);
    }
}

TEST(CaretItems, SortingIgnoresCaseAndKeepsEqualTextsInOrder) {
    const CaretColumns byName{{1}, {}};
    // "East^2" and "east^5" compare equal, so they must come out in the order they went in.
    const QStringList lines{"main^1", "East^2", "Main^3", "cardiology^4", "east^5"};
    EXPECT_EQ(SortedByShownText(lines, byName),
              (QStringList{"cardiology^4", "East^2", "east^5", "main^1", "Main^3"}));
    // Sorted by what is shown, not by the whole line.
    EXPECT_EQ(SortedByShownText({"b^1", "a^2"}, CaretColumns{{2}, {}}),
              (QStringList{"b^1", "a^2"}));

    const QStringList sorted{"Alpha", "beta", "Delta"};
    // A new text goes behind entries that compare equal: "BETA" gets position 2, after "beta" at
    // 1. The list has to be sorted already.
    EXPECT_EQ(SortedInsertPosition(sorted, "Gamma"), 3);
    EXPECT_EQ(SortedInsertPosition(sorted, "BETA"), 2);
    EXPECT_EQ(SortedInsertPosition(sorted, "a"), 0);
}

TEST(CaretItems, PrefixFindsTheFirstMatchIgnoringCase) {
    const QStringList shown{"Deep vein thrombosis", "Mechanical heart valve", "mechanical mitral"};
    EXPECT_EQ(FindShownPrefix(shown, "MECH"), 1);
    EXPECT_EQ(FindShownPrefix(shown, "mechanical m"), 2);
    EXPECT_EQ(FindShownPrefix(shown, "deep vein thrombosis"), 0);
    EXPECT_EQ(FindShownPrefix(shown, "vein"), -1);
    // An empty prefix finds nothing, although every text starts with it.
    EXPECT_EQ(FindShownPrefix(shown, ""), -1);
    EXPECT_EQ(FindShownPrefix({}, "a"), -1);
}
