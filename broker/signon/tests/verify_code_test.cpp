/*
 * Plays a user through the verify code window against a fake server. A test queues its steps on
 * the ModalDriver first, because ChangeVerifyCode returns only when the window has closed. It then
 * checks the result, the calls the server received and the texts the boxes showed. The steps write
 * into locals of the test, so these must live until ChangeVerifyCode is back. Each test also
 * expects driver.unexpected() to be empty.
 */
#include "broker/encipher.h"
#include "broker/signon/verify_code.h"
#include "fake_site.h"
#include "qt_printers.h"
#include "signon_fixture.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPushButton>

using namespace tolvane::broker;
using namespace tolvane::broker::testing;

namespace {

// Adds a broker that is already connected, so a test starts at the verify code window and not at
// the sign-on.
class VerifyCodeTest : public SignonFixture {
protected:
    // Signed on without a window to a site whose "ZRS CVC" answers cvcAnswer.
    std::unique_ptr<TQZKBroker> SignedOn(const FakeServer& server) {
        auto broker = std::make_unique<TQZKBroker>();
        broker->setServer("127.0.0.1");
        broker->setListenerPort(server.port());
        broker->setSilentCodes("ACC;VER");
        // Connecting needs the address and port, so this comes after them.
        broker->setConnected(true);
        return broker;
    }
};

// The three codes of a "ZRS CVC" call, deciphered.
std::vector<std::string> CvcCodes(const Message& m) {
    std::vector<std::string> codes;
    const std::string& value = m.params.at(0).value;
    size_t start = 0;
    while (true) {
        // For "A^B^C" the carets are found at 1 and 3, and start moves from 0 to 2 to 4.
        const size_t caret = value.find('^', start);
        // With no caret left the count is npos - start, which is never less than what remains, so
        // substr takes the rest. The last code is therefore stored before the loop returns.
        codes.push_back(DecipherCode(value.substr(start, caret - start)));
        if (caret == std::string::npos) {
            return codes;
        }
        start = caret + 1;
    }
}

// The lambda copies its arguments because it runs later, when the driver reaches the window.
ModalDriver::Step Enter(const QString& newCode, const QString& confirm, bool ok = true) {
    return [=](QWidget* window) {
        Type(Child<QLineEdit>(window, "edtNewVC"), newCode);
        Type(Child<QLineEdit>(window, "edtConfirmVC"), confirm);
        if (ok) {
            Press(window, "btnOK");
        }
    };
}

// Leaves the new code alone, so the one the window kept after a mismatch is compared again.
ModalDriver::Step Confirm(const QString& confirm) {
    return [=](QWidget* window) {
        Type(Child<QLineEdit>(window, "edtConfirmVC"), confirm);
        Press(window, "btnOK");
    };
}

} // namespace

