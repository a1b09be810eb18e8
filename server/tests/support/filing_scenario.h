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

// Who files, for which patient: the demo pharmacist on patient 101 unless said otherwise.
struct Clinician {
    std::string access = "NOVAK1234";
    std::string verify = "ANTICOAG#1";
    std::string signature = "NOVAKSIGN1";
    std::string user = "1";
    std::string patient = "101";
    // A loopback address of the clinician's workstation; empty: 127.0.0.1.
    std::string address;
};

// How a filing ended for the client.
enum class Answered {
    notSent,  // the run had stopped before it
    filed,    // "1" (or a note number)
    refused,  // "0^reason", or a server error
    noAnswer, // the connection broke before the answer came
};

struct FilingRun {
    int cycle = 0;
    std::string patient = "101";
    // One per filing, in the order of scenarioFilings(), with the first line answered.
    std::vector<Answered> answers;
    std::vector<std::string> replies;
    bool finished() const;
};

// The filings in the order the run makes them.
const std::vector<std::string>& scenarioFilings();

// Signs on and runs every filing of the cycle; stops at the first broken connection or failed
// sign-on. Never throws for what the server does.
FilingRun runFilings(int port, int cycle, const Clinician& who = {});

// What is wrong in the store: empty when every invariant holds for every run given. Baseline
// counts are taken from the store as it was before the first run (see takeBaseline).
struct StoreBaseline {
    long orders = 0, ordersAudited = 0;
    long encounters = 0, encountersAudited = 0;
    long notes = 0, notesAudited = 0;
    long signedNotes = 0, signaturesAudited = 0;
    long visits = 0, visitsAudited = 0;
};
StoreBaseline takeBaseline(Database& db);
std::vector<std::string> storeProblems(Database& db, const StoreBaseline& baseline,
                                       const std::vector<FilingRun>& runs);

// The reads of the program's load of the patient, in its order (for load drivers).
const std::vector<std::pair<std::string, std::vector<std::string>>>& loadCalls();

} // namespace tolvane::server::testing
