#pragma once

#include "store/database.h"
#include "store/dates.h"

#include <memory>
#include <string>

namespace tolvane::server::testing {

inline const Date kFixtureToday = makeDate(2026, 3, 10);

// Users of the fixture store and their codes.
struct FixtureUser {
    int id;
    const char* access;
    const char* verify;
};
inline constexpr FixtureUser kAnna{1, "ANNA1", "ANNA#1234"}; // context, ZRPROGMODE, no division
inline constexpr FixtureUser kBen{2, "BEN1", "BEN#12345"};   // two divisions, default SOUTH
inline constexpr FixtureUser kCarl{3, "CARL1", "CARL#1234"}; // verify code expired
inline constexpr FixtureUser kDora{4, "DORA1", "DORA#1234"}; // without the option
inline constexpr FixtureUser kEve{5, "EVE1", "EVE#12345"};   // disabled
inline constexpr FixtureUser kFred{6, "FRED1", "FRED#1234"}; // one division

// Patients: 10 in the file with a small history, 11 not in the file, 12 locked by Ben.
inline constexpr int kPatientInFile = 10;
inline constexpr int kPatientNew = 11;
inline constexpr int kPatientLocked = 12;

// A temporary folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A small store with every case the load procedures answer; argon2id at its minimal cost.
std::string makeFixtureStore(const TempDir& dir);

} // namespace tolvane::server::testing
