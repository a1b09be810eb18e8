// Each socket call of the client failed in turn, in a fault-injection build (this test links
// the fault counter): the program starts on a patient, corrects a flowsheet entry and closes,
// and wherever the failing call falls the user is shown an error, or the call did no harm and
// the correction is filed; never a silent failure, a hang or a crash.
#include "app/program.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "common/alert_box.h"
#include "demo_site.h"
#include "fault_counter.h"
#include "figure.h"
#include "flowsheet/main_window.h"
#include "flowsheet_tab_driver.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

// How many rows the query counts in the site's store.
long StoreCount(const DemoSite& site, const std::string& sql) {
    sqlite3* db = nullptr;
    long n = -1;
    if (sqlite3_open_v2(site.store().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000); // the server may be writing
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            n = sqlite3_column_int64(stmt, 0);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return n;
}

struct Outcome {
    long calls = 0;
    bool fired = false;
    bool started = false;
    bool filed = false;
    QStringList errors;      // general error reports
    QList<AlertShown> boxes; // every box, the correction's question among them
    double seconds = 0;
};

class SocketFaults : public ::testing::Test {
protected:
    void SetUp() override {
        broker::RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
    }
    void TearDown() override { broker::RegistryStore::setFolders({}, {}); }

    // Starts the program on patient 110, corrects its newest entry with a comment of the trial,
    // and closes it, with the n-th socket call failing (0: none).
    Outcome run(long failAt, int trial) {
        Outcome out;
        const QString comment = QStringLiteral("Corrected in socket trial %1.").arg(trial);
        const auto start = std::chrono::steady_clock::now();
        AlertScript boxes;
        boxes.answerRest(kIdYes); // the correction's question is answered Yes
        ProgramHooks hooks;
        hooks.brokerSetup = [&](broker::TCCOWQZKBroker& b) {
            b.setSilentCodes(kNovakCodes);
            // The broker's own message box (a failed broker information call), as shown.
            broker::BrokerWindows windows;
            windows.showMessage = [&](const QString& text) { out.errors << text; };
            b.setWindows(std::move(windows));
        };
        hooks.endProgram = [] {};
        hooks.reportError = [&](const QString& text) { out.errors << text; };
        fault::Arm(fault::Point::socket, failAt);
        {
            TolvaneProgram program(
                QStringList{"S=127.0.0.1", "P=" + QString::number(m_site.port()), "D=110"},
                std::move(hooks));
            out.started = program.start();
            if (out.started) {
                TfrmTolvane& window = *program.mainWindow();
                EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
                window.findChild<QAction*>("mnuFlowSheet")->trigger();
                QCoreApplication::processEvents();
                FlowsheetTabDriver ui(window);
                ui.editRow(2);
                ui.child<QPlainTextEdit>("memEDIT").appendPlainText(comment);
                ui.child<QPushButton>("btnEditOK").click();
                window.close();
            }
        }
        out.calls = fault::Count(fault::Point::socket);
        out.fired = fault::Fired(fault::Point::socket);
        fault::Arm(fault::Point::socket, 0);
        out.boxes = boxes.shown();
        out.filed = StoreCount(m_site, "SELECT count(*) FROM flowsheet_lines WHERE text LIKE '%" +
                                           comment.toStdString() + "%'") == 1;
        out.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return out;
    }

    DemoSite m_site{{}, {}, SiteDay::clock};
    QTemporaryDir m_registry;
};

} // namespace

TEST_F(SocketFaults, EverySocketCallFailedInTurnShowsAnErrorOrDoesNoHarm) {
    const Outcome clean = run(0, 0);
    ASSERT_TRUE(clean.started && clean.filed)
        << clean.errors.join('\n').toStdString() << " / "
        << (clean.boxes.isEmpty() ? QString() : clean.boxes.last().text).toStdString();
    ASSERT_TRUE(clean.errors.isEmpty()) << clean.errors.join('\n').toStdString();
    ASSERT_GT(clean.calls, 50);
    ASSERT_EQ(clean.boxes.size(), 1); // the correction's question
    const long step = reliability::Scaled(clean.calls / 12, 1L);
    int trials = 0, silent = 0, shown = 0, harmless = 0;
    double slowest = 0;
    for (long n = 1; n <= clean.calls; n += (n < 6 ? 1 : step)) {
        const Outcome o = run(n, ++trials);
        slowest = std::max(slowest, o.seconds);
        const bool errorShown =
            !o.errors.isEmpty() || std::any_of(o.boxes.begin(), o.boxes.end(), [](const auto& b) {
                return b.caption != QLatin1String("Apply Changes");
            });
        const bool noHarm = o.started && o.filed && o.errors.isEmpty();
        if (errorShown) {
            ++shown;
        } else if (noHarm) {
            ++harmless;
        } else {
            ++silent;
            ADD_FAILURE() << "socket call " << n << " of " << clean.calls
                          << " failed silently: started " << o.started << ", filed " << o.filed;
        }
        // The last calls of a run (the farewell) vary a little from run to run.
        EXPECT_TRUE(o.fired || n > clean.calls - 10) << n;
    }
    reliability::Report("fault_client_socket_calls", std::to_string(trials), silent == 0);
    reliability::Report("fault_client_errors_shown", std::to_string(shown), true);
    reliability::Report("fault_client_slowest_trial_s", std::to_string(slowest), slowest < 60);
    std::printf("%d socket faults shown as errors, %d did no harm\n", shown, harmless);
}
