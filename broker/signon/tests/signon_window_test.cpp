/*
 * Runs whole sign-ons through the real windows, against a server process where its real answers
 * will do and against a FakeServer where a special answer is needed. A test makes a broker with
 * the fixture, queues steps on a ModalDriver and calls setConnected(true), which blocks while the
 * steps work the windows. Afterwards it checks the broker's state and failure text, and in most
 * tests that no window came up without a step. The order of the steps is the order in which
 * windows reach the top, counting a window again when one above it has closed.
 */
#include "broker/signon/signon_window.h"
#include "broker/signon/verify_code.h"
#include "demo_site.h"
#include "fake_site.h"
#include "qt_printers.h"
#include "signon_fixture.h"
#include "support/fixture.h"
#include "support/process.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace tolvane::broker;
using namespace tolvane::broker::testing;
using tolvane::server::testing::ServerProcess;
using tolvane::server::testing::TempDir;

namespace {

const QString kCancelled = "User Cancelled Login Process";

// Types the codes into the sign-on window and presses OK.
ModalDriver::Step SignOnWith(const QString& access, const QString& verify) {
    return [=](QWidget* window) {
        // A failed check leaves this step with the window still open. The driver doesn't hand the
        // same window out twice in a row, so it stays until the time limit closes it.
        ASSERT_EQ(window->windowTitle(), "MONDREL Sign-on");
        Type(Child<QLineEdit>(window, "accessCode"), access);
        Type(Child<QLineEdit>(window, "verifyCode"), verify);
        Press(window, "btnOk");
    };
}

ModalDriver::Step Close(const char* button) {
    return [button](QWidget* window) { Press(window, button); };
}

// The server tests' small store, whose codes are valid on its day.
std::string FixtureStore(const TempDir& dir) {
    return tolvane::server::testing::makeFixtureStore(dir);
}

class SignonWindowTest : public SignonFixture {};

} // namespace

TEST_F(SignonWindowTest, DemoCodesSignOnThroughTheWindow) {
    // The demo site on the clock's day, as a demo run serves it.
    const tolvane::testing::DemoSite site({}, {}, tolvane::testing::SiteDay::clock);
    auto broker = Broker(site.port());
    QString helpWhileOpen;
    QString introHtml;
    ModalDriver driver;
    // The steps capture locals by reference. That holds because setConnected() below doesn't
    // return until the windows are done, and the locals outlive the driver.
    driver
        .then([&](QWidget* window) {
            auto* access = Child<QLineEdit>(window, "accessCode");
            EXPECT_EQ(QApplication::focusWidget(), access);
            EXPECT_EQ(Child<QLabel>(window, "lblServer")->text(), "MONDREL-SIM");
            EXPECT_EQ(Child<QLabel>(window, "lblPort")->text(), QString::number(site.port()));
            EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
            introHtml = Child<QTextBrowser>(window, "introText")->toHtml();
            helpWhileOpen = CurrentHelpFile();
            // Small letters go in and capitals must show up in the box. SignOnWith() further down
            // replaces this text, so the earlier typing doesn't affect the sign-on.
            Type(access, "brandt1234");
            EXPECT_EQ(access->text(), "BRANDT1234");
            EXPECT_EQ(access->echoMode(), QLineEdit::Password);
            EXPECT_EQ(
                access->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, access),
                '*');
            SignOnWith("BRANDT1234", "nursing#1")(window);
        })
        .then([](QWidget* message) {
            EXPECT_EQ(message->windowTitle(), "Signon Message");
            EXPECT_TRUE(TextOf(message).contains("Demo site: the data are invented"));
            Press(message, "BitBtn1");
        });
    broker->setConnected(true);
    EXPECT_TRUE(broker->Connected()) << broker->LastErrorText().toStdString();
    EXPECT_EQ(broker->UserInfo().Name(), "BRANDT,MARCUS");
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_TRUE(introHtml.contains("href=\"https://intranet.example.org/anticoagulation/\""));
    // The help file is switched while the window is open and has to be the program's own again
    // after the sign-on.
    EXPECT_EQ(helpWhileOpen, AgentHelpFile());
    EXPECT_EQ(CurrentHelpFile(), "Anticoag_help_file.hlp");
    // The program had no exception handler of its own: the broker's stays for the run.
    EXPECT_TRUE(ApplicationExceptionHandler());
}

