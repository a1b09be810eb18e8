#pragma once

#include "store/database.h"
#include "store/dates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::server {

// A patient's one reminder: its text is shown from the due date on.
struct Reminder {
    Date due;
    std::vector<std::string> lines;
};

std::optional<Reminder> findReminder(Database& db, std::int64_t patientId);

// Replaces the patient's reminder; without text lines the reminder is removed. Trailing empty
// lines are not kept.
void saveReminder(Database& db, std::int64_t patientId, Date due,
                  const std::vector<std::string>& lines, std::int64_t userId,
                  const std::string& stamp);
void clearReminder(Database& db, std::int64_t patientId);

} // namespace tolvane::server
