#pragma once

#include <QDialog>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace tolvane {

class CallLayer;

// Up and down arrows that step the whole number in an edit box (which may hold other text).
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent = nullptr);

    int Position() const { return m_position; }
    void setPosition(int position);
    // One step up (+1) or down (-1) from the number in the edit box.
    void step(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& m_buddy;
    QToolButton* const m_up;
    QToolButton* const m_down;
    int m_minimum;
    int m_maximum;
    int m_position;
};

// The call history viewer "Broker Calls": one logged call at a time with its parameters and
// answer, Prev/Next through the log, the log's limit, and a timing of a standard call.
class TfrmBroker : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLimitWhenNotANumber = 5;

    explicit TfrmBroker(CallLayer& calls, QWidget* parent = nullptr);

    // Handlers.
    void cmdPrevClick();
    void cmdNextClick();
    void btnRLTClick();

    int current() const { return m_current; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void showCurrent();

    CallLayer& m_calls;
    QLineEdit* const txtMaxCalls;
    TUpDown* const udMax;
    QPushButton* const btnRLT;
    QLabel* const lblCallID;
    QPushButton* const cmdPrev;
    QPushButton* const cmdNext;
    QPlainTextEdit* const memData;
    int m_last = -1;
    int m_current = -1;
    bool m_opened = false;
};

} // namespace tolvane
