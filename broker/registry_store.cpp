#include "broker/registry_store.h"

#include <QDir>
#include <QSettings>
#include <memory>

namespace tolvane::broker {

namespace {

struct Folders {
    QString localMachine;
    QString currentUser;
};

Folders& ConfiguredFolders() {
    static Folders folders;
    return folders;
}

std::unique_ptr<QSettings> Open(RegistryRoot root) {
    const Folders& folders = ConfiguredFolders();
    const QString& folder =
        root == RegistryRoot::localMachine ? folders.localMachine : folders.currentUser;
    if (!folder.isEmpty()) {
        return std::make_unique<QSettings>(QDir(folder).filePath("registry.ini"),
                                           QSettings::IniFormat);
    }
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(root == RegistryRoot::localMachine
                                           ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                           : QStringLiteral("HKEY_CURRENT_USER"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat,
                                       root == RegistryRoot::localMachine ? QSettings::SystemScope
                                                                          : QSettings::UserScope,
                                       QStringLiteral("Mondrel"), QStringLiteral("Registry"));
#endif
}

QStringList KeyParts(const QString& key) {
    return QString(key).replace('\\', '/').split('/', Qt::SkipEmptyParts);
}

QString MatchIgnoringCase(const QStringList& names, const QString& wanted) {
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    return {};
}

// Enters the groups of key as they are spelt in the store, creating none; false when missing.
bool EnterExisting(QSettings& settings, const QString& key) {
    for (const QString& part : KeyParts(key)) {
        const QString found = MatchIgnoringCase(settings.childGroups(), part);
        if (found.isEmpty()) {
            return false;
        }
        settings.beginGroup(found);
    }
    return true;
}

// Enters the groups of key, keeping the spelling of those that exist.
void Enter(QSettings& settings, const QString& key) {
    bool existing = true;
    for (const QString& part : KeyParts(key)) {
        const QString found =
            existing ? MatchIgnoringCase(settings.childGroups(), part) : QString();
        existing = !found.isEmpty();
        settings.beginGroup(existing ? found : part);
    }
}

QString ValueText(const QVariant& value) {
    // An INI file reads a text with commas back as a list.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(',');
    }
    return value.toString();
}

} // namespace

void RegistryStore::setFolders(const QString& localMachineFolder,
                               const QString& currentUserFolder) {
    ConfiguredFolders() = {localMachineFolder, currentUserFolder};
}

QString ReadRegText(RegistryRoot root, const QString& key, const QString& name) {
    const auto settings = Open(root);
    if (!EnterExisting(*settings, key)) {
        return {};
    }
    const QString found = MatchIgnoringCase(settings->childKeys(), name);
    return found.isEmpty() ? QString() : ValueText(settings->value(found));
}

void WriteRegText(RegistryRoot root, const QString& key, const QString& name, const QString& text) {
    const auto settings = Open(root);
    Enter(*settings, key);
    const QString found = MatchIgnoringCase(settings->childKeys(), name);
    settings->setValue(found.isEmpty() ? name : found, text);
    settings->sync(); // a store the user may not write stays as it was
}

QString ReadRegTextDefault(RegistryRoot root, const QString& key, const QString& name,
                           const QString& defaultText) {
    const QString text = ReadRegText(root, key, name);
    if (!text.isEmpty()) {
        return text;
    }
    WriteRegText(root, key, name, defaultText);
    return defaultText;
}

void DeleteRegValue(RegistryRoot root, const QString& key, const QString& name) {
    const auto settings = Open(root);
    if (!EnterExisting(*settings, key)) {
        return;
    }
    const QString found = MatchIgnoringCase(settings->childKeys(), name);
    if (!found.isEmpty()) {
        settings->remove(found);
        settings->sync();
    }
}

QStringList ListRegValueNames(RegistryRoot root, const QString& key) {
    const auto settings = Open(root);
    if (!EnterExisting(*settings, key)) {
        return {};
    }
    return settings->childKeys();
}

} // namespace tolvane::broker
