// The encounter dialog as the clinician meets it: prepared from the two questions' procedures,
// its defaults, its checks and the Retry that keeps what was chosen.
#include "common/alert_box.h"
#include "encounter/harlo_dialog.h"
#include "encounter/visit_related_frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

using namespace tolvane;

namespace {

// Answers the two procedures as a server would; records what was asked.
struct FakeServer {
    // The line given back for "QLWHARLO SCSEL"; a test sets it before preparing the dialog.
    QString selection;
    QStringList text{QStringLiteral("Service connected: 30%"),
                     QStringLiteral("No rated disabilities related to anticoagulation.")};
    // One entry per call, the procedure name first and its parameters after it, in the order the
    // calls were made.
    QList<QStringList> calls;

    EncounterCall call() {
        // The function holds a pointer to this server, so the server must outlive its use; in
        // these tests both live in the same scope. A procedure other than "QLWHARLO SCSEL" gets
        // the text.
        return [this](const QString& procedure, const QStringList& literals) {
            calls.append(QStringList{procedure} + literals);
            return procedure == QLatin1String("QLWHARLO SCSEL") ? QStringList{selection} : text;
        };
    }
};

// Eight groups whose first piece is "1", so every question applies.
constexpr const char* kAll = "1^;1^;1^;1^;1^;1^;1^;1^";

// Runs one modal showing; the script acts on the open dialog, then the showing's result.
TfrmHarlo::Result ShowWith(TfrmHarlo& dialog, const std::function<void()>& script) {
    // ShowModal blocks until the dialog closes, so the script has to be queued beforehand; the
    // zero timer fires inside the modal loop. Capturing by reference works because this function
    // is still waiting there when the script runs. The script must end the showing, or ShowModal
    // does not return.
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        script();
    });
    return dialog.ShowModal();
}

void Click(QCheckBox* box) {
    // click() acts as the user would: it emits clicked, and it does nothing on a disabled box.
    // Setting the check state directly would do neither.
    box->click();
}

TEST(HarloDialog, PreparedFromTheServerWithTheRowsThatApplyAndCombatVeteranYes) {
    FakeServer server;
    // Groups 1, 5 and 7 are "1": service connection, MST and combat veteran.
    server.selection = QStringLiteral("1^;0^;0^;0^;1^;0^;1^;0^");
    TfrmHarlo dialog;
    THarloData record;
    dialog.Prepare(server.call(), "101", "1;20260310.0930;A", "1", record);

    EXPECT_EQ(dialog.windowTitle(), "Service Connection");
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // The text is asked for first, with the patient alone; the selection follows with patient,
    // visit string and clinic.
    EXPECT_EQ(server.calls, (QList<QStringList>{{"QLWHARLO SCDIS", "101"},
                                                {"QLWHARLO SCSEL", "101", "1;20260310.0930;A", "1"}}));
    auto* text = dialog.findChild<QPlainTextEdit*>("memSvcConn");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(),
              "Service connected: 30%\nNo rated disabilities related to anticoagulation.");
    EXPECT_TRUE(dialog.HasQuestions());

    TfraVisitRelated& frame = *dialog.frame();
    for (const Question q : kQuestions) {
        const bool applies = q == Question::serviceConnected || q == Question::mst ||
                             q == Question::combatVeteran;
        EXPECT_EQ(frame.yesBox(q)->isEnabled(), applies) << Index(q);
        EXPECT_EQ(frame.noBox(q)->isEnabled(), applies) << Index(q);
    }
    // The record is new and has no answers, so this Yes is a default the dialog supplies; service
    // connection gets none.
    EXPECT_TRUE(frame.yesBox(Question::combatVeteran)->isChecked());
    EXPECT_FALSE(frame.yesBox(Question::serviceConnected)->isChecked());
    EXPECT_EQ(frame.noBox(Question::serviceConnected)->text(), "Service Connected Condition    No");
    // The row's visible wording sits on the No box. The Yes box shows no text, so its accessible
    // name has to carry the question.
    EXPECT_TRUE(frame.yesBox(Question::serviceConnected)->text().isEmpty());
    EXPECT_EQ(frame.yesBox(Question::serviceConnected)->accessibleName(),
              "Service Connected Condition     Yes");
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnOK")->toolTip(), "Click to Accept changes");
    EXPECT_EQ(dialog.findChild<QPushButton*>("btnCancel")->toolTip(), "Click to Cancel Changes");
}

