/*
 * Converts text to Windows-1252 bytes and back and checks both directions, so that letter
 * characters, embedded zeros and undefined bytes come through a round trip, while what the code
 * page cannot hold turns into a question mark.
 */
#include "common/cp1252_text.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(Cp1252Text, LetterCharactersAreSingleBytesBothWays) {
    const QString text =
        QStringLiteral("Take \u00BD tablet, \u00BC or \u00BE \u2013 patient\u2019s \u20AC");
    const QByteArray bytes = ToCp1252(text);
    EXPECT_EQ(bytes, QByteArray("Take \xBD tablet, \xBC or \xBE \x96 patient\x92s \x80"));
    EXPECT_EQ(FromCp1252(bytes), text);
}

TEST(Cp1252Text, UnmappableAndBrokenTextBecomesQuestionMarks) {
    EXPECT_EQ(ToCp1252(QStringLiteral("a\u4E2D\U0001F600b")), QByteArray("a??b"));
    // A lone surrogate is not a character; it must not vanish or break the rest.
    QString lone = QStringLiteral("x");
    lone += QChar(0xD800);
    lone += QLatin1Char('y');
    EXPECT_EQ(ToCp1252(lone), QByteArray("x?y"));
}

TEST(Cp1252Text, EmbeddedNulAndUndefinedBytesSurvive) {
    // The literal is split so that the b is not read as part of the hex escape, and the length is
    // given because the zero would otherwise end the array after "a".
    const QByteArray bytes("a\0\x81"
                           "b",
                           4);
    const QString text = FromCp1252(bytes);
    ASSERT_EQ(text.size(), 4);
    EXPECT_EQ(text.at(1).unicode(), 0);
    EXPECT_EQ(text.at(2).unicode(), 0x81);
    EXPECT_EQ(ToCp1252(text), bytes);
}

} // namespace
} // namespace tolvane
