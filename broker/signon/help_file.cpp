/*
 * Keeps the current help file name as a property of the application object, so there is one value
 * for the whole program. HelpFileSwitch replaces it for a scope, and ShowHelpTopic reads it to
 * word its message.
 */
#include "broker/signon/help_file.h"

#include "broker/registry_store.h"
#include "broker/signon/signon_prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tolvane::broker {

namespace {
constexpr const char* kHelpFileProperty = "helpFile";
}

QString CurrentHelpFile() {
    // Without an application object the name reads as empty, and setting it does nothing.
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? app->property(kHelpFileProperty).toString() : QString();
}

void SetCurrentHelpFile(const QString& file) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->setProperty(kHelpFileProperty, file);
    }
}

QString AgentHelpFile() {
    const QString folder = ReadRegText(RegistryRoot::localMachine, kBrokerKey, "BrokerDr");
    return QDir::toNativeSeparators(QDir(folder).filePath("pordix.hlp"));
}

// The old name is saved in the initialiser, before the body overwrites it. Nested switches
// therefore unwind in reverse order.
HelpFileSwitch::HelpFileSwitch(const QString& file) : m_previous(CurrentHelpFile()) {
    SetCurrentHelpFile(file);
}

HelpFileSwitch::~HelpFileSwitch() {
    SetCurrentHelpFile(m_previous);
}

void ShowHelpTopic(QWidget* parent, int /*topic*/) {
    const QString file = CurrentHelpFile();
    // The empty name is tested first, so the two messages that quote a file have a name to show.
    const QString text =
        file.isEmpty() ? QStringLiteral("No help file is available for this window.")
        : QFileInfo::exists(file)
            ? QStringLiteral("The help file \"%1\" cannot be shown on this workstation.").arg(file)
            : QStringLiteral("The help file \"%1\" is not installed on this workstation.")
                  .arg(file);
    SignonMessage(parent, QMessageBox::Information, text);
}

} // namespace tolvane::broker
