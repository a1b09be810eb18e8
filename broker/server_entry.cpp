/*
 * Gathers the callback addresses that the server's entry holds in both registry roots into one
 * list, local machine first, dropping repeats whatever their letter case.
 */
#include "broker/server_entry.h"

#include "broker/registry_store.h"

#include <QRegularExpression>

namespace tolvane::broker {

QStringList CallbackPeersOf(const QString& server, int port) {
    const QString entry = server + "," + QString::number(port);
    QStringList peers;
    for (const RegistryRoot root : {RegistryRoot::localMachine, RegistryRoot::currentUser}) {
        const QString data = ReadRegText(root, kServersKey, entry);
        for (const QString& peer : data.split(QRegularExpression("[;,\\s]+"), Qt::SkipEmptyParts)) {
            if (!peers.contains(peer, Qt::CaseInsensitive)) {
                peers << peer;
            }
        }
    }
    return peers;
}

} // namespace tolvane::broker
