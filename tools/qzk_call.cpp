/*
 * Parses a command line into QzkCallOptions, obtains the sign-on codes and runs one remote
 * procedure through a TQZKBroker. RunQzkCall asks for the codes first, then connects, opens the
 * context if one is named, fills the broker's parameters and executes; output starts only after
 * Execute has returned. Server text passes through ShownText on its way to either stream. On
 * systems with termios the code prompts share global terminal settings with signal handlers, so
 * only one EchoOff may live at a time.
 */
#include "tools/qzk_call.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <conio.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "broker/qzk_broker.h"

namespace tolvane::tools {

namespace {

// Splits at the first '=', so "2=a=b" gives subscript "2" and value "a=b". An empty value is
// accepted, but a missing '=' (index -1) or an empty subscript (index 0) is refused and entry
// stays untouched.
bool ParseEntry(const QString& text, std::pair<QString, QString>& entry) {
    const qsizetype eq = text.indexOf('=');
    if (eq <= 0) {
        return false;
    }
    entry = {text.left(eq), text.mid(eq + 1)};
    return true;
}

// Appends to param.entries in file order and returns an empty text on success. On a bad line it
// stops, leaving the entries read before it in param; the caller drops param in that case.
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
        // Counted before the blank-line test, so the number in an error matches what an editor
        // shows: in "1=a", "", "x" the bad line is reported as 3.
        ++number;
        if (line.isEmpty()) {
            continue;
        }
        std::pair<QString, QString> entry;
        if (!ParseEntry(line, entry)) {
            // The path and the line go in with one two-argument call, so a "%3" inside the path is
            // not mistaken for a placeholder.
            return QString("line %1 of %2 is not SUB=VAL: %3").arg(number).arg(path, line);
        }
        param.entries.push_back(entry);
    }
    return {};
}

#ifndef _WIN32
// The terminal whose echo a prompt has turned off, and its settings before, for the signal
// handlers to put back: a code prompt that Ctrl-C ends must not leave the shell typing blind.
volatile sig_atomic_t g_quietTerminal = -1;
// Both settings are written before the handlers are installed and left alone while those are in
// place, since a termios cannot be written in one uninterruptible step.
termios g_loudSettings{};
termios g_quietSettings{};

// Puts the echo back, then lets the signal end the program by its default action. The raised
// signal is blocked while this handler runs and takes effect on its return, so the parent process
// sees a death by that signal and not a plain exit.
extern "C" void PutEchoBackAndDie(int signal) {
    if (g_quietTerminal >= 0) {
        ::tcsetattr(g_quietTerminal, TCSAFLUSH, &g_loudSettings);
        ::write(g_quietTerminal, "\n", 1);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Ctrl-Z: echo on while stopped, off again when the prompt goes on.
extern "C" void PutEchoBackWhileStopped(int) {
    const int terminal = g_quietTerminal;
    if (terminal >= 0) {
        ::tcsetattr(terminal, TCSAFLUSH, &g_loudSettings);
    }
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);
    ::signal(SIGTSTP, PutEchoBackWhileStopped);
    if (terminal >= 0) {
        ::tcsetattr(terminal, TCSAFLUSH, &g_quietSettings);
    }
}

// Echo off on the terminal for its lifetime, and back on at every way out: its end, and the
// signals that end or stop the program while it lives.
class EchoOff {
public:
    // The order matters: settings first, then the descriptor the handlers test, then the handlers,
    // and the echo goes off last. That way no signal in the list can find the echo off without a
    // handler to restore it.
    EchoOff(int terminal, const termios& loud) {
        g_loudSettings = loud;
        g_quietSettings = loud;
        // Clears only the echo bit and leaves signal keys as they were, so Ctrl-C still raises
        // SIGINT during the prompt.
        g_quietSettings.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // Line mode leaves erasing to the terminal, so the read loop gets finished lines and needs
        // no backspace handling of its own.
        g_quietSettings.c_lflag |= ICANON;
        g_quietTerminal = terminal;
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction action {};
            action.sa_handler =
                kSignals[i] == SIGTSTP ? PutEchoBackWhileStopped : PutEchoBackAndDie;
            // Blocks no further signals during the handler beyond the one being handled.
            sigemptyset(&action.sa_mask);
            ::sigaction(kSignals[i], &action, &m_previous[i]);
        }
        ::tcsetattr(terminal, TCSAFLUSH, &g_quietSettings);
    }
    // Undoes the constructor: echo on, descriptor cleared, and only then the former signal
    // actions. A signal that comes between the last two steps meets a handler that sees -1 and
    // leaves the terminal alone. The descriptor must still be open here.
    ~EchoOff() {
        ::tcsetattr(g_quietTerminal, TCSAFLUSH, &g_loudSettings);
        g_quietTerminal = -1;
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], &m_previous[i], nullptr);
        }
    }
    // A copy would restore the terminal and the signal actions a second time, the first time while
    // the original still needs them.
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
    // Runs parallel to kSignals: entry i holds the action that signal i had before.
    struct sigaction m_previous[std::size(kSignals)]{};
};
#endif