TEST_F(SignonWindowTest, ADivisionMustBeChosenFromTheSortedList) {
    TempDir dir;
    // The server is given a fixed day, so whether a code counts as expired doesn't depend on the
    // day the test runs.
    ServerProcess server(FixtureStore(dir), {"--today", "2026-03-10"});
    for (const bool cancel : {false, true}) {
        auto broker = Broker(server.port());
        QStringList items;
        QString preselected;
        ModalDriver driver;
        // This message depends on earlier sign-ons, and both rounds use the same server, so it is
        // handled by caption instead of by a step that might find no window.
        driver.pressWhenShown("Signon Message", "BitBtn1");
        // The division window takes three steps: one for Help, one for OK without a choice, and
        // one for the real answer. Each message box between them puts it back on top.
        driver.then(SignOnWith("BEN1", "BEN#12345"))
            .then([&](QWidget* window) {
                EXPECT_EQ(window->windowTitle(), "Select Division");
                auto* list = Child<QListWidget>(window, "DivListBox");
                for (int i = 0; i < list->count(); ++i) {
                    items << list->item(i)->text();
                }
                preselected = list->currentItem() ? list->currentItem()->text() : QString();
                Press(window, "btnHelp");
            })
            .then([](QWidget* box) {
                EXPECT_TRUE(
                    TextOf(box).startsWith("Select a division from the list and click OK."));
                Answer(box, QMessageBox::Ok);
            })
            .then([](QWidget* window) {
                // Without a choice OK only says so.
                Child<QListWidget>(window, "DivListBox")->clearSelection();
                Press(window, "btnOK");
            })
            .then([](QWidget* box) {
                EXPECT_EQ(TextOf(box), "A Division was not selected!");
                Answer(box, QMessageBox::Ok);
            })
            .then([&](QWidget* window) {
                if (cancel) {
                    Press(window, "btnCancel");
                    return;
                }
                auto* list = Child<QListWidget>(window, "DivListBox");
                list->setCurrentRow(0);
                Press(window, "btnOK");
            });
        const EBrokerError e = FailureOf([&] { broker->setConnected(true); });
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
        // The list is sorted by its text, so "(500)" comes before "(501)".
        EXPECT_EQ(items, (QStringList{"(500) NORTH", "(501) SOUTH"}));
        EXPECT_EQ(preselected, "(501) SOUTH"); // the user's default
        if (cancel) {
            EXPECT_EQ(e.Code(), kCodeSignOnNotCompleted);
            EXPECT_TRUE(broker->LastErrorText().endsWith("\nFailed to select Division"));
        } else {
            EXPECT_TRUE(broker->Connected());
            // Row 0 is not the preselected row, so a division ending in 500 shows that the user's
            // choice was used and not the default.
            EXPECT_TRUE(broker->UserInfo().Division().endsWith("^500"))
                << broker->UserInfo().Division().toStdString();
        }
    }
}

