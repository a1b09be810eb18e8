#include "demo_site.h"

#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "store/database.h"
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

// Each variant of the demo site is seeded once per test program; every site serves its own
// copy.
std::string SeededStore(const std::vector<std::string>& seedArguments, SiteDay day) {
    static server::testing::TempDir dir;
    static std::map<std::pair<std::vector<std::string>, SiteDay>, std::string> stores;
    const auto key = std::make_pair(seedArguments, day);
    const auto found = stores.find(key);
    if (found != stores.end()) {
        return found->second;
    }
    const std::string path = dir.file("demo" + std::to_string(stores.size()) + ".db");
    std::vector<std::string> arguments = {"seed-demo", "--db", path};
    for (const auto& part : {DayArguments(day), seedArguments}) {
        arguments.insert(arguments.end(), part.begin(), part.end());
    }
    const auto seeded = server::testing::runSim(arguments);
    if (seeded.status != 0) {
        throw std::runtime_error("seed-demo failed: " + seeded.err);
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
