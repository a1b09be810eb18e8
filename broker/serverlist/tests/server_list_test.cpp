/*
 * Tests the server list and its two windows against registry roots kept in temporary folders.
 * Modal windows are worked by a ModalDriver, whose steps are queued before the window opens, since
 * exec does not return until it closes. Name lookups go through ScriptedLookup, so a test decides
 * when and in what order answers arrive; the last test alone uses the system's lookup.
 */
#include "broker/registry_store.h"
#include "broker/serverlist/add_server_window.h"
#include "broker/serverlist/connect_window.h"
#include "broker/serverlist/server_list.h"
#include "broker/signon/help_file.h"
#include "modal_driver.h"
#include "qt_printers.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane::broker;
using namespace tolvane::broker::testing;

namespace {

class ServerListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_lm.isValid() && m_cu.isValid());
        // Without this the tests would read and change the user's real settings.
        RegistryStore::setFolders(m_lm.path(), m_cu.path());
        // A known help file to start from, so that a test can see it come back after the window
        // closes.
        SetCurrentHelpFile("Anticoag_help_file.hlp");
    }
    // Empty folders put both roots back in their standard places for whatever runs next.
    void TearDown() override { RegistryStore::setFolders({}, {}); }

    static void Add(RegistryRoot root, const QString& entry) {
        WriteRegText(root, kServersKey, entry, QString());
    }

    QTemporaryDir m_lm;
    QTemporaryDir m_cu;
};

// A lookup the test answers itself: names asked for, and the answer for each.
struct ScriptedLookup {
    QStringList asked;
    std::vector<std::function<void(const QHostInfo&)>> pending;
    // The returned function points back to this object, so the object must be declared before the
    // window that uses it, as the tests do.
    HostLookup lookup() {
        return [this](const QString& name, QObject*, std::function<void(const QHostInfo&)> done) {
            asked << name;
            pending.push_back(std::move(done));
        };
    }
    void answer(size_t index, const QString& address) {
        QHostInfo info;
        if (address.isEmpty()) {
            info.setError(QHostInfo::HostNotFound);
        } else {
            // The IPv6 address comes first on purpose: showing the other one proves that the
            // window searches for an IPv4 address and does not simply take the first.
            info.setAddresses({QHostAddress("::1"), QHostAddress(address)});
        }
        pending.at(index)(info);
    }
};

// Plays a choice by the user: setCurrentIndex alone does not send activated, the signal the window
// listens to.
void ChooseEntry(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

} // namespace

