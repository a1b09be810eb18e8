// The Flowsheet tab against mondrel-sim's demo site: the history it answers, and corrections and
// deletions sent with "TOLV1 LOG" through a signed-on broker, read back with "TOLV1 FLOWTT".
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "common/alert_box.h"
#include "common/clock.h"
#include "flowsheet/flowsheet_tab.h"
#include "flowsheet/log_call.h"
#include "flowsheet/model/patient_context.h"
#include "support/process.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::server::testing::ServerProcess;

namespace {

const QDate kToday(2025, 3, 4);
const QString kContext = QStringLiteral("TOLV ANTICOAGULATION CONTEXT");
constexpr int kLongHistoryPatient = 101;  // 160 entries
constexpr int kShortHistoryPatient = 110; // three entries, the second with a complication
constexpr int kPatientWithoutEntries = 111;

class FlowsheetSite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        broker::RegistryStore::setFolders(m_dir.filePath("lm"), m_dir.filePath("cu"));
        const std::string db = m_dir.filePath("demo.db").toStdString();
        const auto seeded = server::testing::runSim(
            {"seed-demo", "--db", db, "--today", kToday.toString(Qt::ISODate).toStdString()});
        ASSERT_EQ(seeded.status, 0) << seeded.err;
        m_server = std::make_unique<ServerProcess>(
            db, std::vector<std::string>{"--today", kToday.toString(Qt::ISODate).toStdString()});

        m_broker = std::make_unique<broker::TCCOWQZKBroker>();
        m_broker->setServer("127.0.0.1");
        m_broker->setListenerPort(m_server->port());
        m_broker->setSilentCodes("NOVAK1234;ANTICOAG#1");
        m_broker->setConnected(true);
        ASSERT_TRUE(m_broker->Connected());
        ASSERT_TRUE(m_broker->OpenContext(kContext));
        m_broker->setCallTimeLimit(300);

        m_context.userNumber = m_broker->UserInfo().Fields[0];
        m_context.userName = m_broker->UserInfo().Name();
        m_tab.setServices({&m_context, [this] { return m_clock.now(); },
                           [this](const LogCall& call) { SendLogCall(*m_broker, call); },
                           [this](const QString& message) { m_reports.append(message); }});
        m_tab.resize(900, 420);
        m_tab.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tab));
    }

    void TearDown() override {
        m_broker.reset();
        broker::RegistryStore::setFolders({}, {});
    }

    QStringList Flowtt(int patient) {
        m_broker->setRemoteProcedure("TOLV1 FLOWTT");
        m_broker->Param()[0].ParamType = broker::TParamType::literal;
        m_broker->Param()[0].Value = QString::number(patient);
        m_broker->Execute();
        return m_broker->Results();
    }

    void Open(int patient) {
        m_context.patientNumber = QString::number(patient);
        m_history = History::Load(Flowtt(patient), kToday);
        m_tab.showHistory(&m_history);
        QCoreApplication::processEvents();
    }

    template <class T> T& Child(const char* name) {
        T* child = m_tab.findChild<T*>(QString::fromLatin1(name));
        if (child == nullptr) {
            ADD_FAILURE() << "no " << name;
            throw std::runtime_error(name);
        }
        return *child;
    }
    QTableWidget& Grid() { return Child<QTableWidget>("stgAC"); }
    void Click(int row, int column) {
        QTableWidget& grid = Grid();
        const QModelIndex index = grid.model()->index(row - 1, column);
        grid.scrollTo(index);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
    }
    void EditRow(int row) {
        {
            AlertScript script;
            script.answer(kIdOk);
            Child<QPushButton>("btnEdit").click();
        }
        Click(row, 0);
        ASSERT_TRUE(m_tab.editingRow());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ServerProcess> m_server;
    std::unique_ptr<broker::TCCOWQZKBroker> m_broker;
    PatientContext m_context;
    FixedClock m_clock{QDateTime(kToday, QTime(10, 15, 30))};
    History m_history;
    FlowsheetTab m_tab;
    QStringList m_reports; // the general error report
};

TEST_F(FlowsheetSite, RowsShowCommentsOrComplications) {
    Open(kShortHistoryPatient);
    ASSERT_EQ(m_history.entryCount(), 3);
    Click(2, 4);
    EXPECT_EQ(Child<QPlainTextEdit>("memComm").toPlainText(),
              "Minor Bleed: bruising on both forearms (02/09/2025)");
    Click(2, 1);
    EXPECT_EQ(Child<QPlainTextEdit>("memComm").toPlainText(),
              "In goal.\nNext draw: 02/25/2025 -OKAFOR,GRACE");
    EXPECT_EQ(Grid().verticalScrollBar()->value(), 0);
}

