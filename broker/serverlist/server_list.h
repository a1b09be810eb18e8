#pragma once

#include <QString>
#include <QStringList>

// The list of known servers: value names "server,port" of the servers key in both registry roots.
namespace tolvane::broker {

inline constexpr int kChooseServerOk = 1;
inline constexpr int kChooseServerCancel = 2;

// The local machine's entries, then the current user's that are not among them (letter case
// ignored). When there are none, "BROKERSERVER,9200" is written under the local machine (a
// failed write is ignored) and is the one entry.
QStringList ServerList();

// Server and port of an entry: pieces 1 and 2 with the delimiter ",".
QString EntryServer(const QString& entry);
QString EntryPort(const QString& entry);

// Server and port to connect to: the one entry without a window, or the user's choice in
// "Connect To". Returns kChooseServerOk, or kChooseServerCancel when the user cancelled.
int ChooseServer(QString& server, QString& port);

} // namespace tolvane::broker
