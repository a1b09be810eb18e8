// The broker and qzk-call against the real stand-in server, over both protocols.
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "demo_site.h"
#include "qt_printers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tolvane::broker;

namespace {

// mondrel-sim with the demo site on a free loopback port, for the whole suite.
class Site : public ::testing::Test {
protected:
    // Started once and shared, so whatever one test changes on the server is there for the next.
    static void SetUpTestSuite() {
        s_site = new tolvane::testing::DemoSite({}, {}, tolvane::testing::SiteDay::clock);
    }
    static void TearDownTestSuite() {
        delete s_site;
        s_site = nullptr;
    }

    // gtest builds a new fixture for each test, so every test gets its own empty scratch folder,
    // and the in-process broker's settings store is pointed into it.
    void SetUp() override {
        s_port = s_site->port();
        RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
    }
    // Runs before the fixture's members are destroyed, so the store lets go of the paths before
    // QTemporaryDir removes the folder.
    void TearDown() override { RegistryStore::setFolders({}, {}); }

    // Returns the broker unconnected, so a test can still set what must be in place before
    // setConnected.
    std::unique_ptr<TCCOWQZKBroker> Broker(const QString& codes) {
        auto broker = std::make_unique<TCCOWQZKBroker>();
        broker->setServer("127.0.0.1");
        broker->setListenerPort(s_port);
        broker->setSilentCodes(codes);
        return broker;
    }

    struct ProgramRun {
        int exitCode = -1;
        QString out, err;
    };

    // Runs the built program as a child with the codes in its environment. Server and port are put
    // ahead of the test's own arguments, which start with further options or the RPC name.
    ProgramRun QzkCall(const QString& codes, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_DIRS", m_registry.filePath("system"));
        env.insert("XDG_CONFIG_HOME", m_registry.filePath("user"));
        env.insert("QZK_CODES", codes);
        process.setProcessEnvironment(env);
        // A new session has no controlling terminal, so a code prompt would fail at once and not
        // wait for someone to type.
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QZK_CALL_PATH,
                      QStringList{"--server", "127.0.0.1", "--port", QString::number(s_port)} +
                          arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    static inline tolvane::testing::DemoSite* s_site = nullptr;
    static inline int s_port = 0;
    QTemporaryDir m_registry;
    // Parent for brokers made with plain new; they are deleted with it when the fixture goes.
    std::unique_ptr<QObject> m_owner = std::make_unique<QObject>();
};

const QString kNovak = "NOVAK1234;ANTICOAG#1";
const QString kContext = "TOLV ANTICOAGULATION CONTEXT";

} // namespace

TEST_F(Site, BrokerSignsOnAndCallsOverEitherProtocol) {
    // Each pass builds a new broker, so the second setting gets a connection and sign-on of its
    // own. The flag is streamed into two of the checks to show which pass failed.
    for (const bool callback : {false, true}) {
        auto broker = Broker(kNovak);
        broker->setOldConnectionOnly(callback);
        broker->setConnected(true);
        ASSERT_TRUE(broker->Connected()) << callback;
        EXPECT_EQ(broker->UserInfo().Name(), "NOVAK,ALICE");
        EXPECT_TRUE(broker->OpenContext(kContext));
        broker->setCallTimeLimit(300);
        broker->setRemoteProcedure("TOLV PATIENT");
        broker->Param()[0].ParamType = TParamType::literal;
        broker->Param()[0].Value = "";
        broker->Execute();
        ASSERT_FALSE(broker->Results().isEmpty());
        EXPECT_TRUE(broker->Results()[0].startsWith("101^ANDERSEN,KARL^")) << callback;
        broker->KeepAlive();
        EXPECT_TRUE(broker->Connected());
    }
}

TEST_F(Site, RefusalsComeBackAsTheBrokerReportsThem) {
    // The base broker reports the codes; the program's broker would go on to the window.
    TQZKBroker* wrong = new TQZKBroker(m_owner.get());
    wrong->setServer("127.0.0.1");
    wrong->setListenerPort(s_port);
    wrong->setSilentCodes("NOVAK1234;WRONG#CODE");
    // In this mode setConnected returns after a refusal, and the test reads the outcome from
    // Connected and LastErrorText. RunQzkCall leaves the mode alone and catches exceptions.
    wrong->setShowErrorMsgs(semQuiet);
    wrong->setConnected(true);
    EXPECT_FALSE(wrong->Connected());
    // The sign-on's reason is expected on a line of its own after the broker's text; RunQzkCall
    // counts on that when it splits messages.
    EXPECT_TRUE(wrong->LastErrorText().endsWith("\nInvalid Access/Verify Codes"))
        << wrong->LastErrorText().toStdString();

    // This user can sign on but may not open the context, which separates a context refusal from a
    // sign-on failure.
    auto park = Broker("PARK123456;NOCONTEXT#1");
    park->setConnected(true);
    EXPECT_FALSE(park->OpenContext(kContext));
    EXPECT_EQ(park->ContextOption(), "");
}

TEST_F(Site, QzkCallPrintsTheAnswer) {
    // The last, empty argument is a real parameter: an empty literal at index 0, matching the
    // direct broker call above.
    const ProgramRun ok = QzkCall(kNovak, {"--context", kContext, "TOLV PATIENT", ""});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.startsWith("101^ANDERSEN,KARL^")) << ok.out.toStdString();

    // The refusal goes through the program's failure report, hence status 1 and a message on
    // standard error.
    const ProgramRun refused =
        QzkCall("PARK123456;NOCONTEXT#1", {"--context", kContext, "TOLV PATIENT", ""});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("did not open the context")) << refused.err.toStdString();
}
