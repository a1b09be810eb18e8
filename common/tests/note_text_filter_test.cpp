/*
 * Runs note text through a cleaner that leaves one line of Latin-1 text and compares the results
 * with a table. Tabs are expanded to stops, line-break characters turn into blanks, other low
 * control codes disappear, and C1 controls and characters beyond Latin-1 show as question marks.
 * Blanks at the end shrink to one.
 */
#include "common/note_text_filter.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(CleanNoteText, Table) {
    struct Case {
        const char* name;
        // A QString rather than a C string, so that a row can hold characters 0 without being cut
        // off.
        QString text;
        // A tab adds one blank or more: "ab" at width 8 gets 6, "abcdefgh" already stands on a
        // stop and gets 8. A width of 0 acts as 1.
        int tabWidth;
        QString want;
    } cases[] = {
        {"tab to next stop", QStringLiteral("ab\tc"), 8, QStringLiteral("ab      c")},
        {"tab on a stop is a full width", QStringLiteral("abcdefgh\tx"), 8,
         QStringLiteral("abcdefgh        x")},
        {"leading tab", QStringLiteral("\tx"), 4, QStringLiteral("    x")},
        {"two tabs", QStringLiteral("a\t\tb"), 4, QStringLiteral("a       b")},
        {"tab width below one", QStringLiteral("a\tb"), 0, QStringLiteral("a b")},
        {"three trailing blanks become one", QStringLiteral("done   "), 8, QStringLiteral("done ")},
        {"trailing tab becomes one blank", QStringLiteral("x\t"), 8, QStringLiteral("x ")},
        {"crlf gives two blanks", QStringLiteral("a\r\nb"), 8, QStringLiteral("a  b")},
        {"no-break space", QStringLiteral("a\u00A0b"), 8, QStringLiteral("a b")},
        {"latin-1 letters and fractions kept", QStringLiteral("\u00BD \u00E9\u00FF\u00A1"), 8,
         QStringLiteral("\u00BD \u00E9\u00FF\u00A1")},
        {"delete kept", QStringLiteral("a\u007Fb"), 8, QStringLiteral("a\u007Fb")},
        {"1252 high range shown as ?", QStringLiteral("patient\u2019s \u20AC\u2013"), 8,
         QStringLiteral("patient?s ??")},
        {"c1 control shown as ?", QStringLiteral("a\u0085b"), 8, QStringLiteral("a?b")},
        {"outside 1252 shown as one ?", QStringLiteral("a\u4E2D\U0001F600b"), 8,
         QStringLiteral("a??b")},
        {"control codes dropped", QStringLiteral("a\u0001\u0008\u000B\u000C\u001Fb"), 8,
         QStringLiteral("ab")},
        // Pasted text with a stray NUL keeps the rest of the note.
        {"nul dropped alone", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") + QChar(0), 8,
         QStringLiteral("abcd")},
        {"empty", QString(), 8, QString()},
        {"only blanks", QStringLiteral("   "), 8, QStringLiteral(" ")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanNoteText(c.text, c.tabWidth), c.want) << c.name;
    }
}

// Counting input characters would go wrong here: the second tab is input position 4, on a stop of
// width 4, and would get 4 blanks; in the expanded text it stands at column 6 and gets 2.
TEST(CleanNoteText, TabStopsCountExpandedTextNotInput) {
    // The second tab's stop depends on the blanks the first one produced.
    EXPECT_EQ(CleanNoteText(QStringLiteral("a\tbc\td"), 4), QStringLiteral("a   bc  d"));
    // A line break is one blank in the result and counts toward the next stop.
    EXPECT_EQ(CleanNoteText(QStringLiteral("ab\n\tc"), 4), QStringLiteral("ab  c"));
}