TEST_F(SignonWindowTest, CancelFailsTheSignOnAndTheCloseBoxLeavesNoReason) {
    TempDir dir;
    ServerProcess server(FixtureStore(dir), {"--today", "2026-03-10"});
    struct Case {
        const char* what;
        std::function<void(QWidget*)> close;
        QString reason;
    };
    // The Cancel button and the Escape key give the same reason, while closing the window gives
    // none. The sign-on fails with the same code in each case.
    const Case cases[] = {
        {"Cancel button", Close("btnCancel"), kCancelled},
        {"Escape key", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, kCancelled},
        {"close box", [](QWidget* w) { w->close(); }, ""},
    };
    for (const Case& c : cases) {
        auto broker = Broker(server.port());
        ModalDriver driver;
        driver.then(c.close);
        const EBrokerError e = FailureOf([&] { broker->setConnected(true); });
        EXPECT_EQ(e.Code(), kCodeSignOnNotCompleted) << c.what;
        EXPECT_FALSE(broker->Connected());
        EXPECT_EQ(broker->LinkHandle(), 0);
        // The error text is split at line feeds, so the first line keeps its carriage return. The
        // reason is the fourth line, at index 3, and is missing altogether when there are three
        // lines or fewer.
        const QStringList lines = broker->LastErrorText().split('\n');
        EXPECT_EQ(lines.value(0), "Error encountered.\r") << c.what;
        EXPECT_EQ(lines.size() > 3 ? lines.value(3) : QString(), c.reason) << c.what;
        EXPECT_TRUE(driver.unexpected().isEmpty()) << c.what;
    }
}

TEST_F(SignonWindowTest, WrongCodesKeepTheWindowOpenForTheNextTry) {
    TempDir dir;
    ServerProcess server(FixtureStore(dir), {"--today", "2026-03-10"});
    auto broker = Broker(server.port());
    ModalDriver driver;
    // After the error window closes, the same sign-on window counts as a new arrival on top and
    // takes the third step.
    driver.then(SignOnWith("ANNA1", "WRONG#123"))
        .then([](QWidget* error) {
            EXPECT_EQ(Describe(error),
                      "Error Encountered | Not a valid ACCESS CODE/VERIFY CODE pair.");
            Press(error, "Button1");
        })
        .then([](QWidget* window) {
            auto* access = Child<QLineEdit>(window, "accessCode");
            // Both boxes must be empty and the cursor back in the access code box, so that the
            // user can type the next try straight away.
            EXPECT_EQ(access->text(), "");
            EXPECT_EQ(Child<QLineEdit>(window, "verifyCode")->text(), "");
            EXPECT_EQ(window->focusWidget(), access);
            SignOnWith("ANNA1", "ANNA#1234")(window);
        })
        .then([](QWidget* message) {
            // The server tells of the failed try in the sign-on message.
            EXPECT_TRUE(TextOf(message).contains("unsuccessful sign-on attempt"));
            Press(message, "BitBtn1");
        });
    broker->setConnected(true);
    EXPECT_TRUE(broker->Connected());
    EXPECT_EQ(broker->UserInfo().Fields[0], "1");
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
}

TEST_F(SignonWindowTest, AnExpiredVerifyCodeMustBeChanged) {
    TempDir dir;
    ServerProcess server(FixtureStore(dir), {"--today", "2026-03-10"});
    // Cancelling comes first because it leaves the code expired for the second round. The other
    // way round, the second sign-on would no longer ask for a change.
    for (const bool change : {false, true}) {
        auto broker = Broker(server.port());
        ModalDriver driver;
        driver.then(SignOnWith("CARL1", "CARL#1234"))
            .then([](QWidget* box) {
                EXPECT_EQ(TextOf(box), "You must change your VERIFY CODE at this time.");
                EXPECT_EQ(qobject_cast<QMessageBox*>(box)->icon(), QMessageBox::Warning);
                Answer(box, QMessageBox::Ok);
            })
            .then([change](QWidget* window) {
                EXPECT_EQ(window->windowTitle(), "Change MONDREL Verify Code");
                auto* old = Child<QLineEdit>(window, "edtOldVC");
                // The old code is carried over from the sign-on window and locked, so the user
                // types just the new code and its confirmation.
                EXPECT_EQ(old->text(), "CARL#1234");
                EXPECT_FALSE(old->isEnabled());
                if (!change) {
                    Press(window, "btnCancel");
                    return;
                }
                Type(Child<QLineEdit>(window, "edtNewVC"), "carl#5678");
                Type(Child<QLineEdit>(window, "edtConfirmVC"), "carl#5678");
                EXPECT_TRUE(Child<QPushButton>(window, "btnOK")->isDefault());
                Press(window, "btnOK");
            });
        if (change) {
            // The confirmation appears after a change and not after Cancel, so its step is added
            // for that round alone.
            driver.then([](QWidget* box) {
                EXPECT_EQ(TextOf(box), "Your VERIFY CODE has been changed");
                Answer(box, QMessageBox::Ok);
            });
        }
        const EBrokerError e = FailureOf([&] { broker->setConnected(true); });
        EXPECT_EQ(broker->Connected(), change);
        // The test expects -1 from FailureOf() when the connect succeeds.
        EXPECT_EQ(e.Code(), change ? -1 : kCodeSignOnNotCompleted);
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    }
    // The changed code is the one that signs on now.
    auto broker = Broker(server.port());
    // The code was typed as "carl#5678" but signs on in capitals, so the change dialog must have
    // passed it on in capitals. The silent sign-on needs no driver, as no window should open.
    broker->setSilentCodes("CARL1;CARL#5678");
    broker->setConnected(true);
    EXPECT_TRUE(broker->Connected());
}

