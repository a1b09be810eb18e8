// The mondrel-sim command line: help, clear failures, user administration, the demo seed.
#include "support/fixture.h"
#include "support/process.h"
#include "support/wire_client.h"

#include <arpa/inet.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

// Plain substring search, case included, so a check can pin a few words of a message and leave the
// rest of its wording free.
bool mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Cli, HelpForEveryCommand) {
    const CliResult overview = runSim({"--help"});
    EXPECT_EQ(overview.status, 0);
    // Each name must appear in the general help and in the usage line of its own help. The list is
    // written out by hand, so a new command is covered once it is added here.
    for (const char* command : {"serve", "init", "backup", "check", "seed-demo", "select-patient",
                                "add-user", "set-codes", "set-keys", "set-options", "list-users",
                                "nomogram"}) {
        EXPECT_TRUE(mentions(overview.out, command)) << command;
        const CliResult help = runSim({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_TRUE(mentions(help.out, std::string("usage: mondrel-sim ") + command)) << command;
    }
}

TEST(Cli, FailuresAreClearAndNotZero) {
    TempDir dir;
    // The file exists but holds plain text, so serve gets past "does not exist" and has to fail on
    // reading it.
    std::ofstream(dir.file("text.db")) << "this is not a database, just some words in a file";
    const std::string store = makeFixtureStore(dir);

    // A port that is taken.
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero sin_port, and binding to port 0 lets the system pick a free port. A fixed
    // number could clash with something else on the machine.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    // len goes in as the room in addr and comes back as the length written. After the call addr
    // holds the chosen port in network byte order, hence ntohs below. The socket stays open until
    // the last case has run, or busyPort would be free again.
    socklen_t len = sizeof addr;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string busyPort = std::to_string(ntohs(addr.sin_port));

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Status 2 goes with a command line refused as written, status 1 with one whose store, port,
    // address, patient or user cannot be used. The two bad ports need different messages: "nine"
    // is no whole number, while 70000 is one but lies above 65535.
    const std::vector<Case> cases = {
        {{}, 2, "usage"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"serve"}, 2, "missing --db"},
        {{"serve", "--db", store, "--colour", "red"}, 2, "unknown option --colour"},
        {{"serve", "--db", store, "--port", "nine"}, 2, "whole number"},
        {{"serve", "--db", store, "--port", "70000"}, 2, "between 0 and 65535"},
        {{"serve", "--db", store, "--today", "10/03/2026"}, 2, "YYYY-MM-DD"},
        {{"serve", "--db", dir.file("missing.db")}, 1, "does not exist"},
        {{"serve", "--db", dir.file("text.db")}, 1, "cannot read database"},
        {{"serve", "--db", store, "--port", busyPort}, 1, "already in use"},
        {{"serve", "--db", store, "--bind", "somewhere"}, 1, "not an IPv4 address"},
        {{"select-patient", "--db", store, "--user", "1", "--patient", "4242"}, 1, "no patient"},
        {{"set-keys", "--db", store, "--user", "99", "PROVIDER"}, 1, "no user 99"},
        {{"init", "--db", store}, 1, "already exists"},
    };
    for (const Case& c : cases) {
        const CliResult r = runSim(c.args);
        // The arguments joined by spaces name the failing row in the test output; for the first
        // row, which has none, this stays empty.
        std::string shown;
        for (const std::string& a : c.args) {
            shown += a + " ";
        }
        EXPECT_EQ(r.status, c.status) << shown << r.err;
        EXPECT_TRUE(mentions(r.err, c.says)) << shown << ": " << r.err;
    }
    ::close(taken);
}

TEST(Cli, UserAdministrationReadsCodesFromStandardInput) {
    TempDir dir;
    const std::string store = makeFixtureStore(dir);
    // The codes are not options but lines of standard input: first the access code, then the
    // verify code, the pair that signs on further down.
    const CliResult added =
        runSim({"add-user", "--db", store, "--name", "NEW,NORA", "--full-name", "Nora New",
                "--options", "TOLV ANTICOAGULATION CONTEXT", "--divisions", "500,501",
                "--keep-verify", "--keys", "PROVIDER"},
               "NORA1\nNORA#12345\nNORASIGN\n");
    ASSERT_EQ(added.status, 0) << added.err;
    // The first line of output is the new user's number, which the later commands take as --user.
    const std::string id = added.out.substr(0, added.out.find('\n'));
    EXPECT_EQ(runSim({"select-patient", "--db", store, "--user", id, "--patient", "11"}).status, 0);
    // set-keys replaces the keys instead of adding to them: PROVIDER was given by add-user, and
    // QLWU HASKEY below must answer 0 for it and 1 for ZRPROGMODE.
    EXPECT_EQ(runSim({"set-keys", "--db", store, "--user", id, "ZRPROGMODE"}).status, 0);

    const CliResult list = runSim({"list-users", "--db", store});
    EXPECT_TRUE(mentions(list.out, "NEW,NORA")) << list.out;
    EXPECT_TRUE(mentions(list.out, "ZRPROGMODE"));
    // The listing shows names and keys but must not give away the verify code.
    EXPECT_FALSE(mentions(list.out, "NORA#12345"));

    // A weak verify code and a duplicate access code are refused.
    EXPECT_EQ(
        runSim({"add-user", "--db", store, "--name", "X,Y", "--full-name", "Y X"}, "XY1\nshort\n")
            .status,
        1);
    // The access code differs from NORA1 in case alone, so it must still count as taken. The
    // verify code has the same form as the one accepted above, which leaves the access code as the
    // reason for the refusal.
    const CliResult dup = runSim({"add-user", "--db", store, "--name", "X,Y", "--full-name", "Y X"},
                                 "nora1\nGOOD#12345\n\n");
    EXPECT_EQ(dup.status, 1);
    EXPECT_TRUE(mentions(dup.err, "already in use")) << dup.err;

    // The server keeps running from here to the end, so the set-codes below changes the store
    // underneath it and the new codes must work without a restart.
    ServerProcess server(store, {"--today", "2026-03-10"});
    WireClient c(server.port());
    c.signOnWithContext("NORA1", "NORA#12345");
    // The empty argument asks for the patient chosen earlier with select-patient. The 12
    // characters compared are the number, the name and both separators.
    EXPECT_EQ(c.call("TOLV PATIENT", {""}).lines()[0].substr(0, 12), "11^BETA,TWO^");
    EXPECT_EQ(c.call("QLWU HASKEY", {"ZRPROGMODE"}).lines(), std::vector<std::string>{"1"});
    EXPECT_EQ(c.call("QLWU HASKEY", {"PROVIDER"}).lines(), std::vector<std::string>{"0"});
    // The first line is the number of divisions, here 2 for 500 and 501.
    EXPECT_EQ(c.call("ZRS DIVISION GET").lines().front(), "2");

    // Codes set by an administrator without --keep-verify must be changed at sign-on.
    ASSERT_EQ(runSim({"set-codes", "--db", store, "--user", id}, "NORA2\nTEMP#12345\n").status, 0);
    // This sign-on is done step by step, because the test needs the raw answer to ZRS AV CODE: its
    // third line is 1 when the verify code must be changed.
    WireClient again(server.port());
    again.exchange(connectMessage());
    EXPECT_EQ(again.call("ZRS AV CODE", {encipher("NORA2;TEMP#12345")}).lines()[2], "1");
}

TEST(Cli, SeedDemoThenServeLoadsTheDemoPatients) {
    TempDir dir;
    const std::string db = dir.file("demo.db");
    const CliResult seeded = runSim({"seed-demo", "--db", db, "--today", "2026-01-15"});
    ASSERT_EQ(seeded.status, 0) << seeded.err;
    EXPECT_TRUE(mentions(seeded.out, "NOVAK1234")) << seeded.out;
    EXPECT_TRUE(mentions(seeded.out, "ANTICOAG#1"));
    EXPECT_TRUE(mentions(seeded.out, "101"));
    EXPECT_EQ(runSim({"seed-demo", "--db", db}).status, 1); // kept unless --replace

    ServerProcess server(db, {"--today", "2026-01-15"});
    WireClient c(server.port());
    c.signOnWithContext("NOVAK1234", "ANTICOAG#1");
    // No select-patient has run here, so the patient answered for the empty argument is the one
    // the seed selected.
    const auto patient = c.call("TOLV PATIENT", {""}).lines();
    ASSERT_EQ(patient.size(), 1u);
    EXPECT_EQ(patient[0].substr(0, 18), "101^ANDERSEN,KARL^");
    // The date in the answer is the --today given to the server, not the machine's clock.
    EXPECT_TRUE(mentions(patient[0], "^01/15/26^1;Main Anticoagulation Clinic^"));
    EXPECT_EQ(c.call("TOLVSET GET", {"1;Main Anticoagulation Clinic"}).lines().size(), 3u);

    // The long history: at least 150 entries, each with its comment lines.
    const auto history = c.call("TOLV1 FLOWTT", {"101"}).lines();
    int entries = 0;
    // An entry's first line starts with its two counts, as in "2,1|": two comment lines and one
    // complication line follow. The loop adds 2 + 1 + 1 to land on the next entry, so entries
    // counts first lines and not all lines.
    for (std::size_t i = 0; i < history.size(); ++entries) {
        const std::string counts = history[i].substr(0, history[i].find('|'));
        const int comments = std::stoi(counts.substr(0, counts.find(',')));
        const int complications = std::stoi(counts.substr(counts.find(',') + 1));
        // The 1 stands for the entry's own line; without it an entry with counts "0,0" would hold
        // the loop in place for good.
        i += 1 + static_cast<std::size_t>(comments + complications);
    }
    EXPECT_GE(entries, 150);

    // The other demo cases: a locked record, a new patient, a temporary save.
    EXPECT_TRUE(mentions(c.call("TOLV1 ACDATA", {"106"}).lines()[3], "^1|HOLT,SIMON^"));
    EXPECT_EQ(c.call("TOLV1 PTCHECK", {"105"}).lines(), std::vector<std::string>{"1"});
    EXPECT_TRUE(mentions(c.call("TOLV1 ACDATA", {"104"}).lines()[3], "^TEMPSAVE^"));
}

} // namespace
