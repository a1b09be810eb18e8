// What a filing tells when no answer came: whether the request can have reached the server.
#include "broker/filing_call.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "fake_server.h"
#include "fake_site.h"

#include <QTemporaryDir>
#include <future>
#include <gtest/gtest.h>

using namespace tolvane::broker;
using namespace tolvane::broker::testing;

namespace {

class FilingOutcome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_registry.isValid());
        RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
    }
    void TearDown() override { RegistryStore::setFolders({}, {}); }

    std::unique_ptr<TQZKBroker> SignedOn(const FakeServer& server) {
        auto broker = std::make_unique<TQZKBroker>();
        broker->setServer("127.0.0.1");
        broker->setListenerPort(server.port());
        broker->setSilentCodes("ACC;VER");
        broker->setConnected(true);
        return broker;
    }

    static EBrokerError FilingFailure(TQZKBroker& broker, const QString& procedure) {
        broker.setRemoteProcedure(procedure);
        return FailureOf([&] { ExecuteFiling(broker); });
    }

    QTemporaryDir m_registry;
};

} // namespace

// The server closes the connection: after answering one call (gone before the filing), after
// reading the filing (gone during it), or after sending part of the answer.
TEST_F(FilingOutcome, ALostConnectionSaysWhetherTheServerHadTheFiling) {
    enum class Gone { beforeTheFiling, afterReadingIt, halfwayThroughTheAnswer };
    for (const Gone gone :
         {Gone::beforeTheFiling, Gone::afterReadingIt, Gone::halfwayThroughTheAnswer}) {
        std::promise<void> closed;
        FakeServer server(ServeCalls([&](FakeConnection& c, const Message& m) {
            if (m.name == "TOLV LAST") {
                c.send(Frame("1"));
                c.close();
                closed.set_value();
            } else if (m.name == "TOLV1 FILE" && gone == Gone::afterReadingIt) {
                c.close();
            } else if (m.name == "TOLV1 FILE") {
                c.send(Frame("1").substr(0, 3));
                c.close();
            } else {
                c.send(DefaultAnswer(m));
            }
        }));
        auto broker = SignedOn(server);
        if (gone == Gone::beforeTheFiling) {
            broker->setRemoteProcedure("TOLV LAST");
            broker->Execute();
            closed.get_future().wait();
        }
        const EBrokerError e = FilingFailure(*broker, "TOLV1 FILE");
        const bool reached = gone != Gone::beforeTheFiling;
        EXPECT_EQ(QString::fromStdString(e.what()),
                  reached ? kConnectionLostMaybeFiled : kConnectionLostNothingFiled)
            << static_cast<int>(gone);
        EXPECT_EQ(e.Action(), "connection lost");
        EXPECT_FALSE(broker->Connected());
        const auto names = server.names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "TOLV1 FILE"), reached ? 1 : 0);
    }
}

// A filing the server takes longer than the time limit to answer may still be filed.
TEST_F(FilingOutcome, ATimedOutFilingMayHaveBeenFiled) {
    std::promise<void> gaveUp;
    auto late = gaveUp.get_future().share();
    FakeServer server(ServeCalls([&](FakeConnection& c, const Message& m) {
        if (m.name == "TOLV1 SLOW") {
            late.wait();
            c.send(Frame("1"));
        } else {
            c.send(DefaultAnswer(m));
        }
    }));
    auto broker = SignedOn(server);
    broker->setCallTimeLimit(TQZKBroker::kMinCallTimeLimit);
    const EBrokerError e = FilingFailure(*broker, "TOLV1 SLOW");
    gaveUp.set_value();
    EXPECT_EQ(QString::fromStdString(e.what()), kNoAnswerMaybeFiled);
    EXPECT_EQ(e.Code(), kWsaEtimedout);
    // The link stays; the late answer is read away and the next call gets its own.
    EXPECT_TRUE(broker->Connected());
    broker->setRemoteProcedure("TOLV NEXT");
    broker->Execute();
    EXPECT_EQ(broker->Results().value(0), "TOLV NEXT");
}