// Reads one line from the terminal with echo off; nullopt when there is no terminal.
std::optional<std::string> AskWithoutEcho(const char* prompt) {
#ifdef _WIN32
    // The prompt goes to standard error, so redirected standard output holds nothing but the
    // answer.
    std::fputs(prompt, stderr);
    std::string text;
    for (int c = _getch(); c != '\r' && c != '\n' && c != EOF; c = _getch()) {
        if (c == '\b') {
            // A backspace on an empty text is ignored, since pop_back on an empty string is
            // undefined.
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
    // Opens the controlling terminal itself, so the prompt works even when standard input or
    // output is redirected. In a session without one the open fails and the caller gets nullopt.
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) {
        return std::nullopt;
    }
    termios saved{};
    // The present settings must be known before anything changes, because they are what EchoOff
    // later restores.
    if (::tcgetattr(tty, &saved) != 0) {
        ::close(tty);
        return std::nullopt;
    }
    ::write(tty, prompt, std::char_traits<char>::length(prompt));
    std::string text;
    {
        // The inner block ends this object's life before the closing newline is written and the
        // descriptor closed; its destructor still needs tty.
        const EchoOff quiet(tty, saved);
        char c = 0;
        for (;;) {
            const ssize_t n = ::read(tty, &c, 1);
            if (n == 1 && c != '\n') {
                // A newline, an end of file (n is 0) or another read error ends the loop, and the
                // text gathered so far is returned. An empty entry therefore comes back as an
                // empty string, not as nullopt.
                text.push_back(c);
            } else if (!(n < 0 && errno == EINTR)) { // a stop and go on again is no end
                break;
            }
        }
    }
    ::write(tty, "\n", 1);
    ::close(tty);
    return text;
#endif
}

} // namespace

// Line ends count as control characters here too: a newline becomes \x0a. Callers must therefore
// split a text into lines first, as RunQzkCall does for messages.
QString ShownText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // Works on UTF-16 units; the two halves of a surrogate pair lie outside both control
        // ranges and pass through in order.
        const char16_t code = c.unicode();
        const bool control = (code < 0x20 && code != '\t') || (code >= 0x7f && code <= 0x9f);
        if (control) {
            // Two digits padded with zero keep the escape at a fixed length: BEL (7) gives \x07
            // and ESC (27) gives \x1b.
            shown += QStringLiteral("\\x%1").arg(uint{code}, 2, 16, QLatin1Char('0'));
        } else if (c == '\\') {
            // Doubling keeps a server's literal text \x1b, shown as \\x1b, apart from a real ESC.
            shown += QStringLiteral("\\\\");
        } else {
            shown += c;
        }
    }
    return shown;
}

