#pragma once

#include "store/database.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A clinic's dose-change protocol (nomogram) as a site administrator writes it and the server
// stores it: one row per INR range, lowest INRs first, each range set against the patient's
// goal ("L-0.5" to "L", "H" to "H+1"), with the weekly dose change in percent, the doses to
// hold and an advice text. The client reads the rows with "TOLV2 NOMOGRAM".
namespace tolvane::server {

// One row, its fields trimmed; the hold fields are "0" to "7" or "all".
struct NomogramRow {
    std::string from;
    std::string to;
    std::string changeLowest;
    std::string changeHighest;
    std::string holdFewest;
    std::string holdMost;
    std::string advice;
    bool operator==(const NomogramRow&) const = default;
};

inline constexpr std::size_t kMostNomogramRows = 20;
inline constexpr std::size_t kLongestNomogramAdvice = 240;
inline constexpr std::size_t kLargestNomogramFile = 64 * 1024;

// A table file read: the rows, or the first problem with the line it is on ("line 5: ...").
struct NomogramFile {
    std::vector<NomogramRow> rows;
    std::string problem;
};

// The file's text: one row a line, fields separated by "^"; blank lines and lines that start
// with "#" are skipped. Every rule the client relies on is checked: the rows must cover every
// INR exactly once for any goal.
NomogramFile parseNomogram(std::string_view text);

// The row as one answer line of "TOLV2 NOMOGRAM".
std::string nomogramLine(const NomogramRow& row);

std::vector<NomogramRow> clinicNomogram(Database& db, std::int64_t clinicId);
// Replaces the clinic's table (no rows: the clinic has none); the caller holds the transaction.
void setClinicNomogram(Database& db, std::int64_t clinicId, const std::vector<NomogramRow>& rows);

} // namespace tolvane::server