TEST_F(SignonWindowTest, AnswersTheRealServerCannotGive) {
    struct Case {
        const char* what;
        Override site;
        std::vector<ModalDriver::Step> steps;
        bool signedOn;
        QString failureText;
    };
    auto answer = [](const char* name, std::vector<std::string> lines) -> Override {
        // Returning nullopt leaves the message to the site's normal answer, so a case replaces a
        // single reply. The lines are captured by value because the function outlives this call.
        return [name, lines](const Message& m) -> std::optional<std::string> {
            if (m.name == name) {
                return Frame(Lines(lines));
            }
            return std::nullopt;
        };
    };
    // Steps in several cases write into this variable by reference, so it has to be declared
    // before the table. Each round clears it first.
    QString message;
    // The first two cases have no steps because no window may open: a sixth setup line of "1"
    // means already signed on, and an empty server name ends the attempt. In the code check's
    // answer, the first line is the user number, the second refuses the sign-on for good when it
    // is "1", and the fourth is the error text.
    const Case cases[] = {
        {"signed on already",
         answer("ZRS SIGNON SETUP", {"S", "V", "U", "1", "5", "1"}),
         {},
         true,
         ""},
        {"no server name",
         answer("ZRS SIGNON SETUP", {"", "V", "U", "1", "5", "0"}),
         {},
         false,
         ""},
        {"three message lines",
         answer("ZRS AV CODE",
                {"42", "0", "0", "", "", "3", "L7", "L8 http://x.org/a", "L9", "L10"}),
         {SignOnWith("A", "B"),
          [&](QWidget* w) {
              // The sixth line of the answer, "3", is the number of message lines, so L7 to L9 are
              // shown and L10 is left out.
              message = TextOf(w);
              Press(w, "BitBtn1");
          }},
         true,
         ""},
        {"refused",
         answer("ZRS AV CODE", {"", "1", "0", "Locked out."}),
         {SignOnWith("A", "B"),
          [&](QWidget* w) {
              // With "1" in the second line the sign-on ends after the error window, so no step
              // follows for the sign-on window.
              message = Describe(w);
              Press(w, "Button1");
          }},
         false,
         ""},
        {"no user number",
         answer("ZRS AV CODE", {"", "0", "0", "No such user."}),
         {SignOnWith("A", "B"),
          [&](QWidget* w) {
              // With "0" in the second line the sign-on window stays open for another try, which
              // is why a further step has to cancel it.
              message = Describe(w);
              Press(w, "Button1");
          },
          Close("btnCancel")},
         false,
         kCancelled},
        {"division refused",
         [](const Message& m) -> std::optional<std::string> {
             if (m.name == "ZRS DIVISION GET") {
                 return Frame(Lines({"2", "1^MAIN^500^1", "2^ANNEX^12^"}));
             }
             if (m.name == "ZRS DIVISION SET") {
                 // Division 12 is refused and any other accepted. The step below picks "(12)
                 // ANNEX" to get the refusal, and the sign-on still has to succeed.
                 return Frame(m.params.at(0).value == "12" ? "0" : "1");
             }
             return std::nullopt;
         },
         {SignOnWith("ACC", "VER"),
          [&](QWidget* w) {
              auto* list = Child<QListWidget>(w, "DivListBox");
              // The fourth piece of "1^MAIN^500^1" marks the default division, so MAIN is the
              // current row although ANNEX is sorted above it.
              message = list->currentItem()->text();
              // Sorted by text: "(12) ANNEX" before "(500) MAIN".
              EXPECT_EQ(list->item(0)->text(), "(12) ANNEX");
              list->setCurrentRow(0);
              Press(w, "btnOK");
          }},
         // The refusal's failure text goes with the connect's context call, which clears it.
         true,
         ""},
    };
    for (const Case& c : cases) {
        message.clear();
        FakeServer server(Site(c.site));
        auto broker = Broker(server.port());
        ModalDriver driver;
        for (const auto& step : c.steps) {
            driver.then(step);
        }
        // In quiet mode a failed connect is read from the broker's state, so successful and
        // failing cases can share the same calls.
        broker->setShowErrorMsgs(semQuiet);
        broker->setConnected(true);
        EXPECT_EQ(broker->Connected(), c.signedOn) << c.what;
        EXPECT_EQ(broker->LogIn().FailureText, c.failureText) << c.what;
        EXPECT_TRUE(driver.unexpected().isEmpty())
            << c.what << driver.unexpected().join('\n').toStdString();
        EXPECT_EQ(driver.pending(), 0u) << c.what;
        const auto names = server.names();
        const bool divisionStep =
            std::find(names.begin(), names.end(), "ZRS DIVISION GET") != names.end();
        // Divisions are asked for exactly in the cases that sign on; a refused or cancelled
        // sign-on must not get that far.
        EXPECT_EQ(divisionStep, c.signedOn) << c.what;
        if (c.signedOn) {
            EXPECT_EQ(broker->UserInfo().Name(), "POOL,JANE") << c.what;
        }
        const std::string what = c.what;
        if (what == "three message lines") {
            EXPECT_EQ(message, "L7\nL8 http://x.org/a\nL9");
        } else if (what == "refused") {
            EXPECT_EQ(message, "Error Encountered | Locked out.");
        } else if (what == "no user number") {
            EXPECT_EQ(message, "Error Encountered | No such user.");
        } else if (what == "division refused") {
            EXPECT_EQ(message, "(500) MAIN");
            std::string sent;
            for (const auto& m : server.messages()) {
                if (m.name == "ZRS DIVISION SET") {
                    sent = m.params.at(0).value;
                }
            }
            // The server is sent the third piece of "2^ANNEX^12^", the number shown in brackets,
            // and not the first piece, 2.
            EXPECT_EQ(sent, "12");
        }
    }
}

