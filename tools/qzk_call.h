#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QTextStream;

// qzk-call: one remote procedure from the command line, signed on without a window.
namespace tolvane::tools {

struct CallParam {
    enum Kind { literal, reference, list } kind = literal;
    QString value;
    std::vector<std::pair<QString, QString>> entries; // a list's SUB=VAL pairs, in order
};

struct QzkCallOptions {
    std::optional<QString> server;
    std::optional<int> port;
    QString context;
    QString division;
    std::optional<int> timeoutSeconds;
    QString rpc;
    std::vector<CallParam> params;
    bool help = false;
    bool version = false;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

QString QzkCallHelp();

// A text of the server as qzk-call prints it: every control character (C0 but the tab, DEL and
// C1, ESC among them) as \xHH, its code in two hexadecimal digits, and a backslash as \\, so
// that no answer can drive the terminal and every output reads back unambiguously.
QString ShownText(const QString& text);

// Fills options from the arguments after the program name; returns an error text for a usage
// error, empty text when they are fine. --list-file is read here.
QString ParseQzkCallArguments(const QStringList& arguments, QzkCallOptions& options);

// "access;verify" from QZK_CODES or asked on the terminal without echo; nullopt with a reason
// in error when neither is possible.
using CodeSource = std::function<std::optional<QString>(QString& error)>;
std::optional<QString> CodesFromEnvironmentOrTerminal(QString& error);

// Connects, signs on, runs the call and prints its lines to out; failures go to err.
int RunQzkCall(const QzkCallOptions& options, const CodeSource& codes, QTextStream& out,
               QTextStream& err);

} // namespace tolvane::tools
