#pragma once

#include "broker/signon/signon_settings.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QAction;

namespace Ui {
class TfrmSignon;
}

namespace tolvane::broker {

class TQZKBroker;
class TVCEdit;

// "MONDREL Sign-on": the server's introduction text, the server's labels and the two code boxes.
class TfrmSignon : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 1;

    explicit TfrmSignon(TQZKBroker& broker, QWidget* parent = nullptr);
    ~TfrmSignon() override;

    // Lines 1 to 4 of the setup answer into the server, volume, UCI and port labels.
    void ShowSetup(const QStringList& setup);
    // Loads the introduction text, shows the window modally with the agent's help file as the
    // application's help file, and returns whether the user signed on.
    bool Run();
    bool SignedOn() const { return m_success; }

    Ui::TfrmSignon& ui() const { return *m_ui; }
    SignonSettings& Settings() { return m_settings; }
    QAction* mnuProperties;
    QAction* mnuAbout;

    void btnOkClick();
    void btnCancelClick();
    void mnuPropertiesClick();
    void mnuAboutClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

public Q_SLOTS:
    void done(int result) override;

private:
    void LoadIntroText();
    // The large-fonts and narrow-screen rule; true when the window is to be maximised.
    bool applyLargeFontsRule();

    std::unique_ptr<Ui::TfrmSignon> const m_ui;
    TQZKBroker& m_broker;
    TVCEdit* m_vcEdit;
    SignonSettings m_settings;
    bool m_success = false;
};

// The window sign-on for the broker's seam: TfrmSignon with the setup answer.
bool RunSignonWindow(TQZKBroker& broker, const QStringList& setup);

} // namespace tolvane::broker
