#pragma once

#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "broker/signon/error_report.h"
#include "broker/signon/help_file.h"
#include "broker/signon/signon_text.h"
#include "broker/signon/signon_windows.h"
#include "fake_server.h"
#include "modal_driver.h"

#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace tolvane::broker::testing {

// Both registry roots in temporary folders, no exception handler installed, the program's help
// file as the current one, and web addresses recorded instead of opened.
class SignonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_lm.isValid() && m_cu.isValid());
        RegistryStore::setFolders(m_lm.path(), m_cu.path());
        SetApplicationExceptionHandler({});
        SetCurrentHelpFile("Anticoag_help_file.hlp");
        m_previousOpener = SetUrlOpener([this](const QUrl& url) {
            m_opened << url;
            return true;
        });
    }
    void TearDown() override {
        SetUrlOpener(m_previousOpener);
        SetApplicationExceptionHandler({});
        RegistryStore::setFolders({}, {});
    }

    // The program's broker, with the sign-on windows, for a server on this machine.
    std::unique_ptr<TCCOWQZKBroker> Broker(int port) {
        auto broker = std::make_unique<TCCOWQZKBroker>();
        broker->setServer("127.0.0.1");
        broker->setListenerPort(port);
        InstallSignonWindows(*broker);
        return broker;
    }

    QTemporaryDir m_lm;
    QTemporaryDir m_cu;
    QList<QUrl> m_opened;
    UrlOpener m_previousOpener;
};

} // namespace tolvane::broker::testing
