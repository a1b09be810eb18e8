// The store: schema versions, the audit trail, code hashes, dates.
#include "store/credentials.h"
#include "store/dates.h"
#include "store/schema.h"
#include "store/store.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

TEST(Store, MigratesForwardAndRefusesNewerFiles) {
    TempDir dir;
    {
        Database db(dir.file("old.db"), Database::Mode::CreateIfMissing);
        migrate(db);
        auto v = db.prepare("PRAGMA user_version");
        v.step();
        EXPECT_EQ(v.integer(0), schemaVersion());
        migrate(db); // nothing to do the second time
        // A number above schemaVersion() stands for a file written by a newer program. migrate has
        // to throw and not run steps on it.
        db.exec("PRAGMA user_version = 999");
        EXPECT_THROW(migrate(db), StoreError);
    }
    {
        // A readable database with a table of its own but none of the store's schema. openStore
        // must refuse it, just as it refuses a path where there is no file.
        Database other(dir.file("other.db"), Database::Mode::CreateIfMissing);
        other.exec("CREATE TABLE notes_of_someone_else (x)");
    }
    EXPECT_THROW(openStore(dir.file("other.db")), StoreError);
    EXPECT_THROW(openStore(dir.file("absent.db")), StoreError);
}

TEST(Store, TheAuditTrailIsAppendOnly) {
    TempDir dir;
    auto db = createStore(dir.file("s.db"), HashCost::minimal());
    db->exec("INSERT INTO audit(at, action) VALUES ('2026-01-01T08:00', 'lock')");
    // Neither statement has a WHERE clause, so both aim at the row just inserted. An empty table
    // would leave them nothing to change.
    EXPECT_THROW(db->exec("UPDATE audit SET action = 'nothing'"), StoreError);
    EXPECT_THROW(db->exec("DELETE FROM audit"), StoreError);
}

TEST(Store, CodesAreKeptOnlyAsArgon2idHashes) {
    TempDir dir;
    auto a = createStore(dir.file("a.db"), HashCost::minimal());
    auto b = createStore(dir.file("b.db"), HashCost::minimal());
    // The hash serves as a lookup key, so within one store the same code must give the same hash
    // whatever its case.
    const std::string hash = accessCodeHash(*a, "doe123");
    EXPECT_EQ(hash, accessCodeHash(*a, "DOE123")); // found again, in capitals
    EXPECT_NE(hash, accessCodeHash(*b, "DOE123")); // each site has its own salt
    EXPECT_EQ(hash.find("DOE123"), std::string::npos);

    const std::string secret = hashSecret(*a, "Verify#1");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(secret.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(verifySecret(secret, "VERIFY#1"));
    EXPECT_FALSE(verifySecret(secret, "VERIFY#2"));
    EXPECT_FALSE(verifySecret("", ""));
}

TEST(Dates, ClientFormsAreReadBack) {
    // A fixed day keeps the two-digit years below independent of the clock.
    const Date today = makeDate(2026, 3, 10);
    struct Case {
        const char* text;
        // No value means the text must be refused. A date without a time is a value whose minutes
        // are empty, which differs from midnight, 0.
        std::optional<DateTime> want;
    };
    // Minutes count from midnight: 2:30 PM is 14 * 60 + 30 = 870 and 12:05 AM is 5. Seen from
    // 2026, the year 26 is read as 2026 but 99 as 1999.
    const std::vector<Case> cases = {
        {"03/10/2026", DateTime{makeDate(2026, 3, 10), std::nullopt}},
        {"3/1/26", DateTime{makeDate(2026, 3, 1), std::nullopt}},
        {"12/31/99", DateTime{makeDate(1999, 12, 31), std::nullopt}},
        {"01/15/2009@8:30", DateTime{makeDate(2009, 1, 15), 8 * 60 + 30}},
        {"01/15/2026@2:30 PM", DateTime{makeDate(2026, 1, 15), 14 * 60 + 30}},
        {"01/15/2026@12:05 AM", DateTime{makeDate(2026, 1, 15), 5}},
        {"2026-03-10T14:30", DateTime{makeDate(2026, 3, 10), 14 * 60 + 30}},
        {"02/30/2026", std::nullopt},
        {"13/01/2026", std::nullopt},
        {"01/15/2026@25:00", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = parseClientDateTime(c.text, today);
        // ASSERT ends the test on a mismatch, so below it got and want either both hold a value or
        // both are empty.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->date, c.want->date) << c.text;
            EXPECT_EQ(got->minutes, c.want->minutes) << c.text;
        }
    }
    EXPECT_EQ(answerDateTime({makeDate(2026, 1, 5), 12 * 60}), "01/05/2026@12:00 PM");
    EXPECT_EQ(answerShortDate(makeDate(2009, 1, 5)), "01/05/09");
    EXPECT_EQ(daysSinceEpoch(makeDate(1970, 1, 2)), 1);
}

} // namespace
