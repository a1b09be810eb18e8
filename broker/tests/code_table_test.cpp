/*
 * Checks that each row of kCodeTable is a permutation of the 94 characters left when the caret is
 * taken out of the 95 from space to tilde, and that rows differ.
 */
#include "broker/code_table.h"

#include <gtest/gtest.h>

#include <set>

using tolvane::broker::kCodeTable;

TEST(CodeTable, EveryRowOrdersThePrintableCharactersWithoutCaret) {
    for (const auto row : kCodeTable) {
        ASSERT_EQ(row.size(), 94u);
        const std::set<char> seen(row.begin(), row.end());
        EXPECT_EQ(seen.size(), 94u);
        EXPECT_EQ(seen.count('^'), 0u);
        EXPECT_GE(*seen.begin(), ' ');
        EXPECT_LE(*seen.rbegin(), '~');
    }
}

TEST(CodeTable, RowsDiffer) {
    const std::set<std::string_view> rows(kCodeTable.begin(), kCodeTable.end());
    EXPECT_EQ(rows.size(), kCodeTable.size());
}
