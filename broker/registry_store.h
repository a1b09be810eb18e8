#pragma once

#include <QString>
#include <QStringList>

// Settings of the server link in the two registry roots. On Windows these are the registry keys
// themselves; elsewhere each root is a settings file (local machine: system scope, current user:
// user scope), or a folder given by setFolders. Keys and value names ignore letter case, and
// a value the user may not write is silently left as it was.
namespace tolvane::broker {

enum class RegistryRoot { localMachine, currentUser };

inline const QString kBrokerKey = QStringLiteral("Software\\Mondrel\\Broker");
inline const QString kServersKey = QStringLiteral("Software\\Mondrel\\Broker\\Servers");
inline const QString kSignonKey = QStringLiteral("Software\\Mondrel\\Signon");

class RegistryStore {
public:
    // Keeps each root in a file of its own folder (tests, portable installs); an empty folder
    // puts that root back in its standard place.
    static void setFolders(const QString& localMachineFolder, const QString& currentUserFolder);
};

// Value names may hold any character: "/" and "\" (which the settings files take for key
// separators) are stored escaped, as "%2F" and "%5C", and "%" as "%25".

// Empty text when the key or the value is missing.
QString ReadRegText(RegistryRoot root, const QString& key, const QString& name);
// Creates the key when missing; a failure is ignored.
void WriteRegText(RegistryRoot root, const QString& key, const QString& name, const QString& text);
// Reads; an empty result writes the default and returns it.
QString ReadRegTextDefault(RegistryRoot root, const QString& key, const QString& name,
                           const QString& defaultText);
void DeleteRegValue(RegistryRoot root, const QString& key, const QString& name);
// The value names of the key; empty when the key is missing.
QStringList ListRegValueNames(RegistryRoot root, const QString& key);
// The same for a key that has no subkeys of its own (the server list), with the names that
// earlier releases wrote unescaped: their "/" or "\" made subkeys, and they are read back
// joined with "/". Reading, writing and deleting also find such an old name.
QStringList ListRegValueNamesWithOldNames(RegistryRoot root, const QString& key);

} // namespace tolvane::broker