// Takes one window through a repeated old code, four mismatches, help twice, a refusal by the
// server and a success. The window stays open in between, so what a step records depends on the
// steps before it.
TEST_F(VerifyCodeTest, CodesAreCheckedBeforeTheServerIsAsked) {
    std::vector<std::vector<std::string>> sent;
    int helpCalls = 0;
    FakeServer server(Site([&](const Message& m) -> std::optional<std::string> {
        if (m.name == "ZRS CVC") {
            sent.push_back(CvcCodes(m));
            // The call is already in sent, so size 1 means the first one: it is refused with its
            // reason on the second line, and the next is accepted with "0".
            return Frame(Lines(sent.size() == 1
                                   ? std::vector<std::string>{"1", "The code is too short."}
                                   : std::vector<std::string>{"0"}));
        }
        if (m.name == "ZRS AV HELP") {
            ++helpCalls;
            return Frame(Lines({"Use 8 to 20 characters."}));
        }
        return std::nullopt;
    }));
    auto broker = SignedOn(server);
    QStringList boxes;
    QList<int> mismatchCounts;
    QStringList newCodeAfterBox;
    auto box = [&](QWidget* b) {
        boxes << TextOf(b);
        Answer(b, QMessageBox::Ok);
    };
    // Runs once the box is answered, so it sees the boxes as notChanged left them. It must run
    // before the step types anything, or the typed text would hide whether the new code was kept.
    auto afterBox = [&](QWidget* w) {
        newCodeAfterBox << Child<QLineEdit>(w, "edtNewVC")->text();
        mismatchCounts << qobject_cast<TfrmVCEdit*>(w)->MismatchCount();
    };
    ModalDriver driver;
    driver
        .then([&](QWidget* w) {
            // Only the old code is filled in so far, so Return must not press OK yet.
            EXPECT_FALSE(Child<QPushButton>(w, "btnOK")->isDefault());
            Enter("OLD#CODE1", "OLD#CODE1")(w); // the same as the old one
        })
        .then(box)
        .then([&](QWidget* w) {
            afterBox(w);
            Enter("NEW#CODE1", "NEW#CODEX")(w);
        })
        .then(box);
    // Three more mismatches: the first three keep the new code, the fourth empties it.
    for (int i = 0; i < 3; ++i) {
        driver
            .then([&](QWidget* w) {
                afterBox(w);
                Confirm("NEW#CODEX")(w);
            })
            .then(box);
    }
    driver
        .then([&](QWidget* w) {
            afterBox(w);
            Press(w, "btnHelp");
        })
        .then(box)
        .then([&](QWidget* w) { Press(w, "btnHelp"); })
        .then(box)
        .then(Enter("short#1", "short#1")) // refused by the server
        .then(box)
        .then(Enter("good#code1", "good#code1"))
        .then(box);
    TVCEdit edit(*broker, nullptr);
    // The whole script above runs inside this call.
    EXPECT_TRUE(edit.ChangeVerifyCode("OLD#CODE1"));
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    const QString notChanged = "Your VERIFY code was not changed.\n";
    const QString help = "Enter a new verify code and then confirm it.\n\nUse 8 to 20 characters.";
    EXPECT_EQ(boxes, (QStringList{
                         notChanged + "The new code is the same as the current one.",
                         notChanged + "The confirmation code does not match.  Try again.",
                         notChanged + "The confirmation code does not match.  Try again.",
                         notChanged + "The confirmation code does not match.  Try again.",
                         notChanged + "The confirmation code does not match.",
                         help,
                         help,
                         notChanged + "The code is too short.",
                         "Your VERIFY CODE has been changed",
                     }));
    // One entry for each afterBox call: empty after the repeated old code, kept after mismatches 1
    // to 3, emptied by mismatch 4.
    EXPECT_EQ(newCodeAfterBox, (QStringList{"", "NEW#CODE1", "NEW#CODE1", "NEW#CODE1", ""}));
    // The leading 0 shows that repeating the old code is not counted as a mismatch.
    EXPECT_EQ(mismatchCounts, (QList<int>{0, 1, 2, 3, 4}));
    // Help was pressed twice, but the window keeps the text of the first call.
    EXPECT_EQ(helpCalls, 1);
    // Codes go to the server in capitals.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], (std::vector<std::string>{"OLD#CODE1", "GOOD#CODE1", "GOOD#CODE1"}));
}

// The mismatch brings the count to 1. Typing another new code does not reset it by itself; leaving
// the box afterwards does.
TEST_F(VerifyCodeTest, LeavingAChangedNewCodeStartsTheTriesAgain) {
    FakeServer server(Site());
    auto broker = SignedOn(server);
    // No count can be -1, so a step that never ran would fail the check below.
    int countAfterLeaving = -1;
    ModalDriver driver;
    driver.then(Enter("NEW#CODE1", "OTHER#1"))
        .then([](QWidget* b) { Answer(b, QMessageBox::Ok); })
        .then([&](QWidget* w) {
            auto* window = qobject_cast<TfrmVCEdit*>(w);
            EXPECT_EQ(window->MismatchCount(), 1);
            Type(window->edtNewVC, "NEW#CODE2");
            // The offscreen platform activates no window, so the focus change is sent by hand.
            QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(window->edtNewVC, &leave);
            countAfterLeaving = window->MismatchCount();
            Press(w, "btnCancel");
        });
    TVCEdit edit(*broker, nullptr);
    EXPECT_FALSE(edit.ChangeVerifyCode("OLD#1"));
    EXPECT_EQ(countAfterLeaving, 0);
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
}

// Fails the same call twice. Without a handler the exception closes the window and reaches the
// caller. With one the window stays open after its refusal box, so the script needs two more steps
// to close it.
TEST_F(VerifyCodeTest, AFailedCallIsTheBrokersFailure) {
    for (const bool handler : {false, true}) {
        FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
            if (m.name == "ZRS CVC") {
                return Frame("", "The verify code file is locked.");
            }
            return std::nullopt;
        }));
        auto broker = SignedOn(server);
        int failures = 0;
        if (handler) {
            broker->setOnCallFailure([&](TQZKBroker*) { ++failures; });
        }
        ModalDriver driver;
        driver.then(Enter("NEW#CODE1", "NEW#CODE1"));
        if (handler) {
            // The broker's own handler took the call's failure: the window stays with a reason.
            driver.then([](QWidget* b) { Answer(b, QMessageBox::Ok); }).then([](QWidget* w) {
                Press(w, "btnCancel");
            });
        }
        TVCEdit edit(*broker, nullptr);
        const EBrokerError e = FailureOf([&] { EXPECT_FALSE(edit.ChangeVerifyCode("OLD#1")); });
        EXPECT_EQ(e.Code(), handler ? -1 : 0);
        EXPECT_EQ(broker->LastErrorText(), "The verify code file is locked.");
        // Exactly one call: a cancelled window holds no Failure, so ChangeVerifyCode does not call
        // the handler a second time.
        EXPECT_EQ(failures, handler ? 1 : 0);
        EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    }
}
