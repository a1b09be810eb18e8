#include "broker/hourglass.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace tolvane::broker {

namespace {

bool OnGuiThread() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

} // namespace

HourglassCursor::HourglassCursor() {
    if (OnGuiThread() && QGuiApplication::overrideCursor() == nullptr) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_shown = true;
    }
}

HourglassCursor::~HourglassCursor() {
    if (m_shown) {
        QGuiApplication::restoreOverrideCursor();
    }
}

} // namespace tolvane::broker
