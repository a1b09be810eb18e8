/*
 * Shows a modal window for changing a verify code and tells the caller whether the change went
 * through. The OK handler compares the codes locally, sends them to the server in one call, and
 * then closes the window or empties the boxes to be typed again. The OK and Help handlers go
 * through run, which stores an exception and closes the window; ChangeVerifyCode collects it once
 * exec has returned. The count of mismatches lasts across attempts until the user types a new code
 * and leaves its box.
 */
#include "broker/signon/verify_code.h"

#include "broker/qzk_broker.h"
#include "broker/signon/dialog_frame.h"
#include "broker/signon/signon_prompt.h"
#include "broker/signon/signon_text.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane::broker {

namespace {
// Mismatches 1 to 3 keep the new code; the fourth empties it.
constexpr int kMismatchesBeforeStart = 3;
const QString kNotChanged = QStringLiteral("Your VERIFY code was not changed.\r");
} // namespace

TfrmVCEdit::TfrmVCEdit(TQZKBroker& broker, const QString& oldCode, QWidget* parent)
    : QDialog(parent), edtOldVC(new QLineEdit(this)), edtNewVC(new QLineEdit(this)),
      edtConfirmVC(new QLineEdit(this)), btnOK(new QPushButton("&OK", this)),
      btnCancel(new QPushButton("&Cancel", this)), btnHelp(new QPushButton("&Help", this)),
      m_broker(broker), m_oldCodeGiven(!oldCode.isEmpty()) {
    SetUpSignonDialog(*this, "frmVCEdit", "Change MONDREL Verify Code");

    const std::pair<QLineEdit*, const char*> boxes[] = {
        {edtOldVC, "edtOldVC"}, {edtNewVC, "edtNewVC"}, {edtConfirmVC, "edtConfirmVC"}};
    for (const auto& [box, name] : boxes) {
        box->setObjectName(name);
        MakeCodeBox(box, false);
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 24);
        // textChanged also fires for setText and clear, so the default button follows changes made
        // by the program too.
        connect(box, &QLineEdit::textChanged, this, &TfrmVCEdit::updateDefaultButton);
    }
    edtOldVC->setText(oldCode);
    edtOldVC->setEnabled(!m_oldCodeGiven);
    // textEdited fires for the user's edits only, so the clear() in notChanged does not pass for a
    // newly typed code.
    connect(edtNewVC, &QLineEdit::textEdited, this, [this] { m_newCodeEdited = true; });
    edtNewVC->installEventFilter(this);

    btnOK->setObjectName("btnOK");
    btnCancel->setObjectName("btnCancel");
    btnHelp->setObjectName("btnHelp");
    // Return closes through OK only while all three codes are typed.
    for (QPushButton* button : {btnOK, btnCancel, btnHelp}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and Return could then
        // press one while no default is set.
        button->setAutoDefault(false);
    }
    connect(btnOK, &QPushButton::clicked, this, [this] { run([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { run([this] { btnHelpClick(); }); });

    auto* form = new QFormLayout;
    auto addRow = [&](const char* text, QLineEdit* box) {
        auto* label = new QLabel(text, this);
        label->setBuddy(box);
        form->addRow(label, box);
    };
    addRow("&Old verify code:", edtOldVC);
    addRow("&New verify code:", edtNewVC);
    addRow("Con&firm new verify code:", edtConfirmVC);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(ButtonRow({btnOK, btnCancel, btnHelp}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    updateDefaultButton();
    (m_oldCodeGiven ? edtNewVC : edtOldVC)->setFocus();
}

// Qt does not support exceptions passing through its signal delivery, so they stop here. reject()
// ends exec(), which lets ChangeVerifyCode deal with the failure outside the event loop.
template <typename F> void TfrmVCEdit::run(F&& handler) {
    try {
        handler();
    } catch (...) {
        m_failure = std::current_exception();
        reject();
    }
}

void TfrmVCEdit::updateDefaultButton() {
    btnOK->setDefault(!edtOldVC->text().isEmpty() && !edtNewVC->text().isEmpty() &&
                      !edtConfirmVC->text().isEmpty());
}

bool TfrmVCEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtNewVC && event->type() == QEvent::FocusOut) {
        edtNewVCExit();
    }
    // The filter only watches; the focus event still has to reach the line edit.
    return QDialog::eventFilter(watched, event);
}

void TfrmVCEdit::edtNewVCExit() {
    // A new code typed afresh starts the confirmation tries anew.
    if (m_newCodeEdited) {
        m_mismatches = 0;
        // Cleared as well, so that merely passing through the box again does not give new tries.
        m_newCodeEdited = false;
    }
}

// Ends a refused attempt with the window still open. The confirmation is emptied in every case,
// the new code only when keepNewCode is false. The focus is set after the message, on the box to
// be typed next.
void TfrmVCEdit::notChanged(const QString& reason, QLineEdit* focus, bool keepNewCode) {
    if (!keepNewCode) {
        edtNewVC->clear();
    }
    edtConfirmVC->clear();
    SignonMessage(this, QMessageBox::Warning, kNotChanged + reason + "\r");
    focus->setFocus();
}

void TfrmVCEdit::btnOKClick() {
    const QString oldCode = edtOldVC->text();
    const QString newCode = edtNewVC->text();
    const QString confirm = edtConfirmVC->text();
    // Tested before the confirmation, so a repeated old code does not use up a try.
    if (newCode == oldCode) {
        notChanged("The new code is the same as the current one.", edtNewVC, false);
        return;
    }
    if (confirm != newCode) {
        ++m_mismatches;
        // The count is not reset here: it stays above the limit until edtNewVCExit sees a freshly
        // typed code.
        if (m_mismatches > kMismatchesBeforeStart) {
            notChanged("The confirmation code does not match.", edtNewVC, false);
        } else {
            notChanged("The confirmation code does not match.  Try again.", edtConfirmVC, true);
        }
        return;
    }
    m_broker.Param()[0].ParamType = TParamType::literal;
    // One literal parameter carries all three codes, joined by carets. The capitals must come
    // before the enciphering, as changing case afterwards would alter the enciphered text.
    m_broker.Param()[0].Value = EncipherCode(oldCode.toUpper()) + "^" +
                                EncipherCode(newCode.toUpper()) + "^" +
                                EncipherCode(confirm.toUpper());
    m_broker.setRemoteProcedure("ZRS CVC");
    m_broker.Execute();
    const QStringList answer = m_broker.Results();
    // value() gives an empty string for a missing line, so an empty answer counts as a refusal and
    // shows no reason.
    if (answer.value(0) == "0") {
        SignonMessage(this, QMessageBox::Information, "Your VERIFY CODE has been changed");
        m_changed = true;
        accept();
        return;
    }
    notChanged(answer.value(1), edtNewVC, false);
}

void TfrmVCEdit::btnHelpClick() {
    // The server is asked once per window; later presses show the stored text.
    if (m_helpText.isEmpty()) {
        m_broker.setRemoteProcedure("ZRS AV HELP");
        m_broker.Execute();
        m_helpText =
            "Enter a new verify code and then confirm it.\r\r" + m_broker.Results().value(0);
        if (!m_oldCodeGiven) {
            m_helpText = "Enter your current verify code first.\r\n" + m_helpText;
        }
    }
    SignonMessage(this, QMessageBox::Information, m_helpText);
}

TVCEdit::TVCEdit(TQZKBroker& broker, QObject* owner) : QObject(owner), m_broker(broker) {}

bool TVCEdit::ChangeVerifyCode(const QString& oldCode, QWidget* parent) {
    TfrmVCEdit window(m_broker, oldCode, parent);
    window.show();
    window.raise();
    window.activateWindow();
    window.exec();
    if (!window.Failure()) {
        return window.Changed();
    }
    QString message;
    try {
        // An exception_ptr cannot be read directly, so it is thrown again here just to get its
        // text.
        std::rethrow_exception(window.Failure());
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("An unexpected error occurred.");
    }
    // Set before the handler runs, so that the handler can read it from the broker.
    m_broker.setLastErrorText(message);
    // A handler takes precedence over semRaise. With neither, the failure shows only in the last
    // error text and the false result.
    if (m_broker.OnCallFailure()) {
        m_broker.OnCallFailure()(&m_broker);
    } else if (m_broker.ShowErrorMsgs() == semRaise) {
        // Raises the stored exception itself, so the caller can still catch it by its own type.
        std::rethrow_exception(window.Failure());
    }
    return false;
}

} // namespace tolvane::broker
