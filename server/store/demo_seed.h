#pragma once

#include "store/database.h"
#include "store/dates.h"

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::server {

// The demo site, or the same site changed to show one more start-up case.
enum class DemoVariant {
    Full,
    SingleClinic,      // only the main clinic has parameters and follows every patient
    BrokenIndications, // the indication list is empty: the client reads it as corrupt
};

// Entries of the standard patient's history; benchmark sites ask for more.
inline constexpr int kDemoHistoryEntries = 160;
inline constexpr int kMostDemoHistoryEntries = 20000;

struct DemoOptions {
    Date today;
    std::string reportFolder;
    DemoVariant variant = DemoVariant::Full;
    int historyEntries = kDemoHistoryEntries; // 1 to kMostDemoHistoryEntries
};

// The variant named as seed-demo's --variant names it; nothing for an unknown name.
std::optional<DemoVariant> demoVariantNamed(std::string_view name);

// Fills a new store with the demo site; returns the text that tells the demo codes and what
// each demo patient shows.
std::string seedDemo(Database& db, const DemoOptions& options);

} // namespace tolvane::server
