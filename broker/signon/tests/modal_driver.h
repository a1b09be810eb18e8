#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

// Drives the modal windows a test opens, as a person would, with the real windows on screen.
namespace tolvane::broker::testing {

class ModalDriver : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void(QWidget* window)>;

    // limitMs: after this long the driver gives up and closes whatever is open, so that a test
    // fails instead of hanging.
    explicit ModalDriver(int limitMs = 30000);
    ~ModalDriver() override;

    // The next step, for the next window that comes to the top of the modal windows: a new
    // one, or one that is on top again after the window above it closed.
    ModalDriver& then(Step step);

    // Windows with this caption are closed with the named button whenever they come up, without
    // taking a step (the sign-on message, which depends on earlier sign-ons).
    ModalDriver& pressWhenShown(const QString& caption, const char* button);

    // Every window that came to the top, as "caption | text", in order.
    const QStringList& seen() const { return m_seen; }
    // Windows that came up with no step left; the driver closed them.
    const QStringList& unexpected() const { return m_unexpected; }
    std::size_t pending() const { return m_steps.size(); }

private:
    void poll();

    std::deque<Step> m_steps;
    QList<QPair<QString, const char*>> m_automatic;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_limitMs;
    QPointer<QWidget> m_top;
    // A window must stay on top a moment before it counts: one whose dialog above it has just
    // closed is on top only until the code that opened that dialog goes on.
    QPointer<QWidget> m_candidate;
    QElapsedTimer m_candidateClock;
    QStringList m_seen;
    QStringList m_unexpected;
};

// "caption | text" of a message box, an error or message window, or the caption alone.
QString Describe(QWidget* window);
// The text a window shows: a message box's text, a memo's or rich text box's plain text.
QString TextOf(QWidget* window);

template <typename T = QWidget> T* Child(QWidget* window, const char* name) {
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    if (!child) {
        qFatal("no child %s in %s", name, qPrintable(window->objectName()));
    }
    return child;
}

// Types text key by key into box, replacing what it held.
void Type(QLineEdit* box, const QString& text);
// Clicks the button a message box shows for button.
void Answer(QWidget* box, QMessageBox::StandardButton button);
// Clicks the named button of window.
void Press(QWidget* window, const char* button);

} // namespace tolvane::broker::testing
