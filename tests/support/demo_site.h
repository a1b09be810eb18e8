#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tolvane::broker {
class TCCOWQZKBroker;
}
namespace tolvane::server::testing {
class ServerProcess;
class TempDir;
} // namespace tolvane::server::testing

namespace tolvane::testing {

// The day the demo site is dated around, on the server and in the client alike.
inline const QDate kDemoToday(2026, 3, 10);
inline const QString kNovakCodes = QStringLiteral("NOVAK1234;ANTICOAG#1");

// The day a demo site is seeded and served around: the fixed demo day, or the clock's, as a
// demo run has it, for tests that run the whole program on the clock's date.
enum class SiteDay { demo, clock };

// mondrel-sim serving a fresh copy of the demo site on a free loopback port; stopped when the
// object goes. The seed arguments choose a variant of the site ("--variant", "single-clinic");
// the SQL given is run on the copy before it is served, for a site set up differently still;
// the serve arguments set the server's limits ("--handshake-timeout", "1").
// Throws std::runtime_error when the site cannot be seeded or served.
class DemoSite {
public:
    explicit DemoSite(const std::vector<std::string>& seedArguments = {},
                      const std::string& sql = {}, SiteDay day = SiteDay::demo,
                      const std::vector<std::string>& serveArguments = {});
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    int port() const;
    const std::string& store() const { return m_store; }
    // The file the server writes its log to.
    const std::string& serverLog() const { return m_serverLog; }
    // Stops serving (a server that went away); the store stays.
    void stop();

private:
    std::unique_ptr<server::testing::TempDir> m_dir;
    std::string m_store;
    std::string m_serverLog;
    std::unique_ptr<server::testing::ServerProcess> m_server;
};

// Runs sql on the site's store beside the server (a look at what a call left behind, or a
// change a test makes to the site) and gives the first column of its first row, as text;
// "(no row)" when there is none.
std::string StoreText(const DemoSite& site, const std::string& sql);

// A broker signed on to the site and in the anticoagulation context; its calls carry literal
// parameters, and the procedures called are recorded in order.
class SiteSession {
public:
    explicit SiteSession(int port, const QString& codes = kNovakCodes);
    ~SiteSession();
    SiteSession(const SiteSession&) = delete;
    SiteSession& operator=(const SiteSession&) = delete;

    QStringList call(const QString& procedure, const QStringList& literals = {});
    // The call as the record load takes it (RemoteCall).
    std::function<QStringList(const QString&, const QStringList&)> remoteCall();
    const QStringList& procedures() const { return m_procedures; }
    // For calls with other than literal parameters; they are not recorded.
    broker::TCCOWQZKBroker& broker() { return *m_broker; }
    void clearProcedures() { m_procedures.clear(); }

private:
    QTemporaryDir m_registry;
    std::unique_ptr<broker::TCCOWQZKBroker> m_broker;
    QStringList m_procedures;
};

} // namespace tolvane::testing