// The text repeats defaults, limits and forms that the parser and RunQzkCall apply, so a change to
// an option has to be made here as well.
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
        "Output: the answer's lines as the server sent them, except that control\n"
        "characters (ESC among them; the tab is kept) are shown as \\xHH, their code in\n"
        "hexadecimal, and a backslash as \\\\; the server's texts in messages likewise.\n"
        "\n"
        "Exit status: 0 the answer was printed; 1 the connect, sign-on, context or call\n"
        "failed (the message and its code are written to standard error); 2 usage error.\n");
}

// Walks the arguments once. Options are recognised before and after the RPC name until "--"; the
// first other argument is the RPC and the later ones are parameters. A repeated option overwrites
// its earlier value, except --list-file, which adds a parameter each time. An error returns at
// once, with the options set so far kept, which lets main honour a --help that came earlier.
QString ParseQzkCallArguments(const QStringList& arguments, QzkCallOptions& options) {
    bool optionsEnded = false;
    auto valueOf = [&](qsizetype& i, const QString& name, QString& value) -> QString {
        if (i + 1 >= arguments.size()) {
            return name + " needs a value";
        }
        // Advances the caller's index, so the loop does not see the value again. The value is
        // taken whatever it looks like: "--context --help" sets the context to "--help".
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
            // Tested before a value is fetched, so a misspelt option at the end is called unknown
            // and not short of a value.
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
                // toInt clears ok for text that is no number or does not fit an int; "70000"
                // converts but fails the upper bound.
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
                // Parameters are numbered by their position after the RPC name, so a list file
                // ahead of it is refused before the file is opened.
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
            // "list:" alone must skip the split: splitting an empty string yields one empty item,
            // which ParseEntry would refuse.
            if (!body.isEmpty()) {
                // Every comma separates entries, so "list:1=A,B" fails on "B". A value that
                // contains a comma has to come through --list-file.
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
    // Help and version need no procedure, so only a real call is held to naming one.
    if (!options.help && !options.version && options.rpc.isEmpty()) {
        return "missing the RPC name";
    }
    return {};
}

std::optional<QString> CodesFromEnvironmentOrTerminal(QString& error) {
    // A variable that is set decides the matter: a value without ';' is an error and does not fall
    // back to the prompt.
    if (qEnvironmentVariableIsSet("QZK_CODES")) {
        const QString codes = qEnvironmentVariable("QZK_CODES");
        if (!codes.contains(';')) {
            error = "QZK_CODES must be \"access;verify\"";
            return std::nullopt;
        }
        // Both sources are folded to upper case, so "acc;ver" is passed on as "ACC;VER".
        return codes.toUpper();
    }
    const auto access = AskWithoutEcho("Access code: ");
    // Without a terminal for the first question the second is not asked, and both end in the same
    // error.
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
    // Fetched before the broker exists, so missing codes cost no connection and end with the usage
    // status.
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
        // Splits before escaping, or the line breaks would be printed as \x0d and \x0a. "\r\n"
        // stands first in the pattern so that the pair counts as one break.
        QStringList lines = message.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (QString& line : lines) {
            line = ShownText(line);
        }
        err << "qzk-call: " << lines.join('\n') << "\n";
        err << "code: " << code << "\n";
        err.flush();
        // Hands back the exit status so that each failure path can report and return in one
        // statement.
        return kExitFailed;
    };
    try {
        broker.setConnected(true);
        if (!options.context.isEmpty() && !broker.OpenContext(options.context)) {
            return report(
                "the server did not open the context " + options.context + " for this user", 0);
        }
        // Applied after connect and context, so the given limit is not yet set during those steps.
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
            // Entries exist only for lists; for the other two kinds this loop does nothing.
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
        // Errors of other types carry no broker code, so 0 is printed for them.
        return report(QString::fromUtf8(e.what()), 0);
    }
    // Reached only when nothing failed, so a failed run leaves standard output empty.
    for (const QString& line : broker.Results()) {
        out << ShownText(line) << "\n";
    }
    out.flush();
    return kExitOk;
}

} // namespace tolvane::tools
