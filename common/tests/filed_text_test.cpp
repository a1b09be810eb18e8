/*
 * Checks text before it is filed, reads the server's answer to a filing and words the message for
 * a refusal. A problem found in the text comes back as a message that names the field and the
 * offending character, and no problem as an empty optional. The answer's first caret piece decides
 * whether the filing was refused, and the refusal message then lists what had already been filed.
 */
#include "common/filed_text.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(FiledTextTest, RefusesWhatTheServerWouldStoreOtherwise) {
    struct Case {
        QString text;
        // A piece is refused when it holds "^", while a value may hold it; characters outside 1252
        // are refused in either kind.
        FiledTextKind kind;
        bool refused;
        QString named; // a part of the message
    };
    const Case cases[] = {
        {QStringLiteral("call before noon"), FiledTextKind::piece, false, {}},
        {QStringLiteral(""), FiledTextKind::piece, false, {}},
        {QStringLiteral("second^line"), FiledTextKind::piece, true, QStringLiteral("\"^\"")},
        {QStringLiteral("second^line"), FiledTextKind::value, false, {}},
        // 1252 holds these: the right single quote, e acute, one half.
        {QString::fromUtf8("O\u2019Brien caf\u00e9 \u00bd tab"), FiledTextKind::piece, false, {}},
        {QString::fromUtf8("dose \u2192 5 mg"), FiledTextKind::value, true,
         QString::fromUtf8("\"\u2192\"")},
        {QString::fromUtf8("smile \U0001F600"), FiledTextKind::piece, true,
         QString::fromUtf8("\"\U0001F600\"")},
    };
    for (const Case& c : cases) {
        const auto problem = FiledTextProblem(c.text, QStringLiteral("Pt Notice"), c.kind);
        EXPECT_EQ(problem.has_value(), c.refused) << c.text.toStdString();
        if (problem) {
            EXPECT_TRUE(problem->contains(QStringLiteral("\"Pt Notice\"")))
                << problem->toStdString();
            EXPECT_TRUE(problem->contains(c.named)) << problem->toStdString();
        }
    }
}

// The first piece has to be exactly "0": "01" is not a refusal, nor is an empty list or a null
// first line.
TEST(FiledTextTest, OnlyAZeroFirstPieceIsARefusal) {
    EXPECT_FALSE(ReadFilingAnswer({}).refused);
    EXPECT_FALSE(ReadFilingAnswer({QStringLiteral("1")}).refused);
    EXPECT_FALSE(ReadFilingAnswer({QString()}).refused);
    EXPECT_FALSE(ReadFilingAnswer({QStringLiteral("01^odd")}).refused);

    // The reason is everything after the first caret, so the caret before "since" stays in it.
    const FilingAnswer refused =
        ReadFilingAnswer({QStringLiteral("0^Record is locked by HOLT,SIMON^since 9:00")});
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.reason, QStringLiteral("Record is locked by HOLT,SIMON^since 9:00"));
    EXPECT_FALSE(ReadFilingAnswer({QStringLiteral("0")}).reason.isEmpty());
}

TEST(FiledTextTest, RefusalSaysWhatWasAlreadyFiled) {
    const QString none =
        FilingRefusedText(QStringLiteral("The visit"), QStringLiteral("locked"), {});
    EXPECT_TRUE(none.contains(QStringLiteral("The visit was not filed.")));
    EXPECT_TRUE(none.contains(QStringLiteral("locked")));
    EXPECT_TRUE(none.contains(QStringLiteral("Nothing was filed.")));
    const QString some =
        FilingRefusedText(QStringLiteral("The visit"), QStringLiteral("locked"),
                          {QStringLiteral("the encounter"), QStringLiteral("the record")});
    EXPECT_TRUE(some.contains(QStringLiteral("Already filed: the encounter, the record.")));
}

} // namespace
} // namespace tolvane
