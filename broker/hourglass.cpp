/*
 * Changes the application's cursor for as long as a scope object lives: HourglassCursor shows the
 * wait shape, and MessageCursor lays the arrow over it. Qt keeps override cursors on a stack, so
 * each object remembers whether it pushed one and pops only then.
 */
#include "broker/hourglass.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <optional>

namespace tolvane::broker {

namespace {

bool OnGuiThread() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// The shape the application's cursor has now; the normal arrow when nothing overrides it.
std::optional<Qt::CursorShape> CurrentShape() {
    if (!OnGuiThread()) {
        return std::nullopt;
    }
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

} // namespace

HourglassCursor::HourglassCursor() {
    // Off the GUI thread the shape is empty and equals nothing, so no cursor is pushed; a nested
    // hourglass finds the wait shape and stays idle too.
    if (CurrentShape() == Qt::ArrowCursor) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_shown = true;
    }
}

HourglassCursor::~HourglassCursor() {
    if (m_shown) {
        QGuiApplication::restoreOverrideCursor();
    }
}

MessageCursor::MessageCursor() {
    if (CurrentShape() == Qt::WaitCursor) {
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
        m_shown = true;
    }
}

MessageCursor::~MessageCursor() {
    if (m_shown) {
        QGuiApplication::restoreOverrideCursor();
    }
}

} // namespace tolvane::broker
