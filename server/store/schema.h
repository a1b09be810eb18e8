#pragma once

#include "store/database.h"

namespace tolvane::server {

// The schema version this build writes; older files are migrated forward on open.
int schemaVersion();

// Brings the file to the current schema in one transaction per step. A file written by a
// newer build is refused rather than guessed at.
void migrate(Database& db);

// WAL mode, so readers never wait for the one writer.
void configureJournal(Database& db);

} // namespace tolvane::server
