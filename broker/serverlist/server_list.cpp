/*
 * Merges the server entries of both registry roots and settles which one to connect to.
 * ChooseServer takes the list from ServerList, which is never empty, and opens the window only
 * when there is a real choice. Entries stay whole "server,port" texts until EntryServer and
 * EntryPort cut them.
 */
#include "broker/serverlist/server_list.h"

#include "broker/registry_store.h"
#include "broker/serverlist/connect_window.h"

namespace tolvane::broker {

namespace {
const QString kDefaultEntry = QStringLiteral("BROKERSERVER,9200");
}

QStringList ServerList() {
    QStringList list = ListRegValueNamesWithOldNames(RegistryRoot::localMachine, kServersKey);
    for (const QString& entry :
         ListRegValueNamesWithOldNames(RegistryRoot::currentUser, kServersKey)) {
        if (!list.contains(entry, Qt::CaseInsensitive)) {
            list << entry;
        }
    }
    if (list.isEmpty()) {
        WriteRegText(RegistryRoot::localMachine, kServersKey, kDefaultEntry, QString());
        // Added whether or not the write worked, so callers can rely on at least one entry.
        list << kDefaultEntry;
    }
    return list;
}

QString EntryServer(const QString& entry) {
    return entry.section(QLatin1Char(','), 0, 0);
}

// An entry without a comma gives an empty port, and EntryServer then returns the whole entry.
QString EntryPort(const QString& entry) {
    return entry.section(QLatin1Char(','), 1, 1);
}

int ChooseServer(QString& server, QString& port) {
    const QStringList list = ServerList();
    if (list.size() == 1) {
        server = EntryServer(list.first());
        port = EntryPort(list.first());
        return kChooseServerOk;
    }
    TrpcConfig window(list);
    window.exec();
    // The window's result starts as cancel, so closing it with Escape, which bypasses the Cancel
    // button, counts as cancelled too. The caller's server and port are then left untouched.
    if (window.Result() != kChooseServerOk) {
        return kChooseServerCancel;
    }
    server = window.Server();
    port = window.Port();
    return kChooseServerOk;
}

} // namespace tolvane::broker
