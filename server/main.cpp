// mondrel-sim: the stand-in hospital server and its administration commands.
#include "net/config.h"
#include "net/log.h"
#include "net/server.h"
#include "procedures/signon_guard.h"
#include "store/credentials.h"
#include "store/demo_seed.h"
#include "store/maintenance.h"
#include "store/nomogram.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/users.h"
#include "tolvane/project_version.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace tolvane::server;

namespace {

// Marks a mistake in the command line itself. main answers it with the command's help and exit
// status 2, while other failures print their message alone.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Goes to standard output with status 0 when asked for, and to standard error with status 2 when
// the command is missing or unknown.
constexpr const char* kOverview = R"(usage: mondrel-sim COMMAND [OPTIONS]

The stand-in hospital server for Tolvane: broker listener, sign-on and the remote
procedures of the anticoagulation clinic, with its data in one SQLite file.

commands:
  serve           run the server
  init            create an empty database (no users, no patients)
  backup          write a consistent copy of the database, also while the server runs
  check           check the database's integrity and schema version
  seed-demo       create a database with the demo clinics, users and patients
  select-patient  make a patient a user's current patient
  add-user        add a user; the codes are read from a prompt or standard input
  set-codes       give a user new access and verify codes (or a signature code)
  set-keys        replace a user's security keys
  set-options     replace a user's options (application contexts)
  list-users      list the users with their keys and options
  unlock-signon   lift the sign-on lock-out of a user or a client address
  nomogram        show, set or remove a clinic's dose-change protocol table

"mondrel-sim COMMAND --help" explains one command; "mondrel-sim --version" prints the
version. Every command takes --config FILE: the settings of a config file (as "serve --help"
describes), which options given on the command line override.
)";

