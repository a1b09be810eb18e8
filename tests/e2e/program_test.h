#pragma once

#include "app/program.h"
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "demo_site.h"
#include "flowsheet/main_window.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tolvane::testing {

// Tolvane started on a demo patient against the demo site, dated by the clock as a demo run
// is, signed on as the pharmacist without the sign-on window; the registry in a folder of the
// test's own. Ending the program is counted, general error reports are kept.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        broker::RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
    }
    void TearDown() override {
        m_program.reset();
        broker::RegistryStore::setFolders({}, {});
    }

    // A program that was started before is gone first.
    TfrmTolvane& start(const QString& patient) {
        m_program.reset();
        ProgramHooks hooks;
        hooks.brokerSetup = [](broker::TCCOWQZKBroker& b) { b.setSilentCodes(kNovakCodes); };
        hooks.endProgram = [this] { ++m_ends; };
        hooks.reportError = [this](const QString& text) { m_errors << text; };
        m_program = std::make_unique<TolvaneProgram>(
            QStringList{"S=127.0.0.1", "P=" + QString::number(m_site.port()), "D=" + patient},
            std::move(hooks));
        EXPECT_TRUE(m_program->start()) << m_errors.join('\n').toStdString();
        TfrmTolvane& window = *m_program->mainWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window;
    }

    DemoSite m_site{{}, {}, SiteDay::clock};
    QTemporaryDir m_registry;
    std::unique_ptr<TolvaneProgram> m_program;
    QStringList m_errors;
    int m_ends = 0;
};

} // namespace tolvane::testing
