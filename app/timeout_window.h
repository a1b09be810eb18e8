#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace tolvane {

// The count-down window of the inactivity time-out: counts from 20 and closes itself unless
// the user presses "Don't Close Tolvane" (or Escape).
class TfrmTimeout : public QDialog {
    Q_OBJECT

public:
    static constexpr int kStartCount = 20;
    static constexpr int kFirstInterval = 5000;
    static constexpr int kStepInterval = 1000;

    // beep sounds the information beep (QApplication::beep when not given).
    explicit TfrmTimeout(QWidget* parent = nullptr, std::function<void()> beep = {});

    // True once the user chose to keep working.
    bool userContinued() const { return m_continued; }
    int count() const { return m_count; }

    // Handlers: a tick of the count-down and the button.
    void timCountDownTimer();
    void cmdContinueClick();

protected:
    // Escape (and any other way of dismissing the window) means the user is there.
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* const lblCount;
    QPushButton* const cmdContinue;
    QTimer* const timCountDown;
    std::function<void()> m_beep;
    int m_count = kStartCount;
    bool m_continued = false;
};

} // namespace tolvane