// The keys double as the list of valid commands: main refuses a name that is not here. A new
// command also needs its options in commandArgs and a branch in runCommand, which otherwise falls
// through to listUsers. The text of serve stops at the heading of its limits, because helpText
// appends the table.
const std::map<std::string, std::string> kHelp = {
    {"serve", R"(usage: mondrel-sim serve [--config FILE] --db FILE [--bind ADDRESS] [--port N]
                        [--log FILE] [--today YYYY-MM-DD] [--server-timeout SECONDS]
                        [--LIMIT VALUE ...]

Listens for Tolvane and qzk-call on ADDRESS (default 127.0.0.1, loopback only) and port N
(default 9200; 0 takes a free port, which is printed). --today fixes the server's date so
runs are repeatable. --server-timeout (default 180) is how long a connection may stay silent
between messages; the client's keep-alive runs at 45 per cent of it.

The log goes to standard error, or to the end of the file --log names, one line an event:
  TIME conn=N user=N proc="NAME" outcome=WORD ms=N.N   (each remote procedure call)
  TIME conn=N user=N event="TEXT"                       (everything else)
with "-" for no connection or no user. The outcome is answered, refused, declined (a filing
answered "0^reason"), failed (an error the user is shown) or error (a fault of the server).
Parameter values are never logged.

SIGTERM or Ctrl-C stops the server cleanly: calls being answered finish, the write-ahead log
is checkpointed into the database, and the exit status is 0.

--config FILE reads settings from FILE, one "NAME = VALUE" a line (# starts a comment), NAME
being any option of this command without its dashes: db, bind, port, log, today,
server-timeout and the limits. Options on the command line override the file; relative
paths in the file are relative to its folder. A line that cannot be read is refused with
its line number.

Limits (--NAME VALUE; the default in brackets):
)"},
    {"backup", R"(usage: mondrel-sim backup --db FILE --to COPY [--replace]

Writes a consistent copy of the database to COPY with SQLite's online backup, also while the
server runs: the copy holds every filing committed before the backup began, and nothing
half-way. The copy is a single file, readable by its owner only, checked before it is put in
place. Refuses an existing COPY unless --replace is given.
)"},
    {"check", R"(usage: mondrel-sim check --db FILE

Runs SQLite's integrity check and foreign key check on the database and reads its schema
version. Prints what it found; the exit status is 0 when the database is sound and 1 when it
has a fault (a damaged page or index, rows that refer to missing rows, a schema newer than
this build, no sign-on settings).
)"},
    {"init", R"(usage: mondrel-sim init --db FILE

Creates an empty database: the schema and the site's sign-on settings, without users or
patients. Add users with add-user. Refuses a file that already exists.
)"},
    {"seed-demo",
     R"(usage: mondrel-sim seed-demo --db FILE [--reports DIR] [--today YYYY-MM-DD] [--replace]
                            [--variant single-clinic|broken-indications] [--history N]

Creates a database holding the demo site: clinics, users and patients that show every path
of the record load, with INR histories dated around today (or --today). --reports names the
folder holding CVisit.rav and MAppt.rav (default: the reports folder of the source tree).
Prints the demo users' sign-on codes and what each demo patient shows. Refuses an existing
file unless --replace is given. --variant seeds a site that shows one more start-up case:
single-clinic (only the main clinic has parameters and follows every patient) or
broken-indications (the indication list is empty, so it reads as corrupt). --history N
gives the standard patient (101) N flowsheet entries instead of 160, with lab results and
visits to match, all within the last 30 years: the sites the benchmarks load.
)"},
    {"select-patient", R"(usage: mondrel-sim select-patient --db FILE --user N --patient N

Stands for the patient selection of the clinical record program: the patient becomes the
user's current patient, which "TOLV PATIENT" answers when Tolvane starts without D=.
--patient 0 clears the selection.
)"},
    {"add-user", R"(usage: mondrel-sim add-user --db FILE --name LAST,FIRST --full-name "First Last"
                           [--title TITLE] [--service SERVICE] [--keys KEY,KEY]
                           [--options OPTION,OPTION] [--divisions NUMBER,NUMBER]
                           [--keep-verify]

Adds a user and prints the user number. The access code, the verify code and, optionally,
the electronic signature code are read from a prompt without echo, or one a line from
standard input. The verify code must be changed at the first sign-on unless --keep-verify
is given. The first division listed is the user's default.
)"},
    {"set-codes", R"(usage: mondrel-sim set-codes --db FILE --user N [--signature] [--keep-verify]

Reads a new access code and verify code (or, with --signature, a new electronic signature
code) from a prompt without echo or from standard input. A new verify code must be changed at
the next sign-on unless --keep-verify is given.
)"},
    {"set-keys", R"(usage: mondrel-sim set-keys --db FILE --user N [KEY ...]

Replaces the user's security keys, for example ZRPROGMODE, PROVIDER, QLES, QLELSE.
)"},
    {"set-options", R"(usage: mondrel-sim set-options --db FILE --user N [OPTION ...]

Replaces the options the user holds, for example "TOLV ANTICOAGULATION CONTEXT".
)"},
    {"list-users", R"(usage: mondrel-sim list-users --db FILE

Lists the users: number, name, keys, options, divisions and a sign-on lock-out. Codes are
never shown.
)"},
    {"unlock-signon", R"(usage: mondrel-sim unlock-signon --db FILE (--user N | --address ADDRESS)

Lifts the sign-on lock-out that failed sign-ons put on a user or on a client address, and
forgets those failures, so the next sign-on is tried at once. Works while the server runs.
)"},
    {"nomogram", R"(usage: mondrel-sim nomogram --db FILE --clinic N [--file TABLE | --remove]

Shows the clinic's dose-change protocol table (its nomogram) in the file form; with --file,
replaces it with the table in the file; with --remove, takes it away, so that Tolvane shows
no protocol suggestion for the clinic. A file with a row that breaks a rule is refused with
the line it is on, and nothing is changed. The file holds one row a line, lowest INRs first:
  lower edge ^ upper edge ^ change % lowest ^ change % highest ^ doses held fewest ^ most ^ advice
Edges are the goal's lower (L) or upper (H) bound with an offset: L-0.5, L, H, H+1; the first
row has no lower edge, the last no upper edge, each row starts where the one above ends, and
one row runs from L to H. Lines starting with "#" are comments. See server/README.md.
)"},
};

struct Args {
    // Holds values from the command line and, after applyConfigFile, from the config file too. A
    // flag is stored with an empty text, so its presence is what counts. When an option is given
    // twice on the command line, the later value stands.
    std::map<std::string, std::string> options;
    // Where a value that came from a config file stands ("FILE line N").
    std::map<std::string, std::string> origins;
    // Words without a leading "--". set-keys and set-options take them as their list; runCommand
    // refuses them for the other commands.
    std::vector<std::string> positional;
    bool help = false;

    std::optional<std::string> get(const std::string& name) const {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional(it->second);
    }
    // Tests presence and not content, so "--db=" passes here with an empty value.
    std::string require(const std::string& name) const {
        if (auto value = get(name)) {
            return *value;
        }
        throw UsageError("missing --" + name);
    }
    bool flag(const std::string& name) const { return options.count(name) > 0; }

    // Refuses the value of a setting, naming the option or the config file's line.
    [[noreturn]] void invalid(const std::string& name, const std::string& problem) const {
        // origins has an entry just for values taken from the config file, so the message points
        // at the place the user has to edit: the file and line, or the option.
        if (const auto it = origins.find(name); it != origins.end()) {
            throw ConfigError(it->second + ": " + name + " " + problem);
        }
        throw UsageError("--" + name + " " + problem);
    }
    // An empty result means the setting was not given. A value that is given but unreadable does
    // not return at all, so callers may use value_or for their default without hiding a typing
    // mistake.
    std::optional<int> integer(const std::string& name) const {
        const auto text = get(name);
        if (!text) {
            return std::nullopt;
        }
        try {
            std::size_t used = 0;
            const int value = std::stoi(*text, &used);
            // std::stoi stops at the first character that is no digit: "12x" gives 12 with used at
            // 2 of 3 characters, and is refused. Text without a number and numbers too large for
            // an int throw instead, and end in the same message through the empty catch.
            if (used == text->size()) {
                return value;
            }
        } catch (const std::exception&) {
        }
        invalid(name, "must be a whole number, not \"" + *text + "\"");
    }
};

// Sorts the words after the command into flags, options with a value and positional words. The two
// name lists decide which options the command knows; a name in neither is a usage error.
Args parseArgs(int argc, char** argv, const std::vector<std::string>& flags,
               const std::vector<std::string>& valued) {
    Args args;
    auto known = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // argv[1] is the command, so the options start at 2.
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        // Parsing goes on after a help request, so an unknown option elsewhere on the line is
        // still reported as an error.
        if (arg == "--help" || arg == "-h") {
            args.help = true;
            continue;
        }
        // A word with a single dash, such as "-x", also lands here, and is refused later by
        // commands that take no positional words.
        if (arg.rfind("--", 0) != 0) {
            args.positional.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> value;
        // Split at the first "=", so a value may hold more of them: "--title=A=B" gives title the
        // value "A=B".
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // A flag written with a value, such as "--replace=yes", fails this test and ends as an
        // unknown option.
        if (known(flags, name) && !value) {
            args.options[name] = "";
        } else if (known(valued, name)) {
            if (!value) {
                if (i + 1 >= argc) {
                    throw UsageError("--" + name + " needs a value");
                }
                // The next word is the value whatever it looks like: "--port -1" stores "-1", and
                // the range check in serve then refuses it.
                value = argv[++i];
            }
            args.options[name] = *value;
        } else {
            throw UsageError("unknown option --" + name);
        }
    }
    return args;
}

// A setting that must be given.
int requiredInteger(const Args& args, const std::string& name) {
    // Throws when the setting is absent. Past this line integer() either returns a number or
    // throws, which is what makes the dereference below valid.
    args.require(name);
    return *args.integer(name);
}

// Without the option the result is empty and the caller chooses: serve hands the empty value on in
// its settings, while seed-demo takes the clock's date.
std::optional<Date> todayOption(const Args& args) {
    const auto text = args.get("today");
    if (!text) {
        return std::nullopt;
    }
    const auto date = parseIsoDate(*text);
    if (!date) {
        args.invalid("today", "must be a date as YYYY-MM-DD, not \"" + *text + "\"");
    }
    return date;
}

// Takes the settings of the config file that the command line does not give. Paths in the
// file are relative to its folder, so the file means the same from any working folder.
void applyConfigFile(Args& args, const std::vector<std::string>& known) {
    const auto path = args.get("config");
    if (!path) {
        return;
    }
    // "config" is left out of the names the file may set, so one config file cannot lead to
    // another.
    std::vector<std::string> settable;
    for (const std::string& name : known) {
        if (name != "config") {
            settable.push_back(name);
        }
    }
    const ConfigFile file = readConfigFile(*path, settable);
    const std::filesystem::path folder = std::filesystem::absolute(*path).parent_path();
    for (const ConfigSetting& setting : file.settings) {
        // Command-line values are already in the map and win. Settings taken from the file go into
        // the same map, so of two equal names in file.settings the first would stand.
        if (args.options.count(setting.name) > 0) {
            continue;
        }
        std::string value = setting.value;
        // These two settings are paths: "db = data/site.db" in /srv/sim/sim.conf becomes
        // /srv/sim/data/site.db. A new setting that holds a path has to be added here, or it would
        // be resolved against the working folder. An empty value is left empty and does not turn
        // into the folder itself.
        if ((setting.name == "db" || setting.name == "log") && !value.empty() &&
            std::filesystem::path(value).is_relative()) {
            value = (folder / value).string();
        }
        args.options[setting.name] = value;
        // Kept for Args::invalid, which names this place when the value is refused later.
        args.origins[setting.name] = file.path + " line " + std::to_string(setting.line);
    }
}

// The folder the demo clinics name for their letters: an installed program's is the
// share/tolvane/reports folder of its prefix; a program in the build tree uses the source's.
std::string defaultReportFolder() {
    std::error_code ec;
    // The link leads to the running binary, wherever it was started from:
    // /usr/local/bin/mondrel-sim gives /usr/local/share/tolvane/reports. If the link cannot be
    // read, the folder set at build time is used.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && program.parent_path().filename() == "bin") {
        return (program.parent_path().parent_path() / "share" / "tolvane" / "reports").string();
    }
    return TOLVANE_SOURCE_REPORTS;
}