TEST_F(SignonWindowTest, WhileTheWindowRunsErrorsGoToTheErrorWindow) {
    FakeServer server(Site());
    QStringList reportedToProgram;
    // The program's handler is installed before the connect, so that the window session finds one
    // to put back.
    SetApplicationExceptionHandler([&](const QString& m) { reportedToProgram << m; });
    auto broker = Broker(server.port());
    ModalDriver driver;
    driver
        .then([](QWidget* window) {
            // The report opens a modal window, so this step is still on the stack while the next
            // one closes it. The codes are typed after that.
            ReportException("The printer is out of paper.");
            SignOnWith("ACC", "VER")(window);
        })
        .then([](QWidget* error) {
            EXPECT_EQ(Describe(error), "Error Encountered | The printer is out of paper.");
            Press(error, "Button1");
        });
    broker->setConnected(true);
    EXPECT_TRUE(broker->Connected());
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    // The program's own handler is back.
    ReportException("later");
    // Exactly one entry shows two things: the error reported during the sign-on didn't reach the
    // program's handler, and the one reported afterwards did.
    EXPECT_EQ(reportedToProgram, QStringList{"later"});
}

TEST_F(SignonWindowTest, WindowMenuHasPropertiesAndAbout) {
    FakeServer server(Site());
    auto broker = Broker(server.port());
    ModalDriver driver;
    driver
        .then([](QWidget* window) {
            auto* button = Child<QToolButton>(window, "btnSystemMenu");
            ASSERT_NE(button->menu(), nullptr);
            QStringList entries;
            for (QAction* action : button->menu()->actions()) {
                entries << action->text();
            }
            EXPECT_EQ(entries, (QStringList{"&Properties...", "&About QZKBroker"}));
            // The window's own two actions form its context menu, so the same commands can be
            // reached without the button.
            EXPECT_EQ(window->contextMenuPolicy(), Qt::ActionsContextMenu);
            EXPECT_EQ(window->actions().size(), 2);
            // The action opens a modal window from inside this step. The sign-on window then needs
            // a step of its own each time About or Properties has closed.
            window->findChild<QAction*>("mnuAbout")->trigger();
        })
        .then([](QWidget* about) {
            EXPECT_EQ(Describe(about), "About QZKBroker | QZKBroker Version is QZK*1.1*40");
            Press(about, "Button1");
        })
        .then([](QWidget* window) { window->findChild<QAction*>("mnuProperties")->trigger(); })
        .then([](QWidget* properties) {
            EXPECT_EQ(properties->windowTitle(), "Sign-on Properties");
            // The agent's help file has to stay the current one in windows opened from the sign-on
            // window, not just in that window itself.
            EXPECT_EQ(CurrentHelpFile(), AgentHelpFile());
            Press(properties, "CancelBtn");
        })
        .then(Close("btnCancel"));
    // The sign-on ends in Cancel, and quiet mode lets the call return so that the checks below can
    // run.
    broker->setShowErrorMsgs(semQuiet);
    broker->setConnected(true);
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    EXPECT_EQ(driver.pending(), 0u);
}

