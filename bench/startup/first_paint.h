#pragma once

// What the two start-up programs of the startup benchmark share: the moment a window is first
// painted on the screen, printed for the benchmark, which started the program.
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tolvane::bench {

// Watches the whole application; the first paint of a top-level window of the given class (any
// widget when empty) while its window is exposed prints the steady clock's seconds and ends the
// program at once.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(const char* className = "") : m_className(className) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* window = widget->window();
        if ((*m_className != '\0' && !window->inherits(m_className)) ||
            window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
            return false;
        }
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        std::printf("%.6f\n", now);
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    const char* m_className;
};

} // namespace tolvane::bench