std::vector<std::string> commaList(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // Empty items are dropped, so "A,,B," gives A and B, and an empty text gives an empty
        // list. Spaces around an item are kept.
        if (!item.empty()) {
            out.push_back(item);
        }
    }
    return out;
}

// A code from the terminal without echo, or one line of standard input.
std::string readSecret(const std::string& prompt, bool optional = false) {
    std::string line;
    const bool tty = ::isatty(STDIN_FILENO) != 0;
    termios saved{};
    if (tty) {
        // The prompt goes to standard error, which leaves standard output to the command's result,
        // such as the number add-user prints. With piped input no prompt is written.
        std::fprintf(stderr, "%s", prompt.c_str());
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Echo is cleared in a copy, so saved still holds the terminal's own settings for the way
        // back.
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    // The terminal is restored before the check below can throw; otherwise a missing code would
    // leave the user's shell without echo. The newline stands in for the Enter key that was not
    // echoed.
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fprintf(stderr, "\n");
    }
    // Input piped from a file with CRLF line ends would otherwise carry the "\r" into the code.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // An empty line and the end of input count the same: an error for a required code, an empty
    // text for an optional one. A script may therefore leave out the last line for add-user.
    if ((!got || line.empty()) && !optional) {
        throw std::runtime_error("no code given for: " + prompt);
    }
    return line;
}

