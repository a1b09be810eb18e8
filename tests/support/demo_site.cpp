#include "demo_site.h"

#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "store/credentials.h"
#include "store/database.h"
#include "store/demo_seed.h"
#include "store/store.h"
#include "support/fixture.h"
#include "support/process.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

namespace tolvane::testing {

namespace {

const std::string kToday = "2026-03-10";

// What fixes the day on seed-demo and serve alike; nothing for the clock's day.
std::vector<std::string> DayArguments(SiteDay day) {
    return day == SiteDay::demo ? std::vector<std::string>{"--today", kToday}
                                : std::vector<std::string>{};
}

// What the seed arguments ask of the demo site: "--variant" and "--history", as seed-demo reads
// them.
server::DemoOptions SeedOptions(const std::vector<std::string>& seedArguments, SiteDay day) {
    server::DemoOptions options;
    options.today = day == SiteDay::demo ? *server::parseIsoDate(kToday) : server::Clock().today();
    options.reportFolder = TOLVANE_SOURCE_REPORTS;
    for (std::size_t i = 0; i < seedArguments.size(); i += 2) {
        const std::string& name = seedArguments[i];
        const std::string value = i + 1 < seedArguments.size() ? seedArguments[i + 1] : "";
        if (name == "--variant" && server::demoVariantNamed(value)) {
            options.variant = *server::demoVariantNamed(value);
        } else if (name == "--history" && !value.empty()) {
            options.historyEntries = std::stoi(value);
        } else {
            throw std::runtime_error("the demo site has no seed argument " + name + " " + value);
        }
    }
    return options;
}

// Each variant of the demo site is seeded once per test program, in the program itself and with
// the codes hashed at argon2id's least cost: a test site's codes guard nothing, and hashing the
// demo users' codes at the interactive cost took most of the suite's time. Real sites and the
// demo (seed-demo) keep the interactive cost. Every site serves its own copy.
std::string SeededStore(const std::vector<std::string>& seedArguments, SiteDay day) {
    static server::testing::TempDir dir;
    static std::map<std::pair<std::vector<std::string>, SiteDay>, std::string> stores;
    const auto key = std::make_pair(seedArguments, day);
    const auto found = stores.find(key);
    if (found != stores.end()) {
        return found->second;
    }
    const std::string path = dir.file("demo" + std::to_string(stores.size()) + ".db");
    const server::DemoOptions options = SeedOptions(seedArguments, day);
    {
        auto db = server::createStore(path, server::HashCost::minimal());
        server::seedDemo(*db, options);
    }
    return stores[key] = path;
}

} // namespace

DemoSite::DemoSite(const std::vector<std::string>& seedArguments, const std::string& sql,
                   SiteDay day, const std::vector<std::string>& serveArguments)
    : m_dir(std::make_unique<server::testing::TempDir>()), m_store(m_dir->file("site.db")),
      m_serverLog(m_dir->file("server.log")) {
    std::filesystem::copy_file(SeededStore(seedArguments, day), m_store);
    if (!sql.empty()) {
        server::Database db(m_store, server::Database::Mode::OpenExisting);
        db.exec(sql);
    }
    std::vector<std::string> serve = DayArguments(day);
    serve.insert(serve.end(), serveArguments.begin(), serveArguments.end());
    m_server = std::make_unique<server::testing::ServerProcess>(m_store, serve, m_serverLog);
}

DemoSite::~DemoSite() = default;

int DemoSite::port() const {
    return m_server->port();
}

void DemoSite::stop() {
    m_server->stop();
}

SiteSession::SiteSession(int port, const QString& codes)
    : m_broker(std::make_unique<broker::TCCOWQZKBroker>()) {
    broker::RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
    m_broker->setServer(QStringLiteral("127.0.0.1"));
    m_broker->setListenerPort(port);
    m_broker->setSilentCodes(codes);
    m_broker->setConnected(true);
    if (!m_broker->Connected() ||
        !m_broker->OpenContext(QStringLiteral("TOLV ANTICOAGULATION CONTEXT"))) {
        throw std::runtime_error("sign-on to the demo site failed");
    }
    m_broker->setCallTimeLimit(300);
    m_broker->setClearParameters(true);
    m_broker->setClearResults(true);
}

SiteSession::~SiteSession() {
    m_broker.reset();
    broker::RegistryStore::setFolders({}, {});
}

QStringList SiteSession::call(const QString& procedure, const QStringList& literals) {
    m_procedures.append(procedure);
    m_broker->setClearParameters(true);
    m_broker->setRemoteProcedure(procedure);
    for (qsizetype i = 0; i < literals.size(); ++i) {
        m_broker->Param()[int(i)].ParamType = broker::TParamType::literal;
        m_broker->Param()[int(i)].Value = literals.at(i);
    }
    m_broker->Execute();
    return m_broker->Results();
}

std::function<QStringList(const QString&, const QStringList&)> SiteSession::remoteCall() {
    return [this](const QString& procedure, const QStringList& literals) {
        return call(procedure, literals);
    };
}

std::string StoreText(const DemoSite& site, const std::string& sql) {
    server::Database db(site.store(), server::Database::Mode::OpenExisting);
    auto stmt = db.prepare(sql);
    return stmt.step() ? stmt.text(0) : std::string("(no row)");
}

} // namespace tolvane::testing
