#include "broker/registry_store.h"
#include "qt_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane::broker;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override { RegistryStore::setFolders(m_lm.path(), m_cu.path()); }
    void TearDown() override { RegistryStore::setFolders({}, {}); }
    QTemporaryDir m_lm, m_cu;
};

constexpr auto LM = RegistryRoot::localMachine;
constexpr auto CU = RegistryRoot::currentUser;

} // namespace

TEST_F(Registry, RootsAreSeparateAndMissingValuesReadEmpty) {
    EXPECT_EQ(ReadRegText(LM, kBrokerKey, "Server"), "");
    EXPECT_EQ(ListRegValueNames(LM, "Software\\Nowhere"), QStringList());
    WriteRegText(LM, kBrokerKey, "Server", "host-a");
    WriteRegText(CU, kBrokerKey, "Server", "host-b");
    EXPECT_EQ(ReadRegText(LM, kBrokerKey, "Server"), "host-a");
    EXPECT_EQ(ReadRegText(CU, kBrokerKey, "Server"), "host-b");
}

TEST_F(Registry, KeysAndNamesIgnoreLetterCase) {
    WriteRegText(LM, kBrokerKey, "ListenerPort", "9300");
    EXPECT_EQ(ReadRegText(LM, "software\\MONDREL\\broker", "listenerport"), "9300");
    WriteRegText(LM, "SOFTWARE\\mondrel\\BROKER", "LISTENERPORT", "9400");
    EXPECT_EQ(ListRegValueNames(LM, kBrokerKey), QStringList{"ListenerPort"});
    EXPECT_EQ(ReadRegText(LM, kBrokerKey, "ListenerPort"), "9400");
}

TEST_F(Registry, DefaultIsWrittenOnlyWhenTheValueIsEmpty) {
    EXPECT_EQ(ReadRegTextDefault(LM, kBrokerKey, "Server", "BROKERSERVER"), "BROKERSERVER");
    EXPECT_EQ(ReadRegText(LM, kBrokerKey, "Server"), "BROKERSERVER");
    WriteRegText(LM, kBrokerKey, "Server", "");
    EXPECT_EQ(ReadRegTextDefault(LM, kBrokerKey, "Server", "again"), "again");
    EXPECT_EQ(ReadRegTextDefault(LM, kBrokerKey, "Server", "not this"), "again");
}

TEST_F(Registry, ServerListValueNamesKeepTheirCommas) {
    WriteRegText(LM, kServersKey, "BROKERSERVER,9200", "");
    WriteRegText(LM, kServersKey, "10.0.0.5,9300", "");
    WriteRegText(LM, kBrokerKey, "Server", "a,b"); // a text with a comma stays one text
    QStringList names = ListRegValueNames(LM, kServersKey);
    names.sort();
    EXPECT_EQ(names, (QStringList{"10.0.0.5,9300", "BROKERSERVER,9200"}));
    EXPECT_EQ(ReadRegText(LM, kBrokerKey, "Server"), "a,b");
    // The subkey's values are not the parent's.
    EXPECT_EQ(ListRegValueNames(LM, kBrokerKey), QStringList{"Server"});

    DeleteRegValue(LM, kServersKey, "brokerserver,9200");
    EXPECT_EQ(ListRegValueNames(LM, kServersKey), QStringList{"10.0.0.5,9300"});
    DeleteRegValue(LM, "Software\\Nowhere", "x"); // nothing to delete, nothing happens
}

TEST_F(Registry, AStoreThatCannotBeWrittenIsLeftSilently) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder inside a plain file can never be made, whoever runs the test.
    RegistryStore::setFolders(dir.filePath("file/lm"), m_cu.path());
    WriteRegText(LM, kBrokerKey, "Server", "host");
    EXPECT_EQ(ReadRegText(LM, kBrokerKey, "Server"), "");
    EXPECT_EQ(ReadRegTextDefault(LM, kBrokerKey, "Server", "BROKERSERVER"), "BROKERSERVER");
}
