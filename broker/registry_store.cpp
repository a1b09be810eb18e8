/*
 * Reads, writes, deletes and lists text values under two roots, with QSettings doing the storage.
 * Each operation opens its own settings object for the root, walks down to the key's group and
 * then deals with the stored names there. Reads, deletes and listings walk with EnterExisting, so
 * a missing key ends them early, while writes walk with Enter. Single values are found through
 * StoredName, which lets all operations agree on which stored key a name means. The state shared
 * between calls is the pair of folders that setFolders replaces and the next Open uses.
 */
#include "broker/registry_store.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <iterator>
#include <memory>

namespace tolvane::broker {

namespace {

struct Folders {
    QString localMachine;
    QString currentUser;
};

// The static local is built on the first call, so it is ready whenever a caller needs it. Both
// folders are empty until setFolders is called.
Folders& ConfiguredFolders() {
    static Folders folders;
    return folders;
}

std::unique_ptr<QSettings> Open(RegistryRoot root) {
    const Folders& folders = ConfiguredFolders();
    const QString& folder =
        root == RegistryRoot::localMachine ? folders.localMachine : folders.currentUser;
    // A configured folder wins on every platform, so on Windows the real registry is then left
    // alone for this root.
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
    // replace works in place, so it is given a copy of the key. Either separator is accepted and
    // empty parts are dropped: "\Software\Mondrel/" gives "Software" and "Mondrel".
    return QString(key).replace('\\', '/').split('/', Qt::SkipEmptyParts);
}

// Returns the spelling found in the store, not the wanted one, because QSettings may tell letter
// case apart. The first match wins, and an empty result means no match.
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
            // Groups entered so far stay open here; the callers return at once and drop the
            // settings object.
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
        // After the first missing group the rest are new too, so the store is not searched again.
        // With "SOFTWARE/Mondrel" stored, the key "Software\Mondrel\Broker" enters "SOFTWARE",
        // "Mondrel" and then a new "Broker", which comes into being once a value is set in it.
        existing = !found.isEmpty();
        settings.beginGroup(existing ? found : part);
    }
}

struct Escape {
    QChar plain;
    QLatin1String escaped;
};
const Escape kEscapes[] = {
    {'%', QLatin1String("%25")}, {'/', QLatin1String("%2F")}, {'\\', QLatin1String("%5C")}};

// Works character by character, so a "%" that escaping adds is not escaped again: "a/b%" becomes
// "a%2Fb%25".
QString EscapeName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const auto* e = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                     [c](const Escape& x) { return x.plain == c; });
        if (e != std::end(kEscapes)) {
            out += e->escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes EscapeName in one pass, never looking at its own output again. "%252F" therefore gives
// back the text "%2F": "%25" turns into "%", and the "2F" after it is copied as it is. Two
// separate replacements could turn it into "/".
QString UnescapeName(const QString& stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // Near the end of the text this view is shorter than three characters and matches no
        // escape, so a lone "%" is kept.
        const QStringView here = QStringView(stored).mid(i, 3);
        const auto* e =
            std::find_if(std::begin(kEscapes), std::end(kEscapes), [&](const Escape& x) {
                return here.compare(x.escaped, Qt::CaseInsensitive) == 0;
            });
        if (e != std::end(kEscapes)) {
            out += e->plain;
            // The loop's own step covers the third character of the escape.
            i += 2;
        } else {
            out += stored[i];
        }
    }
    return out;
}

// The key of a value in the open group: its escaped name, or else a name an earlier release
// wrote unescaped, whose separators made subkeys (an INI file keeps a "\" as it is, and
// folds "//" into one). Empty when there is neither.
QString StoredName(QSettings& settings, const QString& name) {
    const QString found = MatchIgnoringCase(settings.childKeys(), EscapeName(name));
    // A name without separators cannot have made subkeys, so the costlier search through nested
    // keys is skipped for it.
    if (!found.isEmpty() || (!name.contains('/') && !name.contains('\\'))) {
        return found;
    }
    // allKeys returns nested keys as paths joined with "/". The name is tried as given and then
    // with each "\" as "/", runs of "/" being folded in both: "a//b,1" is looked for as "a/b,1".
    for (const QString& old : {name, QString(name).replace('\\', '/')}) {
        const QString nested =
            MatchIgnoringCase(settings.allKeys(),
                              QString(old).replace(QRegularExpression("/+"), QStringLiteral("/")));
        if (!nested.isEmpty()) {
            return nested;
        }
    }
    return {};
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
    // Settings objects are opened anew for each operation, so the new folders count from the next
    // one on.
    ConfiguredFolders() = {localMachineFolder, currentUserFolder};
}

QString ReadRegText(RegistryRoot root, const QString& key, const QString& name) {
    const auto settings = Open(root);
    if (!EnterExisting(*settings, key)) {
        return {};
    }
    const QString found = StoredName(*settings, name);
    return found.isEmpty() ? QString() : ValueText(settings->value(found));
}

void WriteRegText(RegistryRoot root, const QString& key, const QString& name, const QString& text) {
    const auto settings = Open(root);
    Enter(*settings, key);
    // An existing value keeps its stored name, whether it differs in letter case or is an old
    // unescaped one. Writing under the escaped name regardless would leave two values for one
    // name.
    const QString found = StoredName(*settings, name);
    settings->setValue(found.isEmpty() ? EscapeName(name) : found, text);
    settings->sync(); // a store the user may not write stays as it was
}

QString ReadRegTextDefault(RegistryRoot root, const QString& key, const QString& name,
                           const QString& defaultText) {
    const QString text = ReadRegText(root, key, name);
    // A value stored as empty text counts as missing here and is replaced by the default.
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
    const QString found = StoredName(*settings, name);
    // This check matters: QSettings takes remove with an empty key as an order to remove
    // everything in the open group.
    if (!found.isEmpty()) {
        settings->remove(found);
        settings->sync();
    }
}

namespace {

// The names of the key's values, and with oldNames those that old names' subkeys hold.
QStringList ValueNames(RegistryRoot root, const QString& key, bool oldNames) {
    const auto settings = Open(root);
    if (!EnterExisting(*settings, key)) {
        return {};
    }
    QStringList names;
    for (const QString& stored : oldNames ? settings->allKeys() : settings->childKeys()) {
        // What sits in a subkey was written unescaped.
        const QString name = stored.contains('/') ? stored : UnescapeName(stored);
        // Two stored forms of one name, such as an escaped one and one in other letter case, are
        // listed once, in the spelling met first.
        if (!names.contains(name, Qt::CaseInsensitive)) {
            names << name;
        }
    }
    return names;
}

} // namespace

QStringList ListRegValueNames(RegistryRoot root, const QString& key) {
    return ValueNames(root, key, false);
}

QStringList ListRegValueNamesWithOldNames(RegistryRoot root, const QString& key) {
    return ValueNames(root, key, true);
}

} // namespace tolvane::broker