// Checks that the user exists before anything is changed, so a mistyped number gives a clear
// message instead of an update that touches no row.
std::int64_t userOption(Database& db, const Args& args) {
    const int id = requiredInteger(args, "user");
    if (!findUser(db, id)) {
        throw std::runtime_error("there is no user " + std::to_string(id));
    }
    return id;
}

// Turns the problem text of verifyCodeProblem into an exception and hands an acceptable code back,
// so callers can wrap it around readSecret in one expression.
std::string verifyOrFail(const std::string& code) {
    if (const std::string problem = verifyCodeProblem(code); !problem.empty()) {
        throw std::runtime_error(problem);
    }
    return code;
}

// A signal handler receives nothing but the signal number, so it finds the server through this
// pointer. serve sets it before installing the handlers and clears it once the server has ended.
Server* g_server = nullptr;

extern "C" void onSignal(int) {
    if (g_server != nullptr) {
        g_server->stop();
    }
}

// The help of serve ends with the table of limits and their defaults.
std::string helpText(const std::string& command) {
    // The lookup throws for a name that is not in kHelp; main has already tested the command
    // against the same map.
    std::string text = kHelp.at(command);
    if (command == "serve") {
        // A default-constructed Limits supplies the bracketed values through the member pointers
        // in namedLimits(), so the help cannot drift from the defaults that serve starts with.
        const Limits defaults;
        for (const NamedLimit& limit : namedLimits()) {
            text += "  --" + std::string(limit.name) + " [" +
                    std::to_string(defaults.*limit.member) + "]: " + std::string(limit.meaning) +
                    "\n";
        }
    }
    return text;
}

