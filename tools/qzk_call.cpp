#include "tools/qzk_call.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <conio.h>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "broker/qzk_broker.h"

namespace tolvane::tools {

namespace {

bool ParseEntry(const QString& text, std::pair<QString, QString>& entry) {
    const qsizetype eq = text.indexOf('=');
    if (eq <= 0) {
        return false;
    }
    entry = {text.left(eq), text.mid(eq + 1)};
    return true;
}

QString ReadListFile(const QString& path, CallParam& param) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return "cannot read the list file " + path + ": " + file.errorString();
    }
    param.kind = CallParam::list;
    int number = 0;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++number;
        if (line.isEmpty()) {
            continue;
        }
        std::pair<QString, QString> entry;
        if (!ParseEntry(line, entry)) {
            return QString("line %1 of %2 is not SUB=VAL: %3").arg(number).arg(path, line);
        }
        param.entries.push_back(entry);
    }
    return {};
}

// Reads one line from the terminal with echo off; nullopt when there is no terminal.
std::optional<std::string> AskWithoutEcho(const char* prompt) {
#ifdef _WIN32
    std::fputs(prompt, stderr);
    std::string text;
    for (int c = _getch(); c != '\r' && c != '\n' && c != EOF; c = _getch()) {
        if (c == '\b') {
            if (!text.empty()) {
                text.pop_back();
            }
        } else {
            text.push_back(static_cast<char>(c));
        }
    }
    std::fputs("\n", stderr);
    return text;
#else
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) {
        return std::nullopt;
    }
    termios saved{};
    if (::tcgetattr(tty, &saved) != 0) {
        ::close(tty);
        return std::nullopt;
    }
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ICANON;
    ::write(tty, prompt, std::char_traits<char>::length(prompt));
    ::tcsetattr(tty, TCSAFLUSH, &quiet);
    std::string text;
    char c = 0;
    while (::read(tty, &c, 1) == 1 && c != '\n') {
        text.push_back(c);
    }
    ::tcsetattr(tty, TCSAFLUSH, &saved);
    ::write(tty, "\n", 1);
    ::close(tty);
    return text;
#endif
}

} // namespace

QString QzkCallHelp() {
    return QStringLiteral(
        "Usage: qzk-call [OPTIONS] RPC [PARAM ...]\n"
        "\n"
        "Signs on to the server without a window, runs the remote procedure RPC with the\n"
        "given parameters and prints its answer, one line per line.\n"
        "\n"
        "Options:\n"
        "  --server H       server host name or dotted address (default: the broker's\n"
        "                   \"Server\" setting, else BROKERSERVER)\n"
        "  --port P         listener port (default: the \"ListenerPort\" setting, else 9200)\n"
        "  --context NAME   open the application context NAME before the call\n"
        "  --division N     the division to sign on to when the user has several\n"
        "  --timeout S      call time limit in seconds (never below 30; default 30)\n"
        "  --list-file F    a list parameter read from F, one SUB=VAL a line; it takes its\n"
        "                   place among the PARAMs where it is given\n"
        "  --help           show this text\n"
        "  --version        show the version\n"
        "  --               ends the options; every later argument is a PARAM\n"
        "\n"
        "Parameters, numbered from 0 in the order given:\n"
        "  TEXT             a literal\n"
        "  @TEXT            a reference to TEXT\n"
        "  list:SUB=VAL,... a list with the subscripts and values given, in order;\n"
        "                   \"list:\" alone is an empty list\n"
        "\n"
        "Sign-on codes: the access and verify code are read from the environment variable\n"
        "QZK_CODES as \"access;verify\", or else asked on the terminal without echo. They are\n"
        "never taken from the command line, where other users could read them.\n"
        "\n"
        "Exit status: 0 the answer was printed; 1 the connect, sign-on, context or call\n"
        "failed (the message and its code are written to standard error); 2 usage error.\n");
}

