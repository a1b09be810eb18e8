/*
 * Checks how ResumeTempSave reads entries that have gone through History::Load, so the fixtures
 * are raw history lines and not hand-built entries. One test resumes a full entry with an outside
 * lab, and the other walks through the cases where parts of the result stay unset.
 */
#include "flowsheet/model/completion/temp_save.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A fixed day, so that the results do not depend on when the tests run.
const QDate kToday(2026, 3, 10);

// A completed visit, then the visit saved unfinished with an outside INR.
const QStringList kSavedWithOutsideInr{
    "2,0|03/03/2026^41^1.9^NerithMC^5^35^5|5|5|5|5|5|5^In clinic^^NOVAK,ALICE^AF^2.0-3.0^0",
    "Low; dose raised",
    "Next draw: 03/10/2026 -NOVAK,ALICE",
    "2,0|03/09/2026^42^2.6^Valley Lab|555-7|555-8^5^32.5^5|5|5|5|5|5|2.5^Phone^^NOVAK,ALICE^"
    "AF^2.0-3.0^1",
    "Outside INR in goal",
    "ENTRY IN PROGRESS - novak,alice",
};

} // namespace

TEST(ResumeTempSave, TakesTheEntrySavedUnfinishedBack) {
    const std::optional<ResumedVisit> resumed =
        ResumeTempSave(History::Load(kSavedWithOutsideInr, kToday), kToday);
    ASSERT_TRUE(resumed);
    // The "1" that ends the second entry line; the completed visit before it ends in "0", so a
    // mix-up of the entries would show.
    EXPECT_EQ(resumed->visitCode, 1);
    EXPECT_EQ(resumed->comments, (QStringList{"Outside INR in goal", ""}));
    EXPECT_TRUE(resumed->outsideLab);
    EXPECT_EQ(resumed->location, "Valley Lab");
    EXPECT_EQ(resumed->phone, "555-7");
    EXPECT_EQ(resumed->fax, "555-8");
    EXPECT_EQ(resumed->outsideInr, "2.6");
    EXPECT_EQ(resumed->outsideDate, QDate(2026, 3, 9));
    EXPECT_EQ(resumed->notice, "Phone");
}

TEST(ResumeTempSave, OwnLabNoCodeNoCommentsAndNoHistory) {
    const QStringList ownLab{
        "0,0|03/10/2026^7^2.2^NerithMC^5^35^5|5|5|5|5|5|5^In clinic^^NOVAK,ALICE^AF^2.0-3.0^"};
    const std::optional<ResumedVisit> resumed =
        ResumeTempSave(History::Load(ownLab, kToday), kToday);
    // Stops the test here if nothing came back, since the lines below dereference the optional.
    ASSERT_TRUE(resumed);
    EXPECT_FALSE(resumed->visitCode);
    // An entry without comments holds "none", which the resume empties like a trailer.
    EXPECT_EQ(resumed->comments, QStringList{""});
    EXPECT_FALSE(resumed->outsideLab);
    EXPECT_FALSE(resumed->outsideInr);
    EXPECT_FALSE(ResumeTempSave(History::Load({}, kToday), kToday));

    // An outside lab without an INR gives its lab but no INR to accept again.
    const QStringList noInr{
        "1,0|03/10/2026^8^^Valley Lab|555-7|555-8^5^35^5|5|5|5|5|5|5^^^NOVAK,ALICE^AF^^2",
        "ENTRY IN PROGRESS - novak,alice"};
    // The INR piece between "8" and the lab is empty here, which leaves outsideInr unset while the
    // lab is still taken.
    const std::optional<ResumedVisit> labOnly =
        ResumeTempSave(History::Load(noInr, kToday), kToday);
    ASSERT_TRUE(labOnly);
    EXPECT_TRUE(labOnly->outsideLab);
    EXPECT_FALSE(labOnly->outsideInr);
    EXPECT_EQ(labOnly->visitCode, 2);
}
