#pragma once

#include "store/database.h"
#include "store/dates.h"

#include <string>

namespace tolvane::server {

struct DemoOptions {
    Date today;
    std::string reportFolder;
};

// Fills a new store with the demo site; returns the text that tells the demo codes and what
// each demo patient shows.
std::string seedDemo(Database& db, const DemoOptions& options);

} // namespace tolvane::server