QString ParseQzkCallArguments(const QStringList& arguments, QzkCallOptions& options) {
    bool optionsEnded = false;
    auto valueOf = [&](qsizetype& i, const QString& name, QString& value) -> QString {
        if (i + 1 >= arguments.size()) {
            return name + " needs a value";
        }
        value = arguments[++i];
        return {};
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        QString value;
        if (!optionsEnded && arg.startsWith("--")) {
            if (arg == "--") {
                optionsEnded = true;
                continue;
            }
            if (arg == "--help") {
                options.help = true;
                continue;
            }
            if (arg == "--version") {
                options.version = true;
                continue;
            }
            static const QStringList known = {"--server",   "--port",    "--context",
                                              "--division", "--timeout", "--list-file"};
            if (!known.contains(arg)) {
                return "unknown option " + arg;
            }
            if (QString error = valueOf(i, arg, value); !error.isEmpty()) {
                return error;
            }
            bool ok = false;
            if (arg == "--server") {
                if (value.isEmpty()) {
                    return "--server needs a host name or address";
                }
                options.server = value;
            } else if (arg == "--port") {
                const int port = value.toInt(&ok);
                if (!ok || port <= 0 || port > 65535) {
                    return "--port needs a port number from 1 to 65535, not " + value;
                }
                options.port = port;
            } else if (arg == "--context") {
                options.context = value;
            } else if (arg == "--division") {
                options.division = value;
            } else if (arg == "--timeout") {
                const int seconds = value.toInt(&ok);
                if (!ok || seconds <= 0) {
                    return "--timeout needs a whole number of seconds, not " + value;
                }
                options.timeoutSeconds = seconds;
            } else {
                if (options.rpc.isEmpty()) {
                    return "--list-file is a parameter and comes after RPC";
                }
                CallParam param;
                if (QString error = ReadListFile(value, param); !error.isEmpty()) {
                    return error;
                }
                options.params.push_back(std::move(param));
            }
            continue;
        }
        if (options.rpc.isEmpty()) {
            if (arg.isEmpty()) {
                return "the RPC name is empty";
            }
            options.rpc = arg;
            continue;
        }
        CallParam param;
        if (arg.startsWith("list:")) {
            param.kind = CallParam::list;
            const QString body = arg.mid(5);
            if (!body.isEmpty()) {
                for (const QString& item : body.split(',')) {
                    std::pair<QString, QString> entry;
                    if (!ParseEntry(item, entry)) {
                        return "list entry \"" + item + "\" is not SUB=VAL";
                    }
                    param.entries.push_back(entry);
                }
            }
        } else if (arg.startsWith('@')) {
            param.kind = CallParam::reference;
            param.value = arg.mid(1);
        } else {
            param.value = arg;
        }
        options.params.push_back(std::move(param));
    }
    if (!options.help && !options.version && options.rpc.isEmpty()) {
        return "missing the RPC name";
    }
    return {};
}

std::optional<QString> CodesFromEnvironmentOrTerminal(QString& error) {
    if (qEnvironmentVariableIsSet("QZK_CODES")) {
        const QString codes = qEnvironmentVariable("QZK_CODES");
        if (!codes.contains(';')) {
            error = "QZK_CODES must be \"access;verify\"";
            return std::nullopt;
        }
        return codes.toUpper();
    }
    const auto access = AskWithoutEcho("Access code: ");
    const auto verify = access ? AskWithoutEcho("Verify code: ") : std::nullopt;
    if (!access || !verify) {
        error = "no terminal to ask for the sign-on codes; set QZK_CODES=\"access;verify\"";
        return std::nullopt;
    }
    return QString::fromLocal8Bit(*access).toUpper() + ";" +
           QString::fromLocal8Bit(*verify).toUpper();
}

int RunQzkCall(const QzkCallOptions& options, const CodeSource& codes, QTextStream& out,
               QTextStream& err) {
    using namespace tolvane::broker;
    QString codeError;
    const std::optional<QString> signOnCodes = codes(codeError);
    if (!signOnCodes) {
        err << "qzk-call: " << codeError << "\n";
        err.flush();
        return kExitUsage;
    }
    TQZKBroker broker;
    broker.setObjectName("qzk-call");
    if (options.server) {
        broker.setServer(*options.server);
    }
    if (options.port) {
        broker.setListenerPort(*options.port);
    }
    broker.setKernelLogIn(false);
    broker.setSilentCodes(*signOnCodes);
    broker.LogIn().Division = options.division;
    broker.setClearParameters(true);
    broker.setClearResults(true);
    auto report = [&](const QString& message, int code) {
        err << "qzk-call: " << QString(message).replace("\r\n", "\n") << "\n";
        err << "code: " << code << "\n";
        err.flush();
        return kExitFailed;
    };
    try {
        broker.setConnected(true);
        if (!options.context.isEmpty() && !broker.OpenContext(options.context)) {
            return report(
                "the server did not open the context " + options.context + " for this user", 0);
        }
        if (options.timeoutSeconds) {
            broker.setCallTimeLimit(*options.timeoutSeconds);
        }
        broker.setRemoteProcedure(options.rpc);
        for (size_t i = 0; i < options.params.size(); ++i) {
            const CallParam& p = options.params[i];
            TParamRecord& record = broker.Param()[static_cast<int>(i)];
            record.ParamType = p.kind == CallParam::list        ? TParamType::list
                               : p.kind == CallParam::reference ? TParamType::reference
                                                                : TParamType::literal;
            record.Value = p.value;
            for (const auto& [subscript, value] : p.entries) {
                record.Mult[subscript] = value;
            }
        }
        broker.Execute();
    } catch (const EBrokerError& e) {
        // The broker's text carries the sign-on's reason on a second line when there is one.
        const QString text =
            broker.LastErrorText().isEmpty() ? QString::fromUtf8(e.what()) : broker.LastErrorText();
        return report(text, e.Code());
    } catch (const std::exception& e) {
        return report(QString::fromUtf8(e.what()), 0);
    }
    for (const QString& line : broker.Results()) {
        out << line << "\n";
    }
    out.flush();
    return kExitOk;
}

} // namespace tolvane::tools
