/*
 * Cuts numbered pieces out of delimited text, counts substrings and copies or appends string
 * lists. Pieces are numbered from 1, a missing piece reads as empty, and a character 0 ends the
 * text for Piece and CountOf. The tables cover the edges of these rules, and a nested loop
 * compares Piece with QString::split.
 */
#include "common/pieces.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(Piece, Table) {
    struct Case {
        const char* text;
        // Values below 1 count as 1, so 0 and -5 both give "a".
        int n;
        const char* want;
    } cases[] = {
        {"a^b^c", 1, "a"},  {"a^b^c", 3, "c"}, {"a^b^c", 4, ""}, {"a^b^c", 0, "a"},
        {"a^b^c", -5, "a"}, {"", 1, ""},       {"", 3, ""},      {"a^^c", 2, ""},
        {"abc", 1, "abc"},  {"abc", 2, ""},    {"^x", 1, ""},    {"^x", 2, "x"},
        {"a^", 2, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Piece(QString::fromUtf8(c.text), '^', c.n), QString::fromUtf8(c.want))
            << c.text << " n=" << c.n;
    }
    // In place: a view into the text, null only past its end.
    const QString text = QStringLiteral("a^bc^");
    // "a^bc^" has an empty third piece after its last caret, which is a non-null view; the fourth
    // does not exist and is null. Piece gives an empty string in both cases.
    EXPECT_EQ(PieceView(text, '^', 2).data(), text.constData() + 2);
    EXPECT_FALSE(PieceView(text, '^', 3).isNull());
    EXPECT_TRUE(PieceView(text, '^', 4).isNull());
}

TEST(Piece, NulEndsTheText) {
    const QString text = QStringLiteral("a^b") + QChar(0) + QStringLiteral("^c");
    EXPECT_EQ(Piece(text, '^', 2), "b");
    EXPECT_EQ(Piece(text, '^', 3), "");
    EXPECT_EQ(CountOf(text, "^"), 1);
    const QString inFirst = QStringLiteral("ab") + QChar(0) + QStringLiteral("c^d");
    EXPECT_EQ(Piece(inFirst, '^', 1), "ab");
    EXPECT_EQ(Piece(inFirst, '^', 2), "");
}

// Pieces are looked for eight characters at a time: a delimiter and a character 0 at every
// place of a longer text, against a plain split of the text up to its first 0.
TEST(Piece, AgreesWithAPlainSplitAtEveryPlace) {
    const QString base = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    for (qsizetype caret = 0; caret < base.size(); ++caret) {
        // With nul equal to caret the 0 overwrites the delimiter, and with nul equal to the size
        // no 0 is set.
        for (qsizetype nul = caret; nul <= base.size(); ++nul) {
            QString text = base;
            text[caret] = QLatin1Char('^');
            if (nul < base.size()) {
                text[nul] = QChar(0);
            }
            // indexOf gives -1 when there is no 0, and left(-1) returns the whole text.
            const QStringList plain = text.left(text.indexOf(QChar(0))).split(QLatin1Char('^'));
            for (int n = 1; n <= 3; ++n) {
                ASSERT_EQ(Piece(text, '^', n), plain.value(n - 1))
                    << "caret " << caret << " nul " << nul << " n " << n;
            }
        }
    }
}

TEST(Pieces, Table) {
    EXPECT_EQ(Pieces("a^b^c", '^', 2, 3), "b^c");
    EXPECT_EQ(Pieces("a^b^c", '^', 3, 2), "");
    // Pieces past the end still add their delimiters: 2 to 4 of "a^b" is "b" and two empty pieces.
    EXPECT_EQ(Pieces("a^b", '^', 2, 4), "b^^");
    EXPECT_EQ(Pieces("a;b;c", ';', 1, 1), "a");
    EXPECT_EQ(Pieces("", '^', 1, 3), "^^");
}

TEST(CountOf, WithoutOverlap) {
    EXPECT_EQ(CountOf("aaaa", "aa"), 2);
    EXPECT_EQ(CountOf("a^b^c", "^"), 2);
    EXPECT_EQ(CountOf("abc", "x"), 0);
    EXPECT_EQ(CountOf("abc", ""), 0);
}

TEST(Lines, CopyReplacesAppendAdds) {
    QStringList target{"old"};
    CopyLines({"a", "b"}, target);
    EXPECT_EQ(target, QStringList({"a", "b"}));
    AppendLines({"c"}, target);
    EXPECT_EQ(target, QStringList({"a", "b", "c"}));
}