TEST_F(ServerListTest, BothRootsMakeOneListIgnoringLetterCase) {
    struct Case {
        const char* what;
        QStringList localMachine, currentUser, list;
    };
    // The second case shows that the local machine's spelling wins, the third that the user's
    // repeat is dropped while the new entry goes to the end.
    const Case cases[] = {
        {"none anywhere", {}, {}, {"BROKERSERVER,9200"}},
        {"same entry in both", {"Clinic1,9200"}, {"CLINIC1,9200"}, {"Clinic1,9200"}},
        {"user's own added",
         {"a.example.org,1"},
         {"b.example.org,2", "A.EXAMPLE.ORG,1"},
         {"a.example.org,1", "b.example.org,2"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir lm, cu;
        // Each case gets empty roots of its own, since the first one writes the default entry and
        // would spoil the next.
        RegistryStore::setFolders(lm.path(), cu.path());
        for (const QString& e : c.localMachine) {
            Add(RegistryRoot::localMachine, e);
        }
        for (const QString& e : c.currentUser) {
            Add(RegistryRoot::currentUser, e);
        }
        EXPECT_EQ(ServerList(), c.list) << c.what;
    }
    // The default entry was written where the next run finds it.
    QTemporaryDir lm, cu;
    RegistryStore::setFolders(lm.path(), cu.path());
    ServerList();
    EXPECT_EQ(ListRegValueNames(RegistryRoot::localMachine, kServersKey),
              QStringList{"BROKERSERVER,9200"});
}

// The same entry in both roots merges into one, so this covers the shortcut as well as the merge.
// Had a window opened, the driver would have seen it.
TEST_F(ServerListTest, OneEntryNeedsNoWindow) {
    Add(RegistryRoot::localMachine, "10.0.0.7,9300");
    Add(RegistryRoot::currentUser, "10.0.0.7,9300");
    ModalDriver driver;
    QString server, port;
    EXPECT_EQ(ChooseServer(server, port), kChooseServerOk);
    EXPECT_EQ(server, "10.0.0.7");
    EXPECT_EQ(port, "9300");
    EXPECT_TRUE(driver.seen().isEmpty());
}

// Both servers are dotted addresses, so the address panel changes at once and the test needs no
// name lookup.
TEST_F(ServerListTest, ConnectToReturnsTheChosenEntryOrCancel) {
    Add(RegistryRoot::localMachine, "127.0.0.1,9200");
    Add(RegistryRoot::currentUser, "127.0.0.2,9300");
    for (const bool ok : {true, false}) {
        QString helpWhileOpen;
        ModalDriver driver;
        driver.then([&](QWidget* w) {
            EXPECT_EQ(w->windowTitle(), "Connect To");
            EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
            helpWhileOpen = CurrentHelpFile();
            auto* box = Child<QComboBox>(w, "cboServer");
            EXPECT_EQ(box->count(), 2);
            // The local machine's entry is listed first and is preselected, with its address and
            // port already filled in.
            EXPECT_EQ(box->currentText(), "127.0.0.1,9200");
            EXPECT_EQ(Child<QLabel>(w, "Panel4")->text(), "127.0.0.1");
            EXPECT_EQ(Child<QLabel>(w, "pnlPort")->text(), "9200");
            ChooseEntry(box, 1);
            EXPECT_EQ(Child<QLabel>(w, "Panel4")->text(), "127.0.0.2");
            EXPECT_EQ(Child<QLabel>(w, "pnlPort")->text(), "9300");
            Press(w, ok ? "btnOk" : "btnCancel");
        });
        // Marker texts, so that the cancelled round can show that neither variable was written.
        QString server = "unchanged", port = "unchanged";
        EXPECT_EQ(ChooseServer(server, port), ok ? kChooseServerOk : kChooseServerCancel);
        EXPECT_EQ(server, ok ? "127.0.0.2" : "unchanged");
        EXPECT_EQ(port, ok ? "9300" : "unchanged");
        // Read while the window was open, this must be the agent's help file; the next check finds
        // the earlier one restored.
        EXPECT_EQ(helpWhileOpen, AgentHelpFile());
        EXPECT_EQ(CurrentHelpFile(), "Anticoag_help_file.hlp");
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    }
}

TEST_F(ServerListTest, NewEntriesGoToTheUsersList) {
    ScriptedLookup names;
    // Starting with a dotted address keeps the constructor from asking for a lookup, so the list
    // of asked names holds just what the new entry causes.
    TrpcConfig window({"127.0.0.1,9200"}, names.lookup());
    ModalDriver driver;
    // The steps follow the nesting of the windows: pressing New opens the second window inside the
    // first, and the third step works on the first again once the second has closed.
    driver.then([](QWidget* w) { Press(w, "New"); })
        .then([](QWidget* add) {
            EXPECT_EQ(add->windowTitle(), "Add Server");
            // Both fields are still empty here, so OK must be off; typing into both turns it on
            // for the press below.
            EXPECT_FALSE(Child<QWidget>(add, "btnOK")->isEnabled());
            Type(Child<QLineEdit>(add, "edtAddress"), "clinic-host");
            Type(Child<QLineEdit>(add, "edtPortNumber"), "9400");
            Press(add, "btnOK");
        })
        .then([](QWidget* w) {
            EXPECT_EQ(Child<QComboBox>(w, "cboServer")->currentText(), "clinic-host,9400");
            EXPECT_EQ(Child<QLabel>(w, "pnlPort")->text(), "9400");
            Press(w, "btnOk");
        });
    window.exec();
    EXPECT_EQ(window.Result(), kChooseServerOk);
    EXPECT_EQ(window.Server(), "clinic-host");
    EXPECT_EQ(window.Port(), "9400");
    // The lookup was started but never answered, so OK does not wait for the address.
    EXPECT_EQ(names.asked, QStringList{"clinic-host"});
    EXPECT_EQ(ListRegValueNames(RegistryRoot::currentUser, kServersKey),
              QStringList{"clinic-host,9400"});
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
}

TEST_F(ServerListTest, AddressLookupNeverBlocksAndShowsTheLatestChoice) {
    ScriptedLookup names;
    // The second entry has an empty server part, to reach the case with no name to look up.
    TrpcConfig window({"first.example,1", ",2", "second.example,3", "third.example,4"},
                      names.lookup());
    auto* panel = window.Panel4;
    // The constructor has already asked for the first entry, and its panel stays empty until an
    // answer comes.
    EXPECT_EQ(names.asked, QStringList{"first.example"});
    EXPECT_EQ(panel->text(), "");
    ChooseEntry(window.cboServer, 1);
    // The first lookup is still running at this point; the empty name asks for nothing new.
    EXPECT_EQ(panel->text(), "No Name to Resolve!");
    ChooseEntry(window.cboServer, 2);
    // One lookup runs at a time, so the second name has to wait although it is already chosen.
    EXPECT_EQ(panel->text(), "Call in Progress");
    // The first answer is stale: the lookup for the chosen server starts instead.
    names.answer(0, "192.0.2.1");
    EXPECT_EQ(names.asked, (QStringList{"first.example", "second.example"}));
    names.answer(1, "192.0.2.2");
    EXPECT_EQ(panel->text(), "192.0.2.2");
    // Nothing is running now, so this choice asks at once and its answer has index 2.
    ChooseEntry(window.cboServer, 3);
    names.answer(2, "");
    EXPECT_EQ(panel->text(), "Unknown!");
}

TEST_F(ServerListTest, TheSystemLookupFindsThisMachine) {
    TrpcConfig window({"localhost,9200"});
    // The answer arrives through the event loop, which qWaitFor keeps running for up to ten
    // seconds; a plain sleep would never see it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.Panel4->text() == "127.0.0.1"; }, 10000))
        << window.Panel4->text().toStdString();
}