TEST_F(FlowsheetSite, CorrectionComesBackWithTheEditLineBeforeTheTrailer) {
    Open(kShortHistoryPatient);
    EditRow(2);
    EXPECT_EQ(Child<QPlainTextEdit>("memEDIT").toPlainText(), "In goal.");
    Child<QLineEdit>("edtEditINR").setText("2.6");
    Child<QLineEdit>("edtPN").setText("Phone: spoke with spouse");
    Child<QPlainTextEdit>("memEDIT").setPlainText("In goal.\nINR corrected from the lab slip.");
    {
        AlertScript script;
        script.answer(kIdYes);
        Child<QPushButton>("btnEditOK").click();
        ASSERT_EQ(script.shown().size(), 1);
    }
    EXPECT_FALSE(m_tab.editingRow());

    const History again = History::Load(Flowtt(kShortHistoryPatient), kToday);
    ASSERT_EQ(again.entryCount(), 3);
    EXPECT_EQ(again.row(1),
              (HistoryRow{"02/11/2025", "2.6", "Phone: spoke with spouse", "37.5", " *"}));
    EXPECT_EQ(again.TCommArr()[1], QStringList({"In goal.", "INR corrected from the lab slip.",
                                                "Edited by: NOVAK,ALICE - 03/04/2025 10:15:30 AM",
                                                "Next draw: 02/25/2025 -OKAFOR,GRACE"}));
    // What the tab shows is what the server now holds.
    EXPECT_EQ(m_history.row(1), again.row(1));
    EXPECT_EQ(m_history.TCommArr()[1], again.TCommArr()[1]);
}

TEST_F(FlowsheetSite, DeletionKeepsTheEntryWithItsDeletionLine) {
    Open(kShortHistoryPatient);
    EditRow(2);
    Child<QCheckBox>("ckbEditCompR").setChecked(true);
    AlertScript script;
    script.answer(kIdYes).answer(kIdYes);
    Child<QCheckBox>("ckbEditDel").click();
    ASSERT_EQ(script.shown().size(), 2);

    const History again = History::Load(Flowtt(kShortHistoryPatient), kToday);
    ASSERT_EQ(again.entryCount(), 3);
    EXPECT_EQ(again.row(1), (HistoryRow{"02/11/2025", "", "", "", ""}));
    EXPECT_EQ(again.TCommArr()[1],
              QStringList({"Complication entry deleted by: NOVAK,ALICE on 03/04/2025",
                           "Entry deleted by: NOVAK,ALICE on 03/04/2025"}));
    EXPECT_TRUE(again.TCompArr()[1].isEmpty());
    EXPECT_EQ(again.row(2).inr, "2.8"); // the next entry is untouched
    EXPECT_EQ(m_history.row(1), again.row(1));
}

TEST_F(FlowsheetSite, RefusedEditLeavesRowAndEditOpen) {
    Open(kShortHistoryPatient);
    EditRow(3);
    Child<QLineEdit>("edtEditINR").setText("2..8");
    AlertScript script;
    script.answer(kIdYes);
    Child<QPushButton>("btnEditOK").click();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports[0].contains("is not a number")) << m_reports[0].toStdString();
    EXPECT_TRUE(m_tab.editingRow());
    EXPECT_TRUE(Child<QGroupBox>("gbxEdit").isVisible());
    EXPECT_EQ(Grid().item(2, 1)->text(), "2.8");
    EXPECT_EQ(History::Load(Flowtt(kShortHistoryPatient), kToday).row(2).inr, "2.8");
}

TEST_F(FlowsheetSite, CancelSendsNothing) {
    Open(kShortHistoryPatient);
    const QStringList before = Flowtt(kShortHistoryPatient);
    EditRow(2);
    Child<QLineEdit>("edtEditINR").setText("3.3");
    Child<QCheckBox>("ckbEditCompR").setChecked(true);
    Child<QPushButton>("btnEditCan").click();
    EXPECT_FALSE(Child<QCheckBox>("ckbEditCompR").isChecked());
    EXPECT_FALSE(Child<QCheckBox>("ckbEditDel").isChecked());
    EXPECT_EQ(Flowtt(kShortHistoryPatient), before);
}

TEST_F(FlowsheetSite, PatientWithoutEntries) {
    Open(kPatientWithoutEntries);
    EXPECT_TRUE(m_history.isEmpty());
    AlertScript script;
    script.answer(kIdOk);
    m_tab.tsFlowShow();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].caption, "No Flowsheet Entries");
    EXPECT_FALSE(Child<QPushButton>("btnEdit").isEnabled());
}

TEST_F(FlowsheetSite, LongHistoryOpensOnItsLastEntries) {
    Open(kLongHistoryPatient);
    ASSERT_EQ(m_history.entryCount(), 160);
    QTableWidget& grid = Grid();
    EXPECT_EQ(grid.rowAt(0), 160 - 7 - 1); // top data row 153
    EXPECT_TRUE(
        grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(159, 0)).center()));
}

} // namespace
