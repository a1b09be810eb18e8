/*
 * Checks how the kinds of complication ticked for a patient, with an optional comment, become a
 * number, a text and the lines that are filed. The tests build a pending complication with one
 * helper and read its code and text, then pass it to the functions that make the visit line, the
 * text filed alone and the problem report. Further cases cover what ticking a kind does to the
 * comment box. Dates are fixed, so no result depends on the day of the run.
 */
#include "flowsheet/model/complication.h"

#include <gtest/gtest.h>

using namespace tolvane;
using K = ComplicationKind;

namespace {

// Builds a complication dated 8 March 2026. Giving comment lines also checks the comment box;
// commenting checks it with no lines, for the cases of an empty comment.
PendingComplication With(std::initializer_list<K> kinds, QStringList comment = {},
                         bool commenting = false) {
    PendingComplication c;
    for (const K kind : kinds) {
        c.set(kind, true);
    }
    // This has to come before the move below, which may leave the list empty.
    c.comment = commenting || !comment.isEmpty();
    c.commentLines = std::move(comment);
    c.date = QDate(2026, 3, 8);
    return c;
}

} // namespace

TEST(Complication, CodeAndTextFromTheKindsChecked) {
    // The code adds 1 for a major kind, 10 for a minor bleed and 100 for a thrombosis. Three major
    // kinds with both others give 3 + 10 + 100 = 113. In the text each item ends with "^", and
    // comment lines come last with "C:" in front.
    const struct {
        PendingComplication complication;
        int code;
        QString text;
    } cases[] = {
        {With({}), 0, ""},
        {With({K::minorBleed}), 10, "Minor Bleed^"},
        {With({K::death, K::hospitalization}), 2, "MB:Death^MB:Resulting in hospitalization^"},
        {With({K::thrombosis}, {"first line", "second line"}), 100,
         "Thrombotic event^C:first line^C:second line^"},
        {With({K::death}, {"found at home"}), 1, "MB:Death^C:found at home^"},
        // "Other" has no item of its own: without a comment the text is empty.
        {With({K::otherMajor}, {}, true), 1, ""},
        // The items follow the fixed order, not the order of checking.
        {With({K::thrombosis, K::minorBleed, K::transfusion, K::hemoglobinDrop, K::criticalArea}),
         113,
         "MB:Bleed into critical area or organ^MB:Drop in hemoglobin of 2gm/dl or more^"
         "MB:Requiring transfusion of 2 or more units^Minor Bleed^Thrombotic event^"},
        // Comment lines are left out while the comment box is unchecked.
        {[] {
             PendingComplication c = With({K::minorBleed}, {"kept aside"});
             c.comment = false;
             return c;
         }(),
         10, "Minor Bleed^"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.complication.code(), c.code) << c.text.toStdString();
        EXPECT_EQ(c.complication.pending(), c.code > 0);
        EXPECT_EQ(c.complication.text(), c.text);
    }
    // All eight kinds at once: six major ones, 10 and 100 make 116.
    EXPECT_EQ(With({K::death, K::criticalArea, K::hospitalization, K::hemoglobinDrop,
                    K::transfusion, K::otherMajor, K::minorBleed, K::thrombosis})
                  .code(),
              116);
}

TEST(Complication, CommentBoxFollowsOtherAndThrombosis) {
    // Checking either kind checks the comment box whether or not a comment exists; unchecking
    // clears the box only when the comment is empty. Other kinds leave it alone.
    const struct {
        K kind;
        bool checked;
        bool commentEmpty;
        CommentBoxEffect effect;
    } cases[] = {
        {K::otherMajor, true, true, CommentBoxEffect::check},
        {K::thrombosis, true, false, CommentBoxEffect::check},
        {K::otherMajor, false, true, CommentBoxEffect::uncheck},
        // A comment already typed keeps the box checked.
        {K::otherMajor, false, false, CommentBoxEffect::none},
        {K::thrombosis, false, true, CommentBoxEffect::uncheck},
        {K::thrombosis, false, false, CommentBoxEffect::none},
        {K::death, true, true, CommentBoxEffect::none},
        {K::minorBleed, false, true, CommentBoxEffect::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommentBoxAfter(c.kind, c.checked, c.commentEmpty), c.effect)
            << int(c.kind) << c.checked << c.commentEmpty;
    }
}

TEST(Complication, LineFiledWithTheVisitAndTextFiledAlone) {
    const PendingComplication minor = With({K::minorBleed});
    // The visit line carries the date of the complication, the 8th, while the text filed alone
    // carries the date of entry, the 10th.
    EXPECT_EQ(ComplicationLine(minor), "10|03/08/2026^Minor Bleed^");
    EXPECT_EQ(ComplicationLine(With({})), "");
    EXPECT_EQ(ComplicationFiledAloneText(minor, QDate(2026, 3, 10), "NOVAK,ALICE"),
              "Minor Bleed^^         entered: 03/10/2026 -NOVAK,ALICE");
    // "Other" without a comment has an empty text, so only the separating "^" and the entry mark
    // remain.
    EXPECT_EQ(ComplicationFiledAloneText(With({K::otherMajor}, {}, true), QDate(2026, 3, 10), "X"),
              "^         entered: 03/10/2026 -X");
}

TEST(Complication, CommentThatCannotBeFiledIsNamed) {
    const QDate today(2026, 3, 10);
    EXPECT_FALSE(ComplicationProblem(With({K::death}, {"found at home"}), today, "NOVAK,ALICE"));
    const auto caret = ComplicationProblem(With({K::death}, {"BP 90^60"}), today, "N");
    ASSERT_TRUE(caret);
    EXPECT_TRUE(caret->text.contains("\"Comments\"")) << caret->text.toStdString();
    EXPECT_TRUE(caret->text.contains("\"^\""));
    EXPECT_EQ(caret->caption, "Invalid Character");
    // An arrow is refused too, although the line holds no caret.
    EXPECT_TRUE(ComplicationProblem(With({K::death}, {"bleed \u2192 ER"}), today, "N"));
    // A comment set aside (box unchecked) is not filed, so not checked.
    PendingComplication aside = With({K::death}, {"90^60"});
    aside.comment = false;
    EXPECT_FALSE(ComplicationProblem(aside, today, "N"));

    // The text filed alone must fit the one value it is sent in.
    // "Minor Bleed^", "C:" and the line with its "^", the "entered" part: 999 in all.
    const QString line(999 - 12 - 3 - 42, u'x');
    // The line is 942 characters long, and 12 + 945 + 42 makes exactly 999, which still passes.
    // One more character is refused.
    EXPECT_FALSE(ComplicationProblem(With({K::minorBleed}, {line}), today, "NOVAK,ALICE"));
    const auto tooLong =
        ComplicationProblem(With({K::minorBleed}, {line + "x"}), today, "NOVAK,ALICE");
    ASSERT_TRUE(tooLong);
    EXPECT_TRUE(tooLong->text.contains("at most 999")) << tooLong->text.toStdString();
    EXPECT_EQ(tooLong->caption, "Comment Too Long");
}
