#pragma once

#include <QString>
#include <QStringList>

// What an entry of the server list (the value server + "," + port of the servers key, in
// either registry root) sets for its server.
namespace tolvane::broker {

// The entry's data: further addresses from which a server of the callback protocol may connect
// back, besides the address the client dialled (a legacy server with several network
// interfaces). Dotted addresses or host names, separated by ";", "," or blanks; both roots'
// entries count. Empty by default.
QStringList CallbackPeersOf(const QString& server, int port);

} // namespace tolvane::broker