// Sockets are file descriptors: many connections need the soft limit raised to the hard one.
void raiseDescriptorLimit() {
    rlimit limit{};
    // Best effort: if either call fails, the server runs with the soft limit it was given.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Settings are read and checked first, then the store is opened, the socket bound and the signal
// handlers installed; the ready line is printed last before serving. A wrong setting therefore
// ends the command before the database is touched.
int serve(const Args& args) {
    ServeOptions options;
    for (const NamedLimit& limit : namedLimits()) {
        const std::string name(limit.name);
        if (const auto value = args.get(name)) {
            // setLimit reports a problem as text and an accepted value as an empty text. Limits
            // are kept apart from the options below because their names come from namedLimits().
            if (const std::string problem = setLimit(options.settings.limits, limit.name, *value);
                !problem.empty()) {
                args.invalid(name, problem);
            }
        }
    }
    options.dbPath = args.require("db");
    options.bindAddress = args.get("bind").value_or("127.0.0.1");
    options.port = args.integer("port").value_or(9200);
    options.settings.today = todayOption(args);
    options.settings.serverTimeout = args.integer("server-timeout").value_or(180);
    // Port 0 passes on purpose, as the request for a free port.
    if (options.port < 0 || options.port > 65535) {
        args.invalid("port", "must lie between 0 and 65535");
    }
    if (options.settings.serverTimeout < 1) {
        args.invalid("server-timeout", "must be at least 1 second");
    }
    if (const auto log = args.get("log")) {
        setLogFile(*log);
    }
    openStore(options.dbPath); // fails here, clearly, rather than on the first connection
    raiseDescriptorLimit();
    setHashThreads(options.settings.limits.hashThreads);
    Server server(options);
    server.listen();
    // Set before the handlers are installed, so the first signal they catch finds the server.
    g_server = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Writing to a connection the client has closed would otherwise raise SIGPIPE and end the
    // whole process; ignored, the write fails with an error for that connection.
    std::signal(SIGPIPE, SIG_IGN);
    // The port is asked of the server after listen(), because with port 0 options.port would still
    // read 0 and not the port that was taken.
    const std::string where = options.bindAddress + ":" + std::to_string(server.port());
    logLine("mondrel-sim " + std::string(tolvane::kProjectVersion) + " listening on " + where +
            " (database " + options.dbPath + ")");
    std::printf("mondrel-sim listening on %s (database %s)\n", where.c_str(),
                options.dbPath.c_str());
    // Standard output is buffered when it is a pipe, so without the flush a script waiting for the
    // port would see nothing while the server runs.
    std::fflush(stdout);
    server.serve();
    // From here on a signal does nothing, so it cannot interrupt the checkpoint below or reach the
    // server once this function has returned.
    g_server = nullptr;
    // Every job has ended: the log can be folded into the store, so a copy of the file alone
    // is complete.
    try {
        // Both ways this can go wrong, a false result and a StoreError, are logged and leave the
        // exit status at 0, as the log is replayed at the next start.
        if (!checkpointStore(options.dbPath)) {
            logLine("the write-ahead log could not be checkpointed; it is replayed at the next "
                    "start");
        }
    } catch (const StoreError& e) {
        logLine(std::string("the write-ahead log could not be checkpointed: ") + e.what());
    }
    logLine("stopped");
    std::printf("mondrel-sim stopped\n");
    return 0;
}

int backupCommand(const Args& args) {
    const std::string from = args.require("db");
    const std::string to = args.require("to");
    // The replace flag is passed down, so the decision about an existing copy falls in backupStore
    // and not here.
    const BackupResult result = backupStore(from, to, args.flag("replace"));
    std::printf("backup of %s written to %s (%lld pages, schema %d)\n", from.c_str(), to.c_str(),
                result.pages, result.schema);
    return 0;
}

int checkCommand(const Args& args) {
    const std::string path = args.require("db");
    const StoreCheck check = checkStore(path);
    std::printf("database: %s\n", path.c_str());
    // SQLite's integrity check answers with the single row "ok" when it finds nothing; several
    // rows, or one with other text, are findings.
    std::printf("integrity: %s\n",
                check.integrity.size() == 1 && check.integrity.front() == "ok" ? "ok" : "FAULTS");
    std::printf("foreign keys: %s\n",
                check.foreignKeyFaults == 0
                    ? "ok"
                    : (std::to_string(check.foreignKeyFaults) + " fault(s)").c_str());
    // The migration note is added for an older schema alone: 3 with a build at 5 has it, while 0
    // and a schema newer than the build do not.
    std::printf("schema: %d (this build writes %d%s)\n", check.schema, check.buildSchema,
                check.schema > 0 && check.schema < check.buildSchema
                    ? "; serve migrates the file when it opens it"
                    : "");
    // The verdict and the exit status come from this list and not from the lines printed above.
    // The details go to standard output and the one-line summary to standard error, so a scheduled
    // job that discards the report still shows the failure.
    const std::vector<std::string> faults = check.faults();
    for (const std::string& fault : faults) {
        std::printf("fault: %s\n", fault.c_str());
    }
    if (!faults.empty()) {
        std::fprintf(stderr, "mondrel-sim check: %s has %zu fault(s)\n", path.c_str(),
                     faults.size());
        return 1;
    }
    std::printf("the database is sound\n");
    return 0;
}

void refuseExisting(const std::string& path) {
    if (std::filesystem::exists(path)) {
        throw std::runtime_error(path + " already exists");
    }
}

int init(const Args& args) {
    const std::string path = args.require("db");
    // Tested before createStore, so an existing database is left untouched.
    refuseExisting(path);
    createStore(path, HashCost::interactive());
    std::printf("created %s\n", path.c_str());
    return 0;
}

int seedDemoCommand(const Args& args) {
    const std::string path = args.require("db");
    DemoOptions options;
    if (const auto variant = args.get("variant")) {
        const auto named = demoVariantNamed(*variant);
        if (!named) {
            throw UsageError("--variant is single-clinic or broken-indications, not " + *variant);
        }
        options.variant = *named;
    }
    if (const auto history = args.integer("history")) {
        // Checked here so that a value out of range is reported with the option's name, or with
        // the config file's line if it came from there, before a database is removed or created.
        if (*history < 1 || *history > kMostDemoHistoryEntries) {
            args.invalid("history",
                         "must lie between 1 and " + std::to_string(kMostDemoHistoryEntries));
        }
        options.historyEntries = *history;
    }
    // A "today" in the config file counts here as well, since it arrives in the same options map;
    // a server and its demo data can so share one fixed date.
    options.today = todayOption(args).value_or(Clock().today());
    options.reportFolder = args.get("reports").value_or(defaultReportFolder());
    // The option values are read and checked above this point, so a mistyped variant, date or
    // history length leaves the old database in place.
    if (args.flag("replace")) {
        // SQLite keeps a write-ahead log and a shared-memory file beside the database. A log left
        // over from the old file does not belong to the new one, so the three go together;
        // removing a file that does not exist is no error.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(path + suffix);
        }
    } else if (std::filesystem::exists(path)) {
        throw std::runtime_error(path + " already exists; give --replace to start it afresh");
    }
    auto db = createStore(path, HashCost::interactive());
    std::printf("%s", seedDemo(*db, options).c_str());
    return 0;
}

int selectPatient(const Args& args) {
    auto db = openStore(args.require("db"));
    // The user is checked before the patient number is read, and also when the selection is
    // cleared.
    const std::int64_t user = userOption(*db, args);
    const int patient = requiredInteger(args, "patient");
    // 0 stands for no patient and is stored as NULL, so it is handled before the lookup below,
    // which would look for a patient with that number.
    if (patient == 0) {
        db->run("UPDATE users SET current_patient_id = NULL WHERE id = ?", user);
        std::printf("user %lld has no current patient\n", static_cast<long long>(user));
        return 0;
    }
    // The lookup both proves that the patient exists and supplies the name for the message.
    auto name = db->query("SELECT name FROM patients WHERE id = ?", patient);
    if (!name.step()) {
        throw std::runtime_error("there is no patient " + std::to_string(patient));
    }
    db->run("UPDATE users SET current_patient_id = ? WHERE id = ?", patient, user);
    std::printf("user %lld now has patient %d (%s) selected\n", static_cast<long long>(user),
                patient, name.text(0).c_str());
    return 0;
}

