/*
 * Polls the active modal widget on a timer, which keeps firing inside a dialog's own event loop,
 * and hands each window that settles on top to a named button, a queued step or a forced close. A
 * test queues its steps first and then makes the call that blocks; poll() chooses the action and a
 * zero-delay timer carries it out. m_top holds the window already dealt with, so a window takes
 * one action for each time it comes to the top.
 */
#include "modal_driver.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBrowser>

namespace tolvane::broker::testing {

namespace {
constexpr int kSettleMs = 25;
}

ModalDriver::ModalDriver(int limitMs) : m_limitMs(limitMs) {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
    m_clock.start();
}

ModalDriver::~ModalDriver() = default;

ModalDriver& ModalDriver::then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

ModalDriver& ModalDriver::pressWhenShown(const QString& caption, const char* button) {
    m_automatic.append({caption, button});
    return *this;
}

void ModalDriver::poll() {
    QWidget* top = QApplication::activeModalWidget();
    // The clock starts in the constructor, so the limit covers the driver's whole life and not a
    // single step.
    if (m_clock.elapsed() > m_limitMs && top) {
        m_unexpected << "still open when the time ran out: " + Describe(top);
        if (auto* dialog = qobject_cast<QDialog*>(top)) {
            dialog->reject();
        } else {
            top->close();
        }
        return;
    }
    if (!top || !top->isVisible()) {
        m_top = nullptr;
        return;
    }
    if (top == m_top) {
        return;
    }
    if (top != m_candidate) {
        m_candidate = top;
        m_candidateClock.start();
        return;
    }
    if (m_candidateClock.elapsed() < kSettleMs) {
        return;
    }
    m_top = top;
    m_seen << Describe(top);
    // Captions are matched before the queue is looked at, so such a window leaves the waiting
    // steps untouched.
    for (const auto& [caption, button] : m_automatic) {
        if (top->windowTitle() == caption) {
            QPointer<QWidget> window(top);
            const char* name = button;
            QTimer::singleShot(0, this, [window, name] {
                if (window) {
                    Press(window, name);
                }
            });
            return;
        }
    }
    if (m_steps.empty()) {
        m_unexpected << Describe(top);
        QPointer<QWidget> window(top);
        QTimer::singleShot(0, this, [window] {
            if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
                dialog->reject();
            } else if (window) {
                window->close();
            }
        });
        return;
    }
    // The step leaves the queue before it runs, so pending() can be 0 while the last step is still
    // working.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    QPointer<QWidget> window(top);
    // Run outside the timer's own call, so that a step may open windows of its own.
    QTimer::singleShot(0, this, [window, step] {
        if (window) {
            step(window);
        }
    });
}

QString TextOf(QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
        return box->text();
    }
    if (auto* memo = window->findChild<QPlainTextEdit*>()) {
        return memo->toPlainText();
    }
    if (auto* rich = window->findChild<QTextBrowser*>()) {
        return rich->toPlainText();
    }
    return {};
}

QString Describe(QWidget* window) {
    const QString text = TextOf(window);
    return text.isEmpty() ? window->windowTitle() : window->windowTitle() + " | " + text;
}

void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    box->del();
    // Real key events pass through the box's own input handling, such as a change to capitals,
    // which setText() could bypass.
    QTest::keyClicks(box, text);
}

void Answer(QWidget* box, QMessageBox::StandardButton button) {
    auto* message = qobject_cast<QMessageBox*>(box);
    if (!message || !message->button(button)) {
        qFatal("not a message box with that button: %s", qPrintable(Describe(box)));
    }
    message->button(button)->click();
}

void Press(QWidget* window, const char* button) {
    Child<QAbstractButton>(window, button)->click();
}

} // namespace tolvane::broker::testing
