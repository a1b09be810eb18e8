#pragma once

#include "support/wire_client.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvane::server {
class Database;
}

// The filings of one clinician's visit of patient 101 on the demo site, sent over the wire as
// the client sends them, and what the store must show after them however they ended: each
// filing wholly there with its audit row, or wholly absent; nothing answered as filed missing.
// Cycle numbers make each run's texts its own, so that runs can follow each other on one store.
namespace tolvane::server::testing {

// How a filing ended for the client.
enum class Answered {
    notSent,  // the run had stopped before it
    filed,    // "1" (or a note number)
    refused,  // "0^reason", or a server error
    noAnswer, // the connection broke before the answer came
};

struct FilingRun {
    int cycle = 0;
    // One per filing, in the order of kFilings.
    std::vector<Answered> answers;
    bool finished() const;
};

// The filings in the order the run makes them.
const std::vector<std::string>& scenarioFilings();

// Signs on as NOVAK (the demo codes) and runs every filing of the cycle; stops at the first
// broken connection or failed sign-on. Never throws for what the server does.
FilingRun runFilings(int port, int cycle);

// What is wrong in the store: empty when every invariant holds for every run given. Baseline
// counts are taken from the store as it was before the first run (see takeBaseline).
struct StoreBaseline {
    long orders = 0, ordersAudited = 0;
    long encounters = 0, encountersAudited = 0;
    long notes = 0, notesAudited = 0;
    long signedNotes = 0, signaturesAudited = 0;
};
StoreBaseline takeBaseline(Database& db);
std::vector<std::string> storeProblems(Database& db, const StoreBaseline& baseline,
                                       const std::vector<FilingRun>& runs);

} // namespace tolvane::server::testing
