// The clinics' dose-change protocol tables: the file a site administrator writes, the command
// that stores it, and "TOLV2 NOMOGRAM" that the client reads it with.
#include "nomogram_cases.h"
#include "store/demo_seed.h"
#include "store/nomogram.h"
#include "store/store.h"
#include "support/fixture.h"
#include "support/in_process.h"
#include "support/process.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

using Lines = std::vector<std::string>;

// Puts the line end after the last row too, so the result equals a text file line for line; the
// round trip through the command compares against exactly that form.
std::string Joined(const Lines& rows, const char* lineEnd = "\n") {
    std::string text;
    for (const std::string& row : rows) {
        text += row + lineEnd;
    }
    return text;
}

// rfind with position 0 tries a match at the very start and nowhere else, so a prefix found later
// in the text does not count.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool Mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// In the shared cases refusedRow is 0 for a table that must be accepted and otherwise marks a
// refusal. Joined writes one row per line with nothing in between, so here a row's number is also
// its line number.
TEST(NomogramFile, RefusesWhatTheClientRefuses) {
    for (const auto& c : tolvane::testing::kNomogramTableCases) {
        SCOPED_TRACE(c.name);
        const NomogramFile file = parseNomogram(Joined(c.rows));
        if (c.refusedRow == 0) {
            EXPECT_EQ(file.problem, "");
            EXPECT_EQ(file.rows.size(), c.rows.size());
        } else {
            EXPECT_TRUE(file.rows.empty());
            EXPECT_EQ(StartsWith(file.problem, "line " + std::to_string(c.refusedRow) + ": "),
                      c.refusedRow > 0)
                << file.problem;
            EXPECT_FALSE(file.problem.empty());
        }
    }
}

TEST(NomogramFile, CommentsBlankLinesAndLineEnds) {
    const Lines& example = tolvane::testing::kExampleNomogramRows;
    // Comments and blank lines are skipped but counted: a refusal names the line in the file.
    const NomogramFile commented =
        parseNomogram("# the clinic's table\r\n\r\n" + Joined(example, "\r\n"));
    EXPECT_EQ(commented.problem, "");
    ASSERT_EQ(commented.rows.size(), example.size());
    EXPECT_EQ(nomogramLine(commented.rows.back()), example.back());
    Lines bad = example;
    bad[3] = "H^H+1^-10^-5^0^Recheck.";
    EXPECT_TRUE(StartsWith(parseNomogram("# the clinic's table\n\n" + Joined(bad)).problem,
                           "line 6: has 6 fields"));
    // Fields are stored trimmed, "ALL" as "all".
    const NomogramFile spaced =
        parseNomogram(" ^ L ^ 5 ^ 10 ^ 0 ^ 0 ^ Raise. \nL^H^0^0^0^0^Keep.\nH^^^^0^ALL^Call.");
    // Has to be an ASSERT: a refused file comes back with no rows, and indexing rows[0] and
    // rows[2] below would then read past the end.
    ASSERT_EQ(spaced.problem, "");
    EXPECT_EQ(nomogramLine(spaced.rows[0]), "^L^5^10^0^0^Raise.");
    EXPECT_EQ(nomogramLine(spaced.rows[2]), "H^^^^0^all^Call.");

    // A fault of the file as a whole has no line to name, so the text comes without the "line N: "
    // prefix.
    EXPECT_EQ(parseNomogram("# nothing but a comment\n\n").problem, "the file holds no rows");
    EXPECT_TRUE(
        Mentions(parseNomogram("^L^5^10^0^0^Ra\tise.\nL^H^0^0^0^0^Keep.\nH^^^^0^0^Call.").problem,
                 "control character"));
    // One character over the limit of 240, so the case sits right at the boundary.
    EXPECT_TRUE(Mentions(parseNomogram("^L^5^10^0^0^" + std::string(241, 'x') +
                                       "\nL^H^0^0^0^0^Keep.\nH^^^^0^0^Call.")
                             .problem,
                         "longer than 240"));
    Lines many = {"^L-19^1^2^0^0^Raise."};
    for (int i = 19; i > 1; --i) {
        many.push_back("L-" + std::to_string(i) + "^L-" + std::to_string(i - 1) +
                       "^1^2^0^0^Raise.");
    }
    many.insert(many.end(), {"L-1^L^1^2^0^0^Raise.", "L^H^0^0^0^0^Keep.", "H^^^^all^all^Call."});
    EXPECT_TRUE(StartsWith(parseNomogram(Joined(many)).problem, "line 21: the table has 22 rows"))
        << parseNomogram(Joined(many)).problem;
}