// Keeps the order of the numbers, because add-user makes the first one the default. An unknown
// number throws, and in add-user this happens before the transaction opens.
std::vector<std::int64_t> divisionIds(Database& db, const std::vector<std::string>& numbers) {
    std::vector<std::int64_t> ids;
    for (const std::string& n : numbers) {
        auto d = db.query("SELECT id FROM divisions WHERE number = ?", n);
        if (!d.step()) {
            throw std::runtime_error("there is no division " + n);
        }
        ids.push_back(d.integer(0));
    }
    return ids;
}

int addUserCommand(const Args& args) {
    auto db = openStore(args.require("db"));
    // The name, the full name, the title and the service, in the order of NewUser's fields; the
    // last two may be empty.
    NewUser user{args.require("name"), args.require("full-name"), args.get("title").value_or(""),
                 args.get("service").value_or("")};
    if (user.name.find(',') == std::string::npos || user.name.find('^') != std::string::npos) {
        throw UsageError("--name must be LAST,FIRST without \"^\"");
    }
    // The order of the prompts is also the order of the lines when the codes are piped in: access,
    // verify, signature. They are read before the transaction starts, so none is open while a
    // prompt waits.
    const std::string access = readSecret("Access code: ");
    const std::string verify = verifyOrFail(readSecret("Verify code: "));
    const std::string signature = readSecret("Electronic signature code (optional): ", true);
    const auto divisions = divisionIds(*db, commaList(args.get("divisions").value_or("")));
    // The user, the codes, the keys, the options, the divisions and the audit entry belong to one
    // transaction. If a step throws, commit is not reached, and no half-made user is committed.
    Transaction tx(*db);
    const std::int64_t id = addUser(*db, user);
    setAccessCode(*db, id, access);
    // The last argument asks for a change at the first sign-on, hence the negated flag.
    setVerifyCode(*db, id, verify, Clock().today(), !args.flag("keep-verify"));
    if (!signature.empty()) {
        setSignatureCode(*db, id, signature);
    }
    setUserKeys(*db, id, commaList(args.get("keys").value_or("")));
    setUserOptions(*db, id, commaList(args.get("options").value_or("")));
    // Without divisions there is no first one to be the default, and 0 is passed in its place.
    setUserDivisions(*db, id, divisions, divisions.empty() ? 0 : divisions.front());
    // The acting user is NULL because the command runs without a sign-on; the user it concerns is
    // named in the detail.
    db->run("INSERT INTO audit(at, user_id, action, detail) VALUES (?, NULL, 'user added', ?)",
            Clock().stamp(), "user " + std::to_string(id));
    tx.commit();
    // The bare number is the whole of standard output, so a script can capture it for later
    // commands.
    std::printf("%lld\n", static_cast<long long>(id));
    return 0;
}

int setCodesCommand(const Args& args) {
    auto db = openStore(args.require("db"));
    const std::int64_t id = userOption(*db, args);
    Transaction tx(*db);
    // With --signature the access and verify codes stay as they are; without it both are asked
    // for, and the signature code stays.
    if (args.flag("signature")) {
        setSignatureCode(*db, id, readSecret("New electronic signature code: "));
    } else {
        setAccessCode(*db, id, readSecret("New access code: "));
        setVerifyCode(*db, id, verifyOrFail(readSecret("New verify code: ")), Clock().today(),
                      !args.flag("keep-verify"));
    }
    db->run("INSERT INTO audit(at, user_id, action, detail) VALUES (?, NULL, 'codes set', ?)",
            Clock().stamp(), "user " + std::to_string(id));
    tx.commit();
    std::printf("codes of user %lld changed\n", static_cast<long long>(id));
    return 0;
}

// Serves set-keys and set-options, which differ in the table they write. The positional words
// become the complete new list, so a command without words leaves the user with none.
int setListCommand(const Args& args, bool keys) {
    auto db = openStore(args.require("db"));
    const std::int64_t id = userOption(*db, args);
    Transaction tx(*db);
    if (keys) {
        setUserKeys(*db, id, args.positional);
    } else {
        setUserOptions(*db, id, args.positional);
    }
    tx.commit();
    std::printf("%s of user %lld set\n", keys ? "keys" : "options", static_cast<long long>(id));
    return 0;
}

