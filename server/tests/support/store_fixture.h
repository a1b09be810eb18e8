#pragma once

#include "support/fixture.h"
#include "support/in_process.h"

#include <gtest/gtest.h>
#include <string>

namespace tolvane::server::testing {

// A fresh fixture store with Anna and Ben signed on to it in process, and two looks into the
// store for what a call left behind.
class FixtureStoreTest : public ::testing::Test {
protected:
    FixtureStoreTest()
        : m_path(makeFixtureStore(m_dir)), anna(m_path, kAnna.id), ben(m_path, kBen.id) {}

    // The whole number the query's first row starts with.
    int count(const std::string& sql) {
        auto stmt = anna.db().prepare(sql);
        stmt.step();
        return static_cast<int>(stmt.integer(0));
    }
    // The text the query's first row starts with; "(no row)" when there is none.
    std::string text(const std::string& sql) {
        auto stmt = anna.db().prepare(sql);
        return stmt.step() ? stmt.text(0) : std::string("(no row)");
    }

    TempDir m_dir;
    std::string m_path;
    InProcessCaller anna;
    InProcessCaller ben;
};

} // namespace tolvane::server::testing
