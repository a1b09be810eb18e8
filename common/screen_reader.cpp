/*
 * Sends spoken text to the platform through Qt accessibility events, and lets script objects stand
 * in for the platform's answer and record what is said. The newest script, held in one global
 * pointer, decides whether speech is on.
 */
#include "screen_reader.h"

#include <QAccessible>
#include <QWidget>

namespace tolvane {

namespace {

ScreenReaderScript* g_script = nullptr;

} // namespace

bool ScreenReaderActive() {
    if (g_script) {
        return g_script->m_active;
    }
    return QAccessible::isActive();
}

void SpeakText(QObject* source, const QString& text) {
    if (!ScreenReaderActive() || text.isEmpty()) {
        return;
    }
    // Recorded before the source is checked, so a script also sees text spoken with a null source
    // or with no platform reader attached.
    if (g_script) {
        g_script->m_spoken.append(text);
    }
    if (!source || !QAccessible::isActive()) {
        return;
    }
    // This Qt has no announcement event: the text becomes the source's description and an
    // alert asks the screen reader to read it out.
    if (auto* widget = qobject_cast<QWidget*>(source)) {
        widget->setAccessibleDescription(text);
    }
    QAccessibleEvent changed(source, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    QAccessibleEvent alert(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void SetSpokenText(QWidget* control, const QString& name, const QString& description) {
    if (!control) {
        return;
    }
    control->setAccessibleName(name);
    // An empty description leaves the earlier one in place.
    if (!description.isEmpty()) {
        control->setAccessibleDescription(description);
    }
}

void SetReaderTabStop(QWidget* control, bool tabStop) {
    if (control) {
        control->setFocusPolicy(tabStop ? Qt::TabFocus : Qt::NoFocus);
    }
}

ScreenReaderScript::ScreenReaderScript(bool active) : m_active(active), m_outer(g_script) {
    g_script = this;
}

// Restores the script that was current at construction, so nested scripts must end in reverse
// order.
ScreenReaderScript::~ScreenReaderScript() {
    g_script = m_outer;
}

} // namespace tolvane
