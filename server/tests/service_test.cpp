// mondrel-sim as a service: its config file, its log, backup and check of a live store, and a
// clean stop on SIGTERM.
#include "net/config.h"
#include "net/log.h"
#include "store/database.h"
#include "support/fixture.h"
#include "support/process.h"
#include "support/wire_client.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

using namespace tolvane::server;
using namespace tolvane::server::testing;

namespace {

// Runs the server and its commands on temporary stores and judges them by exit status, output, log
// lines and database content. ReminderWriter files numbered reminders over one connection and
// counts the confirmations, while filedIn reads back the numbers a store holds; the backup and
// shutdown tests set the two against each other. Order gives these checks their meaning: a
// backup's lower bound is read before it starts, and the server has to be gone before its log and
// store are read for their final state.
bool mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A file that cannot be opened gives an empty text, not an error.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

const std::vector<std::string> kKnown = {"db", "bind", "port", "log", "max-connections"};

TEST(ServiceConfig, ReadsSettingsAndRefusesABadLineByItsNumber) {
    const ConfigFile good = parseConfig("# a training site\n"
                                        "\n"
                                        "db = /var/lib/site.db\r\n"
                                        "  bind=0.0.0.0  \n"
                                        "log = \"  spaced name \"\n"
                                        "port =\n",
                                        "site.conf", kKnown);
    ASSERT_EQ(good.settings.size(), 4u);
    EXPECT_EQ(good.settings[0].name, "db");
    EXPECT_EQ(good.settings[0].value, "/var/lib/site.db");
    EXPECT_EQ(good.settings[0].line, 3);
    EXPECT_EQ(good.settings[1].value, "0.0.0.0");
    EXPECT_EQ(good.settings[2].value, "  spaced name ");
    EXPECT_EQ(good.settings[3].value, "");

    using namespace std::string_literals;
    // The s suffix on the last text keeps what follows its NUL. As a plain literal it would stop
    // there and be read as a valid db = a.
    const struct {
        std::string text;
        const char* says;
    } bad[] = {
        {"db = a.db\nport 9200\n", "site.conf line 2: expected \"name = value\""},
        {"\n\n# x\nprot = 9200\n", "site.conf line 4: unknown setting \"prot\""},
        {"db = a\n\ndb = b\n", "site.conf line 3: db is already set on line 1"},
        {"Port = 1\n", "site.conf line 1: \"Port\" is not a setting name"},
        {"= 1\n", "site.conf line 1: \"\" is not a setting name"},
        {"log = \"open\n", "site.conf line 1: the value of log has an unmatched quote"},
        {"db = a\0b\n"s, "site.conf line 1: holds a NUL byte"},
    };
    for (const auto& c : bad) {
        try {
            parseConfig(c.text, "site.conf", kKnown);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ConfigError& e) {
            EXPECT_TRUE(mentions(e.what(), c.says)) << e.what();
        }
    }
}

TEST(ServiceConfig, ServeTakesItsSettingsFromTheFileAndTheCommandLineWins) {
    TempDir dir;
    const std::string store = makeFixtureStore(dir);
    std::filesystem::create_directory(dir.file("etc"));
    // Relative paths are relative to the file's folder, not to the working folder.
    std::ofstream(dir.file("etc/site.conf"))
        << "db = ../" << std::filesystem::path(store).filename().string() << "\n"
        << "port = 1\n"
        << "log = server.log\n"
        << "max-connections = 7\n"
        << "today = 2026-03-10\n";
    {
        // Leaving the block destroys the client, then the server, so the log read afterwards can
        // hold the stop event. It is found under etc, which shows that log = server.log was taken
        // relative to the config file.
        ServerProcess server("", {"--config", dir.file("etc/site.conf")});
        WireClient client(server.port());
        EXPECT_TRUE(client.signOn(kAnna.access, kAnna.verify));
    }
    EXPECT_TRUE(mentions(readAll(dir.file("etc/server.log")), "event=\"stopped\""));

    const struct {
        const char* line;
        const char* says;
    } bad[] = {
        {"port = nine", "site.conf line 2: port must be a whole number, not \"nine\""},
        {"port = 70000", "site.conf line 2: port must lie between 0 and 65535"},
        {"max-connections = 0", "site.conf line 2: max-connections must be a whole number from 1"},
        {"today = 10/03/2026", "site.conf line 2: today must be a date as YYYY-MM-DD"},
        {"colour = red", "site.conf line 2: unknown setting \"colour\""},
        {"config = other.conf", "site.conf line 2: unknown setting \"config\""},
    };
    for (const auto& c : bad) {
        std::ofstream(dir.file("site.conf")) << "db = " << store << "\n" << c.line << "\n";
        // Should a faulty line pass, the server still cannot start (and stay) here.
        const CliResult r = runSim({"serve", "--config", dir.file("site.conf"), "--bind", "none"});
        // A faulty config gives status 2, while a failed backup or check gives 1 in the tests
        // below.
        EXPECT_EQ(r.status, 2) << c.line;
        EXPECT_TRUE(mentions(r.err, c.says)) << c.line << ": " << r.err;
        // A faulty file is named, not answered with the whole usage text.
        EXPECT_FALSE(mentions(r.err, "usage:")) << r.err;
    }
    const CliResult missing = runSim({"check", "--config", dir.file("none.conf")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(mentions(missing.err, "cannot read the config file")) << missing.err;
    // Other commands find the server's database through the same file.
    std::ofstream(dir.file("site.conf")) << "db = " << store << "\nport = 9200\n";
    EXPECT_EQ(runSim({"check", "--config", dir.file("site.conf")}).status, 0);
}

TEST(ServiceLog, OneLinePerCallWithoutAnyParameterValue) {
    TempDir dir;
    const std::string store = makeFixtureStore(dir);
    const std::string log = dir.file("server.log");
    {
        ServerProcess server(store,
                             {"--log", log, "--signon-delay-ms", "0", "--today", "2026-03-10"});
        WireClient client(server.port());
        ASSERT_FALSE(client.signOn(kAnna.access, "WRONG#CODE9"));
        ASSERT_TRUE(client.signOn(kAnna.access, kAnna.verify));
        client.call("TOLV PATIENT", {"10"}); // outside any context
        client.call("QZK CREATE CONTEXT", {encipher("TOLV ANTICOAGULATION CONTEXT")});
        client.call("TOLV2 REMIND", {"10", "03/24/2026", "MYREMINDERTEXT"}); // not locked
        // SOMEDAY is no date, so this call is logged as failed where the one before it is
        // declined.
        client.call("TOLV2 REMIND", {"10", "SOMEDAY", "MYREMINDERTEXT"});
        client.call("NO \"SUCH\"\r\nRPC");
        client.exchange(byeMessage());
    }
    const std::string text = readAll(log);
    for (const char* secret : {"MYREMINDERTEXT", "03/24/2026", "SOMEDAY"}) {
        EXPECT_FALSE(mentions(text, secret)) << secret << " in the log:\n" << text;
    }
    const std::string stamp = R"re(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d{4} )re";
    // Matches a quoted field with its escapes: a backslash and the character after it are taken
    // together, so an escaped quote does not end the field. The re delimiter is needed because the
    // pattern itself contains a parenthesis followed by a quote.
    const std::string quoted = R"re("((?:[^"\\]|\\.)*)")re";
    const std::regex call(stamp + R"re(conn=(\d+|-) user=(\d+|-) proc=)re" + quoted +
                          R"re( outcome=(answered|refused|declined|failed|error) ms=\d+\.\d$)re");
    const std::regex event(stamp + R"re(conn=(\d+|-) user=(\d+|-) event=)re" + quoted + "$");
    std::vector<std::string> calls;
    for (const std::string& line : linesOf(text)) {
        std::smatch m;
        if (std::regex_match(line, m, call)) {
            // The groups are 1 connection, 2 user, 3 procedure and 4 outcome, as stamp captures
            // nothing. Connection and duration vary between runs and are left out.
            calls.push_back(m[3].str() + " " + m[2].str() + " " + m[4].str());
        } else {
            EXPECT_TRUE(std::regex_match(line, event)) << line;
        }
    }
    // A wrong code is still an answered call, with - for the user as nobody is signed on yet. The
    // line break in the last name is written as \x0D\x0A, which keeps that call on one log line.
    const std::vector<std::string> expected = {
        "ZRS AV CODE - answered",
        "ZRS AV CODE 1 answered",
        "TOLV PATIENT 1 refused",
        "QZK CREATE CONTEXT 1 answered",
        "TOLV2 REMIND 1 declined",
        "TOLV2 REMIND 1 failed",
        R"(NO \"SUCH\"\x0D\x0ARPC 1 refused)",
    };
    EXPECT_EQ(calls, expected) << text;
    EXPECT_TRUE(mentions(text, "event=\"connected from 127.0.0.1\"")) << text;
}

// A client filing one reminder after another on patient 10, counting the filings the server
// has confirmed. Each filing's text is "filing N".
class ReminderWriter {
public:
    // The lock comes first because a reminder on an unlocked patient is declined. Once the thread
    // runs, it alone uses m_client, so the connection needs no mutex.
    explicit ReminderWriter(int port) : m_client(port) {
        m_client.signOnWithContext(kAnna.access, kAnna.verify);
        if (m_client.call("TOLV1 LOCK", {"10^1"}).lines() != std::vector<std::string>{"1"}) {
            throw std::runtime_error("cannot lock patient 10");
        }
        m_thread = std::thread([this] {
            try {
                // m_stop is looked at between calls only, so the answer to a filing already sent
                // is still awaited and counted.
                for (int n = 1; !m_stop; ++n) {
                    const Reply r = m_client.call(
                        "TOLV2 REMIND", {"10", "03/24/2026", "filing " + std::to_string(n)});
                    if (r.lines() != std::vector<std::string>{"1"}) {
                        // Ends at the first answer other than 1, so the confirmed filings run from
                        // 1 to m_confirmed without a gap.
                        return;
                    }
                    // Set after the answer has arrived, so for a moment the store may hold one
                    // filing more than this count says.
                    m_confirmed = n;
                }
            } catch (const std::exception&) {
                // The server went away: what it confirmed is counted.
            }
        });
    }
    ~ReminderWriter() { stop(); }
    // May run twice, from a test and again from the destructor: after the first join the thread is
    // no longer joinable. Destroying a std::thread that is still joinable would end the process.
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    int confirmed() const { return m_confirmed; }
    // Returns silently after 60 seconds even if the count was not reached, as when the writer's
    // thread has ended early. Callers have to check the counts themselves.
    void waitFor(int filings) const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_confirmed < filings && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    WireClient m_client;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_confirmed{0};
    std::thread m_thread;
};

// The filings a store holds, by their numbers, from the audit trail; and whether the
// patient's reminder is the last of them (a filing is its reminder and its audit row, or
// neither).
struct Filed {
    std::set<int> numbers;
    bool reminderIsLast = false;
    int last() const { return numbers.empty() ? 0 : *numbers.rbegin(); }
    // Filings 1, 2, 3 pass, as 3 numbers end at 3; filings 1, 3 fail, as 2 numbers end at 3. An
    // empty set passes too, so last() has to be checked beside this.
    bool gapless() const {
        return numbers.empty() ||
               (*numbers.begin() == 1 && static_cast<int>(numbers.size()) == last());
    }
};

Filed filedIn(const std::string& path) {
    Database db(path, Database::Mode::OpenExisting);
    Filed filed;
    auto rows = db.query("SELECT detail FROM audit WHERE action = 'reminder set'");
    // Takes the number from the value after the arrow, at the very end of the detail, so a filing
    // named earlier in the text is not counted.
    const std::regex after(R"re(-> \["filing (\d+)"\]$)re");
    while (rows.step()) {
        std::smatch m;
        const std::string detail = rows.text(0);
        if (std::regex_search(detail, m, after)) {
            filed.numbers.insert(std::stoi(m[1].str()));
        }
    }
    auto reminder = db.query("SELECT text FROM reminders WHERE patient_id = 10");
    // False without a reminder row, and also without filings: the text would then have to be
    // filing 0, and the writer starts at 1.
    filed.reminderIsLast =
        reminder.step() && reminder.text(0) == "filing " + std::to_string(filed.last());
    return filed;
}

TEST(ServiceBackup, ACopyTakenWhileFilingsGoOnIsSoundAndHoldsEveryConfirmedFiling) {
    TempDir dir;
    const std::string store = makeFixtureStore(dir);
    ServerProcess server(store, {"--today", "2026-03-10"});
    ReminderWriter writer(server.port());
    int previous = 0;
    for (int round = 1; round <= 3; ++round) {
        // Asks for at least 20 filings beyond the last copy, so each round backs up a store that
        // has moved on.
        writer.waitFor(previous + 20);
        // Read before the backup starts: every filing counted here was confirmed by then and must
        // be in the copy. The copy may hold more, since the writer goes on, so the check below is
        // >= and not equality.
        const int before = writer.confirmed();
        const std::string copy = dir.file("copy" + std::to_string(round) + ".db");
        const CliResult backup = runSim({"backup", "--db", store, "--to", copy});
        ASSERT_EQ(backup.status, 0) << backup.err;
        EXPECT_TRUE(mentions(backup.out, "written to " + copy)) << backup.out;

        const CliResult check = runSim({"check", "--db", copy});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_TRUE(mentions(check.out, "integrity: ok")) << check.out;
        // One file, readable by its owner only.
        EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));
        EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

        const Filed filed = filedIn(copy);
        EXPECT_GE(filed.last(), before) << "round " << round;
        EXPECT_TRUE(filed.gapless()) << "round " << round;
        EXPECT_TRUE(filed.reminderIsLast) << "round " << round;
        previous = filed.last();
    }
    writer.stop();
    // previous is the last filing in the third copy, so going past it shows that the writer could
    // still file after that snapshot.
    EXPECT_GT(writer.confirmed(), previous) << "the filings went on during the backups";

    // An existing copy is kept unless --replace; the store itself is never the copy.
    const CliResult again = runSim({"backup", "--db", store, "--to", dir.file("copy1.db")});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(mentions(again.err, "already exists")) << again.err;
    EXPECT_EQ(runSim({"backup", "--db", store, "--to", dir.file("copy1.db"), "--replace"}).status,
              0);
    const CliResult itself = runSim({"backup", "--db", store, "--to", store, "--replace"});
    EXPECT_EQ(itself.status, 1);
    EXPECT_TRUE(mentions(itself.err, "cannot be the database itself")) << itself.err;
}

TEST(ServiceCheck, NamesEachFaultAndFailsOnIt) {
    TempDir dir;
    const std::string store = makeFixtureStore(dir);
    const CliResult sound = runSim({"check", "--db", store});
    EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
    EXPECT_TRUE(mentions(sound.out, "the database is sound")) << sound.out;

    // Each fault goes into its own backup, so the store itself stays whole. The inner block closes
    // the database before the path is returned, and check then reads the damage from disk.
    const auto damaged = [&](const std::string& name, const std::function<void(Database&)>& harm) {
        const std::string copy = dir.file(name);
        EXPECT_EQ(runSim({"backup", "--db", store, "--to", copy}).status, 0);
        {
            Database db(copy, Database::Mode::OpenExisting);
            harm(db);
        }
        return copy;
    };
    const std::string orphan = damaged("orphan.db", [](Database& db) {
        // With foreign keys enforced, SQLite would refuse a reminder for a patient who is not in
        // the store.
        db.exec("PRAGMA foreign_keys = OFF");
        db.run("INSERT INTO reminders(patient_id, due_date, text, set_at) "
               "VALUES (4242, '2026-03-10', 'x', '2026-03-10')");
    });
    const std::string newer =
        damaged("newer.db", [](Database& db) { db.exec("PRAGMA user_version = 999"); });
    // An index that no longer matches its table, as a torn write leaves it.
    const std::string torn = damaged("torn.db", [](Database& db) {
        db.exec("PRAGMA writable_schema = ON");
        db.exec("CREATE TABLE filler(x)");
        db.exec("CREATE INDEX filler_x ON filler(x)");
        // The index is built in ascending order, 1, 2, 3, and the edited schema then claims it is
        // descending. A single row would not do, as it is in order either way.
        db.exec("INSERT INTO filler VALUES (1), (2), (3)");
        db.exec("UPDATE sqlite_schema SET sql = 'CREATE INDEX filler_x ON filler(x DESC)' "
                "WHERE name = 'filler_x'");
    });
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {orphan, "refer to rows that are missing"},
        {newer, "written by a newer mondrel-sim"},
        {torn, "fault: integrity: "},
    };
    for (const auto& c : cases) {
        const CliResult r = runSim({"check", "--db", c.path});
        EXPECT_EQ(r.status, 1) << c.path << "\n" << r.out;
        EXPECT_TRUE(mentions(r.out, c.says)) << c.path << "\n" << r.out;
    }
    EXPECT_EQ(runSim({"check", "--db", dir.file("missing.db")}).status, 1);
}

TEST(ServiceShutdown, SigtermDuringAStreamOfCallsLosesNoConfirmedFiling) {
    TempDir dir;
    const std::string store = makeFixtureStore(dir);
    const std::string log = dir.file("server.log");
    ServerProcess server(store, {"--today", "2026-03-10", "--log", log});
    ReminderWriter writer(server.port());
    // Readers keep calls in flight on other connections as well.
    std::atomic<bool> readersStop{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        // The port is copied into each thread, while readersStop is shared by reference and
        // outlives them through the joins below. A reader's exception when the server goes away is
        // caught inside, since one leaving a thread function would end the process.
        readers.emplace_back([&, port = server.port()] {
            try {
                WireClient reader(port);
                reader.signOnWithContext(kBen.access, kBen.verify);
                while (!readersStop) {
                    reader.call("TOLV1 ACDATA", {"10"});
                }
            } catch (const std::exception&) {
            }
        });
    }
    writer.waitFor(40);
    // The server is stopped before the writer, so that the signal falls among live calls. The
    // other way round, no filing would be in flight.
    EXPECT_EQ(server.stop(), 0);
    writer.stop();
    readersStop = true;
    for (std::thread& t : readers) {
        t.join();
    }
    // The log is folded into the store: the file alone holds everything.
    EXPECT_EQ(std::filesystem::exists(store + "-wal") ? std::filesystem::file_size(store + "-wal")
                                                      : 0u,
              0u);
    const Filed filed = filedIn(store);
    // The call being answered at the signal was finished and its answer sent: the store holds
    // exactly what the client was told was filed.
    EXPECT_EQ(filed.last(), writer.confirmed())
        << readAll(log).substr(readAll(log).size() > 3000 ? readAll(log).size() - 3000 : 0);
    EXPECT_TRUE(filed.gapless());
    EXPECT_TRUE(filed.reminderIsLast);
    // Nothing may be logged after the stop event, so it has to be on the last line.
    EXPECT_TRUE(mentions(linesOf(readAll(log)).back(), "event=\"stopped\""));
}

} // namespace