TEST_F(SignonWindowTest, AFailedSilentSignOnFallsBackToTheWindow) {
    struct Case {
        const char* what;
        QString codes;
        TLoginMode mode;
    };
    const Case cases[] = {{"operating system token", "", lmNTToken},
                          {"wrong silent codes", "ACC;WRONG", lmAVCodes}};
    for (const Case& c : cases) {
        FakeServer server(Site());
        auto broker = Broker(server.port());
        // Turning this off makes the broker try the silent way given by the mode first, and the
        // window is then the fallback.
        broker->setKernelLogIn(false);
        broker->LogIn().Mode = c.mode;
        broker->setSilentCodes(c.codes);
        ModalDriver driver;
        // SignOnWith() checks the caption, so the first window to come up has to be the sign-on
        // window. An error window for the failed silent try would fail there.
        driver.then(SignOnWith("ACC", "VER"));
        broker->setConnected(true);
        EXPECT_TRUE(broker->Connected()) << c.what;
        EXPECT_FALSE(broker->KernelLogIn()) << c.what;
        // The fallback must leave the caller's mode as it was set, even though the codes came from
        // the window.
        EXPECT_EQ(broker->LogIn().Mode, c.mode) << c.what;
        EXPECT_EQ(driver.pending(), 0u) << c.what;
    }
}

TEST_F(SignonWindowTest, AQuietFailureOfTheCodeCheckEndsTheWindow) {
    FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
        if (m.name == "ZRS AV CODE") {
            return std::string(); // the server goes away
        }
        return std::nullopt;
    }));
    auto broker = Broker(server.port());
    broker->setShowErrorMsgs(semQuiet);
    ModalDriver driver;
    // The window has to close by itself once the code check fails. If it stayed open, the driver
    // would close it at the time limit and list it as unexpected.
    driver.then(SignOnWith("ACC", "VER"));
    broker->setConnected(true);
    EXPECT_FALSE(broker->Connected());
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
}
