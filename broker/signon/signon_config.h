#pragma once

#include "broker/signon/signon_settings.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTextBrowser;

namespace tolvane::broker {

// A yes-or-no question of the properties dialog, answered "OK" or "NO".
class TfrmSignonDialog : public QDialog {
    Q_OBJECT
public:
    enum Answer { Closed = 0, Ok = 1, No = 2 };
    explicit TfrmSignonDialog(const QString& question, QWidget* parent = nullptr);
    static Answer Ask(QWidget* parent, const QString& question);

    QLabel* lblQuestion;
    QPushButton* btnOK;
    QPushButton* btnNo;
};

// "Sign-on Properties": where the sign-on window opens, its size, and the introduction
// text's font and background.
class TfrmSignonConfig : public QDialog {
    Q_OBJECT
public:
    // The result of "&Defaults", beside Accepted (OK) and Rejected (Cancel).
    static constexpr int kDefaults = 3;

    explicit TfrmSignonConfig(QWidget* parent = nullptr);

    int index(const QButtonGroup* group) const;
    void setIndex(QButtonGroup* group, int index);

    QGroupBox* rgrWindowPosition;
    QGroupBox* rgrWindowSize;
    QGroupBox* rgrIntroBackClr;
    QButtonGroup* positionGroup;
    QButtonGroup* sizeGroup;
    QButtonGroup* backgroundGroup;
    QPushButton* Button1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    QPushButton* btnDefaults;
};

// Runs the properties dialog over the sign-on window's settings and applies the choices to the
// window and the registry.
class TSignonConfiguration : public QObject {
    Q_OBJECT
public:
    // settings, window and introText belong to the sign-on window and outlive this object.
    TSignonConfiguration(SignonSettings& settings, QWidget& window, QTextBrowser& introText,
                         QObject* owner = nullptr);

    virtual void ResetToDefaults();
    virtual void ApplyChoices();
    // index: 0 "Current", 1 "Select New".
    virtual void ChooseBackground(int index);
    virtual void ChooseFont();
    virtual void ShowDialog();

    // The working values.
    QString HelpFile;
    qint64 BackColor = kClWindow;
    QString FontText;
    QString StyleText;
    qint64 TextColor = kClWindowText;
    QString PosText;
    QString SizeText;

private:
    void applyToWindow();
    QFont workingFont() const;

    SignonSettings& m_settings;
    QWidget& m_window;
    QTextBrowser& m_introText;
    TfrmSignonConfig* m_dialog = nullptr;
};

} // namespace tolvane::broker