int listUsers(const Args& args) {
    auto db = openStore(args.require("db"));
    auto users = db->query("SELECT id, name, full_name, disabled FROM users ORDER BY id");
    // Prints one line a user with tabs between the fields, so the output can be cut by column; the
    // lists inside a field are joined with commas.
    while (users.step()) {
        const std::int64_t id = users.integer(0);
        std::string keys;
        auto k = db->query("SELECT key FROM user_keys WHERE user_id = ? ORDER BY key", id);
        while (k.step()) {
            keys += (keys.empty() ? "" : ",") + k.text(0);
        }
        std::string options;
        auto o = db->query("SELECT option FROM user_options WHERE user_id = ? ORDER BY option", id);
        while (o.step()) {
            options += (options.empty() ? "" : ",") + o.text(0);
        }
        std::string divisions;
        for (const Division& d : userDivisions(*db, id)) {
            // The default division carries a star: "100*,200" means 100 is the default.
            divisions += (divisions.empty() ? "" : ",") + d.number + (d.isDefault ? "*" : "");
        }
        // Looked up under the user's guard key. A lock on a client address has another key and
        // does not show in this list.
        const bool locked = signOnLockedUntil(*db, userKey(id)).has_value();
        std::printf("%lld\t%s\t%s%s%s\tkeys: %s\toptions: %s\tdivisions: %s\n",
                    static_cast<long long>(id), users.text(1).c_str(), users.text(2).c_str(),
                    users.integer(3) ? " (disabled)" : "", locked ? " (sign-on locked)" : "",
                    keys.c_str(), options.c_str(), divisions.c_str());
    }
    return 0;
}

int unlockSignOn(const Args& args) {
    auto db = openStore(args.require("db"));
    const auto address = args.get("address");
    // The two sides are equal when both options are given and when neither is, so this one test
    // refuses both mistakes.
    if (address.has_value() == args.get("user").has_value()) {
        throw UsageError("give either --user or --address");
    }
    const std::string who = address ? "address " + *address : "user " + args.require("user");
    // A user must exist, which userOption checks; an address is taken as typed, as there is no
    // list to compare it with.
    const GuardKey key = address ? addressKey(*address) : userKey(userOption(*db, args));
    Transaction tx(*db);
    const bool lifted = liftSignOnLock(*db, key);
    // An audit entry is written just when something was lifted. Having nothing to lift is reported
    // in words and still counts as success.
    if (lifted) {
        db->run("INSERT INTO audit(at, user_id, action, detail) VALUES (?, NULL, "
                "'sign-on lock lifted', ?)",
                Clock().stamp(), key.name);
    }
    tx.commit();
    std::printf("%s\n", (lifted ? "sign-on of " + who + " unlocked"
                                : who + " had no failed sign-ons to forget")
                            .c_str());
    return 0;
}