TEST(HarloDialog, NoQuestionThatAppliesMeansNoDialog) {
    // An empty answer, eight groups of "0" and a line cut short must all count as nothing to ask.
    for (const char* selection : {"", "0^;0^;0^;0^;0^;0^;0^;0^", "0^;0"}) {
        FakeServer server;
        server.selection = QString::fromLatin1(selection);
        TfrmHarlo dialog;
        THarloData record;
        record.setAnswer(Question::mst, kNo);
        // AskQuestions should return without running an event loop, so this timer normally never
        // fires and goes away with the dialog. Should the dialog open after all, the timer reports
        // it and cancels, so the test fails instead of hanging.
        QTimer::singleShot(0, &dialog, [&] {
            if (dialog.isVisible()) {
                ADD_FAILURE() << "the dialog was shown for " << selection;
                dialog.btnCancelClick();
            }
        });
        // True means the filing may go on; the answer stored beforehand must still be there.
        EXPECT_TRUE(dialog.AskQuestions(server.call(), "110", "v", "1", record)) << selection;
        EXPECT_EQ(record.answer(Question::mst), kNo);
    }
}

TEST(HarloDialog, ARequiredAnswerComesBackWithRetryKeepingTheOthers) {
    FakeServer server;
    server.selection = QString::fromLatin1(kAll);
    TfrmHarlo dialog;
    THarloData record;
    dialog.Prepare(server.call(), "102", "v", "1", record);
    AlertScript alerts;
    // Answers the one warning that the first showing is expected to raise.
    alerts.answer(kIdOk);
    int showings = 0;
    // First showing: everything but MST answered; OK warns and the dialog comes back as left.
    // Second showing: MST answered; OK accepts.
    QTimer::singleShot(0, &dialog, [&] {
        ++showings;
        TfraVisitRelated& f = *dialog.frame();
        Click(f.noBox(Question::serviceConnected));
        // MST is left out on purpose, and combat veteran needs no click because it starts as Yes.
        // Service connection was set to No just before, which leaves the exposure rows enabled for
        // these clicks.
        for (const Question q : {Question::agentOrange, Question::radiation,
                                 Question::southwestAsia, Question::shipboardHazard,
                                 Question::headNeckCancer}) {
            Click(f.noBox(q));
        }
        dialog.findChild<QPushButton*>("btnOK")->click();
    });
    // ShowModal is called directly because AskQuestions would handle the Retry itself and not
    // return it.
    EXPECT_EQ(dialog.ShowModal(), TfrmHarlo::harloRetry);
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown().at(0).caption, "MST Required");
    EXPECT_EQ(alerts.shown().at(0).text,
              "Need to choose Yes or No for MST to receive Harlo credit.");
    EXPECT_EQ(alerts.shown().at(0).icon, QMessageBox::Warning);
    // OK read the answers into the record even though a check failed.
    EXPECT_EQ(record.EncounterString(), "^SC~0^AO~0^IR~0^EC~0^MST~^HNC~0^CV~1^SHAD~0");

    // Prepare is not called again, so the boxes checked below are the ones left from the first
    // showing.
    const auto result = ShowWith(dialog, [&] {
        ++showings;
        TfraVisitRelated& f = *dialog.frame();
        EXPECT_TRUE(f.noBox(Question::serviceConnected)->isChecked());
        EXPECT_TRUE(f.yesBox(Question::combatVeteran)->isChecked());
        EXPECT_TRUE(f.noBox(Question::headNeckCancer)->isChecked());
        Click(f.yesBox(Question::mst));
        dialog.findChild<QPushButton*>("btnOK")->click();
    });
    EXPECT_EQ(result, TfrmHarlo::harloOk);
    EXPECT_EQ(showings, 2);
    EXPECT_EQ(record.EncounterString(), "^SC~0^AO~0^IR~0^EC~0^MST~1^HNC~0^CV~1^SHAD~0");
}

