// Secrets: a clinician with canary access, verify and signature codes (the suite's own when
// `./run reliability` gives them, else made up here) is added by the administration command,
// signs on in the program, fails a sign-on, checks and signs with the signature code, and
// runs qzk-call; then mondrel-sim is made to dump core. No log, no call log, no store or WAL,
// no temporary file and no core dump holds any of the codes in the clear.
#include "app/program.h"
#include "broker/encipher.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "common/alert_box.h"
#include "demo_site.h"
#include "documents/notes/note_calls.h"
#include "figure.h"
#include "flowsheet/main_window.h"
#include "support/process.h"

#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::testing;
namespace fs = std::filesystem;

namespace {

struct Canaries {
    std::string access, verify, signature;
    std::vector<std::string> all() const { return {access, verify, signature}; }
};

// The suite's canaries, or codes of this run's own that no file holds by chance.
Canaries MakeCanaries() {
    auto pick = [](const char* variable, const char* prefix, const char* suffix) {
        if (const char* given = std::getenv(variable); given && *given) {
            return std::string(given);
        }
        return prefix + std::to_string(QRandomGenerator::global()->bounded(100000, 999999)) +
               suffix;
    };
    Canaries canaries{pick("TOLVANE_CANARY_ACCESS", "CANARYAC", ""),
                      pick("TOLVANE_CANARY_VERIFY", "CANARYVE", "#1"),
                      pick("TOLVANE_CANARY_SIGNATURE", "CANARYSI", "")};
    // The programs this test starts get the codes only the way a site gives them, not in their
    // environment (which a core dump holds).
    for (const char* variable :
         {"TOLVANE_CANARY_ACCESS", "TOLVANE_CANARY_VERIFY", "TOLVANE_CANARY_SIGNATURE"}) {
        qunsetenv(variable);
    }
    return canaries;
}

// The ways a code could lie in a file: as typed, in small letters, and as UTF-16 (a Qt text
// in memory, in a core dump).
std::vector<std::string> Forms(const std::string& code) {
    std::string lower = code, wide;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char c : code) {
        wide += c;
        wide += '\0';
    }
    return {code, lower, wide};
}

struct Finding {
    std::string file;
    std::string code;
};

std::vector<Finding> Scan(const fs::path& folder, const Canaries& canaries, int& files) {
    std::vector<Finding> found;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        for (const std::string& code : canaries.all()) {
            for (const std::string& form : Forms(code)) {
                if (bytes.find(form) != std::string::npos) {
                    found.push_back({entry.path().string(), code});
                }
            }
        }
    }
    return found;
}

std::string Sim(const std::vector<std::string>& args, const std::string& input = {}) {
    const auto r = server::testing::runSim(args, input);
    if (r.status != 0) {
        throw std::runtime_error(args[0] + " failed: " + r.err);
    }
    return r.out;
}

} // namespace

TEST(Secrets, NoCodeIsFoundInTheClearAnywhereTheSuiteWrites) {
    const Canaries canaries = MakeCanaries();
    QTemporaryDir own;
    const fs::path folder = fs::path(reliability::RunFolder().empty() ? own.path().toStdString()
                                                                      : reliability::RunFolder()) /
                            "secrets";
    fs::create_directories(folder / "tmp");
    // Whatever this run writes to a temporary file lands where the scan looks.
    qputenv("TMPDIR", QByteArray::fromStdString((folder / "tmp").string()));
    const std::string store = (folder / "site.db").string();
    Sim({"seed-demo", "--db", store});
    const std::string user = Sim(
        {"add-user", "--db", store, "--name", "CANARY,CLINICIAN", "--full-name", "Canary Clinician",
         "--options", "TOLV ANTICOAGULATION CONTEXT", "--keys", "PROVIDER,QLES", "--keep-verify"},
        canaries.access + "\n" + canaries.verify + "\n" + canaries.signature + "\n");
    Sim({"select-patient", "--db", store, "--user", user.substr(0, user.find('\n')), "--patient",
         "101"});

    // The server runs in the folder, so that its core dump lands there too.
    rlimit core{RLIM_INFINITY, RLIM_INFINITY};
    ::setrlimit(RLIMIT_CORE, &core);
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    auto server = std::make_unique<server::testing::ServerProcess>(
        store, std::vector<std::string>{}, (folder / "mondrel-sim.log").string());
    fs::current_path(before);
    const QString port = QString::number(server->port());
    const QString codes = QString::fromStdString(canaries.access + ";" + canaries.verify);

    QTemporaryDir registry;
    broker::RegistryStore::setFolders(registry.filePath("lm"), registry.filePath("cu"));
    {
        AlertScript boxes;
        boxes.answerRest();
        QStringList errors;
        ProgramHooks hooks;
        hooks.brokerSetup = [&](broker::TCCOWQZKBroker& b) { b.setSilentCodes(codes); };
        hooks.endProgram = [] {};
        hooks.reportError = [&](const QString& text) { errors << text; };
        TolvaneProgram program(QStringList{"S=127.0.0.1", "P=" + port, "D=101"}, std::move(hooks));
        ASSERT_TRUE(program.start()) << errors.join('\n').toStdString();
        CallLayer& calls = program.calls();
        const QString signature = QString::fromStdString(canaries.signature);
        EXPECT_EQ(calls.CallRemoteLine("TOLV SIGCHECK", {signature}), "1");
        EXPECT_EQ(calls.CallRemoteLine("TOLV SIGCHECK", {signature + "X"}), "0");
        const QString note = NoteNumberOf(CreateNoteRecord(
            calls, NoteCreation{"101",
                                "2",
                                {{"\"TEXT\",1,0", "Seen in clinic."}},
                                "1;" + program.mainWindow()->Patient().visitString + ";A"}));
        ASSERT_FALSE(note.isEmpty());
        EXPECT_EQ(SignNoteRecord(calls, note, broker::EncipherCode(signature)).value(0), "1");
        // The call history as its viewer shows it.
        std::ofstream log(folder / "call-history.txt");
        for (int i = 0; i < calls.CallLogCount(); ++i) {
            QStringList lines;
            calls.LoadCallLogEntry(lines, i);
            log << lines.join('\n').toStdString() << "\n\n";
        }
        program.mainWindow()->close();
    }
    // A sign-on with a wrong verify code, and qzk-call with the right ones.
    EXPECT_THROW(SiteSession(server->port(),
                             QString::fromStdString(canaries.access + ";WRONG" + canaries.verify)),
                 std::exception);
    {
        const std::string out = (folder / "qzk-call.out").string();
        const std::string command =
            "QZK_CODES='" + codes.toStdString() + "' '" + QZK_CALL_PATH +
            "' --server 127.0.0.1 --port " + port.toStdString() +
            " --context 'TOLV ANTICOAGULATION CONTEXT' 'TOLV PROVIDER' > '" + out + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    broker::RegistryStore::setFolders({}, {});

    // The server dies with a core dump while it holds the clinician's session.
    ::kill(server->pid(), SIGABRT);
    server->stop();
    server.reset();
    int coreDumps = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        coreDumps += entry.path().filename().string().rfind("core", 0) == 0;
    }

    int files = 0;
    const std::vector<Finding> found = Scan(folder, canaries, files);
    for (const Finding& f : found) {
        ADD_FAILURE() << "a code in the clear in " << f.file;
    }
    reliability::Report("secrets_files_scanned", std::to_string(files), files > 5);
    reliability::Report("secrets_core_dumps_scanned", std::to_string(coreDumps), true);
    reliability::Report("secrets_found", std::to_string(found.size()), found.empty());
}
