#pragma once

#include <QDialog>
#include <QObject>
#include <exception>

class QLineEdit;
class QPushButton;

namespace tolvane::broker {

class TQZKBroker;

// The verify code change: old, new and confirmation code, checked here before "ZRS CVC".
class TfrmVCEdit : public QDialog {
    Q_OBJECT
public:
    // oldCode: the code the user signed on with; empty lets the user type it.
    TfrmVCEdit(TQZKBroker& broker, const QString& oldCode, QWidget* parent = nullptr);

    // Closed through a successful OK.
    bool Changed() const { return m_changed; }
    // What ended the window when one of its handlers failed.
    std::exception_ptr Failure() const { return m_failure; }
    int MismatchCount() const { return m_mismatches; }

    QLineEdit* edtOldVC;
    QLineEdit* edtNewVC;
    QLineEdit* edtConfirmVC;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnOKClick();
    void btnHelpClick();
    void edtNewVCExit();
    void updateDefaultButton();
    void notChanged(const QString& reason, QLineEdit* focus, bool keepNewCode);
    // Runs a handler; a failure closes the window and is handed to the caller.
    template <typename F> void run(F&& handler);

    TQZKBroker& m_broker;
    bool m_oldCodeGiven;
    bool m_changed = false;
    bool m_newCodeEdited = false;
    int m_mismatches = 0;
    QString m_helpText;
    std::exception_ptr m_failure;
};

// Changes the signed-on user's verify code through TfrmVCEdit, for the sign-on window.
class TVCEdit : public QObject {
    Q_OBJECT
public:
    TVCEdit(TQZKBroker& broker, QObject* owner);

    // True when the code was changed. A failure while the window runs becomes the broker's
    // LastErrorText and goes to its OnCallFailure, or is raised again (semRaise).
    bool ChangeVerifyCode(const QString& oldCode, QWidget* parent = nullptr);

private:
    TQZKBroker& m_broker;
};

} // namespace tolvane::broker
