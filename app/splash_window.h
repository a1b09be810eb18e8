#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;

namespace tolvane {

// The borderless window shown while Tolvane connects and loads the patient.
class TfrmSplashTolvane : public QWidget {
    Q_OBJECT

public:
    // programFile: the program whose version is shown (the running one by default).
    explicit TfrmSplashTolvane(const QString& programFile, QWidget* parent = nullptr);
    explicit TfrmSplashTolvane(QWidget* parent = nullptr);

    // Shows the window and paints it before the load blocks the event loop.
    void showNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* const lblSplash;
    QLabel* const lblVersion;
    QPlainTextEdit* const memDisclaimer;
};

} // namespace tolvane
