/*
 * Runs the registry functions against real files in temporary folders, one folder for each root.
 * RegistryStore::setFolders is a static call, and the read, write, list and delete functions take
 * only a root, a key and names, so the fixture has to choose the folders before a test uses them.
 * The tests write values and then read or list them again; one of them prepares the file directly
 * through QSettings to get names in an older form.
 */
#include "broker/registry_store.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane::broker;

namespace {

// GoogleTest builds a new fixture for each test, so values from one test cannot reach the next.
// TearDown runs before the members are destroyed, so the store is pointed elsewhere before
// QTemporaryDir removes the folders.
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
    // Nothing has been written yet: a missing value reads as an empty text and a missing key lists
    // no names, neither being an error.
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
    // The second write replaces the value instead of adding another, and the name keeps the
    // spelling of the first write.
    EXPECT_EQ(ListRegValueNames(LM, kBrokerKey), QStringList{"ListenerPort"});
    EXPECT_EQ(ReadRegText(LM, kBrokerKey, "ListenerPort"), "9400");
}

// An empty text counts as missing here, so the default replaces it and is stored. Once "again" is
// stored, a later default has no effect.
TEST_F(Registry, DefaultIsWrittenOnlyWhenTheValueIsEmpty) {
    EXPECT_EQ(ReadRegTextDefault(LM, kBrokerKey, "Server", "BROKERSERVER"), "BROKERSERVER");
    EXPECT_EQ(ReadRegText(LM, kBrokerKey, "Server"), "BROKERSERVER");
    WriteRegText(LM, kBrokerKey, "Server", "");
    EXPECT_EQ(ReadRegTextDefault(LM, kBrokerKey, "Server", "again"), "again");
    EXPECT_EQ(ReadRegTextDefault(LM, kBrokerKey, "Server", "not this"), "again");
}

TEST_F(Registry, ServerListValueNamesKeepTheirCommas) {
    // The server list keeps its data in the value name, as host and port with a comma between
    // them, and the value's own text may be empty.
    WriteRegText(LM, kServersKey, "BROKERSERVER,9200", "");
    WriteRegText(LM, kServersKey, "10.0.0.5,9300", "");
    WriteRegText(LM, kBrokerKey, "Server", "a,b"); // a text with a comma stays one text
    QStringList names = ListRegValueNames(LM, kServersKey);
    // Sorting keeps the comparison independent of the order in which the names are listed.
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
    // The default is still returned although it could not be stored, so a caller gets a usable
    // value either way.
    EXPECT_EQ(ReadRegTextDefault(LM, kBrokerKey, "Server", "BROKERSERVER"), "BROKERSERVER");
}

TEST_F(Registry, ValueNamesWithSlashesOrBackslashesStayValueNames) {
    // QSettings takes a slash as a group separator, so such names need another form in the file.
    // "50%2F,1" already looks escaped and must come back unchanged, not as "50/,1".
    const QStringList names = {"host/a,9200", "host\\b,9300", "50%2F,1", "%,2", "plain,9200"};
    for (const QString& name : names) {
        WriteRegText(CU, kServersKey, name, "v " + name);
    }
    // A fresh look at the files, as at the next start.
    RegistryStore::setFolders(m_lm.path(), m_cu.path());
    QStringList listed = ListRegValueNames(CU, kServersKey);
    // The size is checked as well as the names, so an extra or doubled entry fails too.
    EXPECT_EQ(listed.size(), names.size()) << listed.join(" | ").toStdString();
    for (const QString& name : names) {
        EXPECT_TRUE(listed.contains(name)) << name.toStdString();
        EXPECT_EQ(ReadRegText(CU, kServersKey, name), "v " + name);
    }
    // With no old names in the file, both listings agree, order included.
    EXPECT_EQ(ListRegValueNamesWithOldNames(CU, kServersKey), listed);
    DeleteRegValue(CU, kServersKey, "HOST/A,9200");
    EXPECT_FALSE(ListRegValueNames(CU, kServersKey).contains("host/a,9200"));
    EXPECT_EQ(ListRegValueNames(CU, kServersKey).size(), names.size() - 1);
}

TEST_F(Registry, OldUnescapedNamesAreReadBack) {
    {
        // As earlier releases stored them: the slash made a subkey.
        QSettings old(QDir(m_cu.path()).filePath("registry.ini"), QSettings::IniFormat);
        old.beginGroup("Software/Mondrel/Broker/Servers");
        old.setValue("old/site,9200", "");
        old.setValue("old\\other,9300", "10.0.0.9");
        old.setValue("plain,9400", "");
    }
    // The QSettings object is gone by now; its destructor wrote the pending values to the file,
    // which the store could not otherwise be sure to see.
    QStringList names = ListRegValueNamesWithOldNames(CU, kServersKey);
    names.sort();
    EXPECT_EQ(names, (QStringList{"old/site,9200", "old\\other,9300", "plain,9400"}));
    EXPECT_EQ(ReadRegText(CU, kServersKey, "old\\other,9300"), "10.0.0.9");
    // An old name written again is not listed twice.
    WriteRegText(CU, kServersKey, "old/site,9200", "");
    // The name now exists in the old and the new form, yet the count stays at three.
    EXPECT_EQ(ListRegValueNamesWithOldNames(CU, kServersKey).size(), 3);
    // Deleting has to remove both forms, or the old one would show up in the list again.
    DeleteRegValue(CU, kServersKey, "old/site,9200");
    EXPECT_FALSE(ListRegValueNamesWithOldNames(CU, kServersKey).contains("old/site,9200"));
}