TEST(NomogramProcedure, TheDemoClinicsOneWithTheExampleOneWithout) {
    TempDir dir;
    // The inner block ends the seeding handle before the caller opens the same file by its path.
    const std::string path = dir.file("demo.db");
    {
        auto db = createStore(path, HashCost::minimal());
        seedDemo(*db, DemoOptions{kFixtureToday, "/reports", DemoVariant::Full});
    }
    InProcessCaller novak(path, 1);
    const auto literal = [](const std::string& value) { return std::vector<WireParam>{{value}}; };
    EXPECT_EQ(novak.lines("TOLV2 NOMOGRAM", literal("1;Main Anticoagulation Clinic")),
              tolvane::testing::kExampleNomogramRows);
    // The number in front of the semicolon is enough to find the clinic; the name may be left out.
    EXPECT_EQ(novak.lines("TOLV2 NOMOGRAM", literal("1")), tolvane::testing::kExampleNomogramRows);
    // A known clinic without a table answers with no lines, whereas an unknown clinic is a server
    // error, so a caller can tell the two apart.
    EXPECT_EQ(novak.lines("TOLV2 NOMOGRAM", literal("2;East Anticoagulation Clinic")), Lines{});
    for (const char* unknown : {"99", "x", ""}) {
        const Reply reply = novak.call("TOLV2 NOMOGRAM", literal(unknown));
        EXPECT_TRUE(reply.serverError()) << unknown;
        EXPECT_TRUE(Mentions(reply.data, "There is no clinic")) << reply.data;
    }
}

TEST(NomogramCli, SetShowAndRemoveAndARefusedFileChangesNothing) {
    TempDir dir;
    const std::string store = makeFixtureStore(dir);
    const Lines& example = tolvane::testing::kExampleNomogramRows;
    const std::string table = dir.file("table.txt");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(table) << "# our protocol\n" << Joined(example);
    // With neither --file nor --remove the command changes nothing and prints the clinic's table,
    // so the test uses it to look at the state between steps.
    const auto show = [&] { return runSim({"nomogram", "--db", store, "--clinic", "1"}); };

    EXPECT_TRUE(Mentions(show().out, "has no nomogram"));
    const CliResult set = runSim({"nomogram", "--db", store, "--clinic", "1", "--file", table});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(Mentions(set.out, "nomogram of 7 rows set"));
    // What it shows is a file it takes back.
    const CliResult shown = show();
    EXPECT_EQ(shown.status, 0);
    // Skips the heading line that comes before the rows. The heading stays in again.txt below, so
    // the parser has to accept it as well.
    EXPECT_EQ(shown.out.substr(shown.out.find('\n') + 1), Joined(example));
    std::ofstream(dir.file("again.txt")) << shown.out;
    EXPECT_EQ(runSim({"nomogram", "--db", store, "--clinic", "1", "--file", dir.file("again.txt")})
                  .status,
              0);

    // A row that breaks a rule: refused with its line, the table as it was.
    Lines bad = example;
    bad[2] = "L^H+0.5^0^0^0^0^Keep.";
    std::ofstream(dir.file("bad.txt")) << "# our protocol\n" << Joined(bad);
    const CliResult refused =
        runSim({"nomogram", "--db", store, "--clinic", "1", "--file", dir.file("bad.txt")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Mentions(refused.err, "bad.txt, line 4: lies below the goal row")) << refused.err;
    EXPECT_TRUE(Mentions(refused.err, "unchanged")) << refused.err;
    EXPECT_EQ(show().out, shown.out);

    // Status 2 stands for a command line that is wrong in itself, status 1 for a proper request
    // that fails on the store or on the file. The empty argument list leaves just the common
    // start, which lacks --clinic.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } failures[] = {
        {{"--clinic", "42"}, 1, "no clinic 42"},
        {{"--clinic", "one"}, 2, "whole number"},
        {{"--clinic", "1", "--file", dir.file("missing.txt")}, 1, "cannot read"},
        {{"--clinic", "1", "--file", table, "--remove"}, 2, "either --file or --remove"},
        {{}, 2, "missing --clinic"},
    };
    for (const auto& f : failures) {
        std::vector<std::string> args = {"nomogram", "--db", store};
        args.insert(args.end(), f.args.begin(), f.args.end());
        const CliResult r = runSim(args);
        EXPECT_EQ(r.status, f.status) << f.says << ": " << r.err;
        EXPECT_TRUE(Mentions(r.err, f.says)) << r.err;
    }
    // Still the same table after all the failures; above all, --file together with --remove did
    // neither of the two.
    EXPECT_EQ(show().out, shown.out);

    const CliResult removed = runSim({"nomogram", "--db", store, "--clinic", "1", "--remove"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_TRUE(Mentions(show().out, "has no nomogram"));
}