// The clicks are made while the dialog is still hidden; the rows react to one another without a
// showing. It is opened at the end just to press OK.
TEST(HarloDialog, ServiceConnectedYesClearsTheExposureRowsAndTheyNoLongerBlock) {
    FakeServer server;
    server.selection = QString::fromLatin1(kAll);
    TfrmHarlo dialog;
    THarloData record;
    dialog.Prepare(server.call(), "102", "v", "1", record);
    TfraVisitRelated& f = *dialog.frame();

    // An exposure Yes first switches service connection to No.
    Click(f.yesBox(Question::agentOrange));
    EXPECT_TRUE(f.noBox(Question::serviceConnected)->isChecked());
    Click(f.yesBox(Question::shipboardHazard));

    // Service connection stands at No through the exposure clicks; Yes must now replace it and
    // undo those exposure answers.
    Click(f.yesBox(Question::serviceConnected));
    EXPECT_FALSE(f.noBox(Question::serviceConnected)->isChecked());
    // Agent Orange and shipboard hazard had a Yes to lose. Radiation and Southwest Asia were never
    // answered, so for them the disabled row is what counts.
    for (const Question q : {Question::agentOrange, Question::radiation, Question::southwestAsia,
                             Question::shipboardHazard}) {
        EXPECT_FALSE(f.yesBox(q)->isChecked()) << Index(q);
        EXPECT_FALSE(f.noBox(q)->isEnabled()) << Index(q);
    }
    // MST does not depend on service connection, so it stays open and still needs an answer before
    // OK can pass.
    EXPECT_TRUE(f.noBox(Question::mst)->isEnabled());
    Click(f.noBox(Question::mst));
    Click(f.noBox(Question::headNeckCancer));
    const auto result = ShowWith(dialog, [&] { dialog.findChild<QPushButton*>("btnOK")->click(); });
    EXPECT_EQ(result, TfrmHarlo::harloOk);
    // The four exposure values are empty, yet OK passed without a warning because the Yes box for
    // service connection excuses them. Combat veteran is 1 from its default.
    EXPECT_EQ(record.EncounterString(), "^SC~1^AO~^IR~^EC~^MST~0^HNC~0^CV~1^SHAD~");
}

TEST(HarloDialog, CancelLeavesTheRecordAsItWasAndTheLoopStops) {
    FakeServer server;
    server.selection = QString::fromLatin1(kAll);
    TfrmHarlo dialog;
    THarloData record;
    // One answer is stored beforehand, so the comparison at the end would notice a record that had
    // been reset as well as one that had been changed.
    record.setAnswer(Question::serviceConnected, kNo);
    const THarloData before = record;
    QTimer::singleShot(0, &dialog, [&] {
        // This choice exists in the frame alone when Cancel is pressed and must not reach the
        // record.
        Click(dialog.frame()->yesBox(Question::mst));
        dialog.findChild<QPushButton*>("btnCancel")->click();
    });
    // That the call returns at all shows that Cancel ends the loop.
    EXPECT_FALSE(dialog.AskQuestions(server.call(), "102", "v", "1", record));
    EXPECT_EQ(record, before);
}

TEST(HarloDialog, CombatVeteranUncheckedAgainIsAskedForUnderServiceConnectionsCaption) {
    FakeServer server;
    // Just the seventh group is "1", so combat veteran is the one question that can fail.
    server.selection = QStringLiteral("0^;0^;0^;0^;0^;0^;1^;0^");
    TfrmHarlo dialog;
    THarloData record;
    AlertScript alerts;
    alerts.answer(kIdOk);
    int showings = 0;
    // Kept in a named function object because it runs once for each of the two showings.
    std::function<void()> script = [&] {
        ++showings;
        auto* cv = dialog.frame()->yesBox(Question::combatVeteran);
        if (showings == 1) {
            EXPECT_TRUE(cv->isChecked());
            // Clicking the default Yes takes it away and leaves the question without an answer, so
            // OK must warn.
            Click(cv);
        } else {
            Click(dialog.frame()->noBox(Question::combatVeteran));
        }
        dialog.findChild<QPushButton*>("btnOK")->click();
    };
    // AskQuestions reopens the dialog within the same call, so the test cannot step in between the
    // showings. done() emits finished with the result code; on Retry the script is queued again,
    // and the timer fires in the modal loop of the next showing.
    QObject::connect(&dialog, &QDialog::finished, &dialog, [&](int result) {
        if (result == TfrmHarlo::harloRetry) {
            QTimer::singleShot(0, &dialog, script);
        }
    });
    // Starts the first showing; the connection above takes care of the second.
    QTimer::singleShot(0, &dialog, script);
    EXPECT_TRUE(dialog.AskQuestions(server.call(), "101", "v", "1", record));
    EXPECT_EQ(showings, 2);
    // One warning for two showings: the second OK passed with the No chosen there.
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown().at(0).caption, "Service Connection Required");
    EXPECT_EQ(alerts.shown().at(0).text,
              "Need to choose Yes or No for Combat Veteran to receive Harlo credit.");
    EXPECT_EQ(record.answer(Question::combatVeteran), kNo);
}

} // namespace
