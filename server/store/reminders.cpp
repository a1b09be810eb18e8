/*
 * Keeps at most one reminder per patient, its lines joined into a single text column and split
 * again on reading. Saving a text without content goes through the same removal as clearing.
 */
#include "store/reminders.h"

#include "store/lines.h"

namespace tolvane::server {

std::optional<Reminder> findReminder(Database& db, std::int64_t patientId) {
    auto stmt = db.query("SELECT due_date, text FROM reminders WHERE patient_id = ?", patientId);
    if (!stmt.step()) {
        return std::nullopt;
    }
    // A stored date that cannot be read gives the same answer as no reminder.
    const auto due = parseIsoDate(stmt.text(0));
    if (!due) {
        return std::nullopt;
    }
    return Reminder{*due, splitLines(stmt.text(1))};
}

void saveReminder(Database& db, std::int64_t patientId, Date due,
                  const std::vector<std::string>& lines, std::int64_t userId,
                  const std::string& stamp) {
    std::size_t count = lines.size();
    // Trailing empty lines are cut, while those at the start or between others stay: "a", "", "b",
    // "" is saved as three lines.
    while (count > 0 && lines[count - 1].empty()) {
        --count;
    }
    if (count == 0) {
        clearReminder(db, patientId);
        return;
    }
    const std::string text =
        joinLines(std::vector<std::string>(lines.begin(), lines.begin() + count));
    // The patient is the table's primary key, so a second save changes the existing row, including
    // who set it and when.
    db.run("INSERT INTO reminders(patient_id, due_date, text, set_by, set_at) "
           "VALUES (?, ?, ?, ?, ?) ON CONFLICT(patient_id) DO UPDATE SET "
           "due_date = excluded.due_date, text = excluded.text, set_by = excluded.set_by, "
           "set_at = excluded.set_at",
           patientId, isoDate(due), text, userId, stamp);
}

void clearReminder(Database& db, std::int64_t patientId) {
    db.run("DELETE FROM reminders WHERE patient_id = ?", patientId);
}

} // namespace tolvane::server