std::string readTableFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    // Reads at most one byte more than the largest allowed file. A file over the limit thus stays
    // recognisably too long for the parser, without being loaded whole.
    std::string text(kLargestNomogramFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

int nomogramCommand(const Args& args) {
    auto db = openStore(args.require("db"));
    const int clinic = requiredInteger(args, "clinic");
    const auto file = args.get("file");
    const bool remove = args.flag("remove");
    // With neither option the command shows the table, so just the combination of the two is
    // refused.
    if (file && remove) {
        throw UsageError("give either --file or --remove");
    }
    auto named = db->query("SELECT name FROM clinics WHERE id = ?", clinic);
    if (!named.step()) {
        throw std::runtime_error("there is no clinic " + std::to_string(clinic));
    }
    const std::string name = named.text(0);
    // The heading lines start with "#", which the file form treats as a comment, so the output can
    // be saved, edited and given back with --file.
    if (!file && !remove) {
        const std::vector<NomogramRow> rows = clinicNomogram(*db, clinic);
        if (rows.empty()) {
            std::printf("# clinic %d (%s) has no nomogram\n", clinic, name.c_str());
        } else {
            std::printf("# nomogram of clinic %d (%s)\n", clinic, name.c_str());
        }
        for (const NomogramRow& row : rows) {
            std::printf("%s\n", nomogramLine(row).c_str());
        }
        return 0;
    }
    // Stays empty for --remove: storing an empty table is how the nomogram is taken away.
    std::vector<NomogramRow> rows;
    if (file) {
        const NomogramFile table = parseNomogram(readTableFile(*file));
        // The whole file is parsed before the transaction opens, so a bad row leaves the stored
        // table as it was.
        if (!table.problem.empty()) {
            throw std::runtime_error(*file + ", " + table.problem + "; the clinic's table is unchanged");
        }
        rows = table.rows;
    }
    Transaction tx(*db);
    setClinicNomogram(*db, clinic, rows);
    // The number of rows goes into the detail, which reads "0 rows" for a removal.
    db->run("INSERT INTO audit(at, user_id, action, detail) VALUES (?, NULL, ?, ?)",
            Clock().stamp(), remove ? "nomogram removed" : "nomogram set",
            "clinic " + std::to_string(clinic) + ": " + std::to_string(rows.size()) + " rows");
    tx.commit();
    if (remove) {
        std::printf("clinic %d (%s) has no nomogram now\n", clinic, name.c_str());
    } else {
        std::printf("clinic %d (%s): nomogram of %zu rows set\n", clinic, name.c_str(), rows.size());
    }
    return 0;
}

// The settings of serve: its options, and the names a config file may set.
std::vector<std::string> serveSettings() {
    // Used both to parse the command line of serve and to read the config file for the other
    // commands. A new option of serve has to be listed here to be accepted in either place.
    std::vector<std::string> names = {"config", "db",    "bind",          "port",
                                      "log",    "today", "server-timeout"};
    for (const NamedLimit& limit : namedLimits()) {
        names.emplace_back(limit.name);
    }
    return names;
}

// Gives parseArgs the options of one command: the first list holds flags, the second options that
// take a value.
Args commandArgs(const std::string& command, int argc, char** argv) {
    // Adds the two options that the commands share, so the lists below name just what is special
    // to a command.
    const auto with = [](std::vector<std::string> names) {
        names.insert(names.begin(), {"config", "db"});
        return names;
    };
    if (command == "serve") {
        // serveSettings() already names config and db, so it is passed without the helper.
        return parseArgs(argc, argv, {}, serveSettings());
    }
    if (command == "seed-demo") {
        return parseArgs(argc, argv, {"replace"}, with({"reports", "today", "variant", "history"}));
    }
    if (command == "backup") {
        return parseArgs(argc, argv, {"replace"}, with({"to"}));
    }
    if (command == "select-patient") {
        return parseArgs(argc, argv, {}, with({"user", "patient"}));
    }
    if (command == "add-user") {
        return parseArgs(
            argc, argv, {"keep-verify"},
            with({"name", "full-name", "title", "service", "keys", "options", "divisions"}));
    }
    if (command == "set-codes") {
        return parseArgs(argc, argv, {"signature", "keep-verify"}, with({"user"}));
    }
    if (command == "set-keys" || command == "set-options") {
        return parseArgs(argc, argv, {}, with({"user"}));
    }
    if (command == "unlock-signon") {
        return parseArgs(argc, argv, {}, with({"user", "address"}));
    }
    if (command == "nomogram") {
        return parseArgs(argc, argv, {"remove"}, with({"clinic", "file"}));
    }
    // What remains are init, check and list-users, which have no options of their own.
    return parseArgs(argc, argv, {}, with({}));
}

int runCommand(const std::string& command, int argc, char** argv) {
    Args args = commandArgs(command, argc, argv);
    // A request for help skips the config file, so a missing or broken file does not keep the help
    // from being shown. Settings that a command does not use are simply left in the map.
    if (!args.help) {
        // Every command reads the config file a service uses, so an administrator's command
        // finds the same database as the running server.
        applyConfigFile(args, serveSettings());
    }
    if (args.help) {
        std::printf("%s", helpText(command).c_str());
        return 0;
    }
    // Stops a stray word, such as a value whose option was forgotten, from being silently ignored.
    if (!args.positional.empty() && command != "set-keys" && command != "set-options") {
        throw UsageError("unexpected argument \"" + args.positional.front() + "\"");
    }
    if (command == "serve") {
        return serve(args);
    }
    if (command == "init") {
        return init(args);
    }
    if (command == "backup") {
        return backupCommand(args);
    }
    if (command == "check") {
        return checkCommand(args);
    }
    if (command == "seed-demo") {
        return seedDemoCommand(args);
    }
    if (command == "select-patient") {
        return selectPatient(args);
    }
    if (command == "add-user") {
        return addUserCommand(args);
    }
    if (command == "set-codes") {
        return setCodesCommand(args);
    }
    if (command == "set-keys" || command == "set-options") {
        // The flag tells the shared function which of the two lists to replace.
        return setListCommand(args, command == "set-keys");
    }
    if (command == "unlock-signon") {
        return unlockSignOn(args);
    }
    if (command == "nomogram") {
        return nomogramCommand(args);
    }
    // list-users is the one command left, since main has tested the name against kHelp.
    return listUsers(args);
}

} // namespace

int main(int argc, char** argv) {
    turnOffSqliteMemoryStatistics(); // before any store opens
    // A call without a command is a mistake and ends with status 2, whereas asking for help below
    // ends with 0.
    if (argc < 2) {
        std::fprintf(stderr, "%s", kOverview);
        return 2;
    }
    if (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h" ||
        std::string(argv[1]) == "help") {
        std::printf("%s", kOverview);
        return 0;
    }
    if (std::string(argv[1]) == "--version") {
        std::printf("mondrel-sim %s\n", tolvane::kProjectVersion);
        return 0;
    }
    const std::string command = argv[1];
    // Tested before runCommand, whose last branch would otherwise run list-users for an unknown
    // name.
    if (kHelp.count(command) == 0) {
        std::fprintf(stderr, "mondrel-sim: unknown command \"%s\"\n\n%s", command.c_str(),
                     kOverview);
        return 2;
    }
    // UsageError derives from std::runtime_error, so its handler has to stand before the one for
    // std::exception, which would otherwise take it and return 1 without the help. Status 2 means
    // the command or the config file was wrong; 1 means the work itself failed.
    try {
        return runCommand(command, argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "mondrel-sim %s: %s\n\n%s", command.c_str(), e.what(),
                     helpText(command).c_str());
        return 2;
    } catch (const ConfigError& e) {
        // The mistake is in the file and the message says where, so the command's help is not
        // printed.
        std::fprintf(stderr, "mondrel-sim %s: %s\n", command.c_str(), e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mondrel-sim %s: %s\n", command.c_str(), e.what());
        return 1;
    }
}
