/*
 * Tests the argument parser directly and the built program as a child process. Parser tests call
 * Parsed and compare the filled options or the error text. Program tests use RunProgram, which
 * takes away the terminal and collects both output streams, mostly against a FakeServer whose
 * received messages can be inspected. The prompt tests do the opposite: PromptOnATerminal gives
 * the program a pseudo-terminal, so the test can watch the echo setting while signals arrive.
 */
#include "fake_site.h"
#include "qt_printers.h"
#include "tools/qzk_call.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace tolvane::tools;
using namespace tolvane::broker::testing;

namespace {

// A test that expects an error passes a pointer and compares the text itself; without one, any
// parse error fails the test along with the arguments that caused it.
QzkCallOptions Parsed(const QStringList& arguments, QString* error = nullptr) {
    QzkCallOptions options;
    const QString e = ParseQzkCallArguments(arguments, options);
    if (error) {
        *error = e;
    } else {
        EXPECT_EQ(e, "") << arguments.join(' ').toStdString();
    }
    return options;
}

struct ProgramRun {
    int exitCode = -1;
    QString out, err;
};

// The real program, with its settings in a scratch folder and no terminal to ask on.
ProgramRun RunProgram(const QStringList& arguments, const QString& codes = "acc;ver") {
    // Lives until the function returns, which is after the wait for the program, so the settings
    // folder outlasts its user.
    QTemporaryDir home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_DIRS", home.filePath("system"));
    env.insert("XDG_CONFIG_HOME", home.filePath("user"));
    // Removed first, so that a value in the developer's own environment cannot leak into a test
    // that wants none.
    env.remove("QZK_CODES");
    // A null QString means "leave the variable unset"; an empty but non-null one would set it to
    // nothing, which the program treats differently.
    if (!codes.isNull()) {
        env.insert("QZK_CODES", codes);
    }
    process.setProcessEnvironment(env);
    // In a session of its own the program cannot open /dev/tty, so without codes it fails at once
    // and does not ask.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QZK_CALL_PATH, arguments);
    // Gives the program an end of file on standard input, so it cannot wait there.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(QzkCallArguments, ParametersInTheirOrder) {
    // Options come first, then the RPC, then one parameter of each form. The "--" near the end
    // lets "--x" through as a parameter; without it the parser would call "--x" an unknown option.
    const QzkCallOptions o = Parsed({"--server", "clinic", "--port", "9300", "--context", "CTX",
                                     "--timeout", "60", "--division", "612", "TOLV PATIENT",
                                     "plain", "@ref", "list:1=A,2=B C", "list:", "--", "--x"});
    EXPECT_EQ(o.server.value(), "clinic");
    EXPECT_EQ(o.port.value(), 9300);
    EXPECT_EQ(o.context, "CTX");
    EXPECT_EQ(o.timeoutSeconds.value(), 60);
    EXPECT_EQ(o.division, "612");
    EXPECT_EQ(o.rpc, "TOLV PATIENT");
    // Five, because the "--" marker itself is not stored: plain, ref, two lists and --x.
    ASSERT_EQ(o.params.size(), 5u);
    EXPECT_EQ(o.params[0].kind, CallParam::literal);
    EXPECT_EQ(o.params[0].value, "plain");
    EXPECT_EQ(o.params[1].kind, CallParam::reference);
    EXPECT_EQ(o.params[1].value, "ref");
    EXPECT_EQ(o.params[2].kind, CallParam::list);
    EXPECT_EQ(o.params[2].entries,
              (std::vector<std::pair<QString, QString>>{{"1", "A"}, {"2", "B C"}}));
    EXPECT_EQ(o.params[3].kind, CallParam::list);
    EXPECT_TRUE(o.params[3].entries.empty());
    EXPECT_EQ(o.params[4].value, "--x");
}

TEST(QzkCallArguments, ListFileTakesItsPlace) {
    QTemporaryDir dir;
    QFile file(dir.filePath("list.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The blank line must vanish without an entry, and the last line must split at its first '='
    // only, leaving "a=b" as the value.
    file.write("1=first\n\n2=a=b\n");
    file.close();
    // The list file stands between two literals to prove that it takes index 1 and is not gathered
    // at either end.
    const QzkCallOptions o = Parsed({"X", "before", "--list-file", file.fileName(), "after"});
    ASSERT_EQ(o.params.size(), 3u);
    EXPECT_EQ(o.params[1].kind, CallParam::list);
    EXPECT_EQ(o.params[1].entries,
              (std::vector<std::pair<QString, QString>>{{"1", "first"}, {"2", "a=b"}}));
    EXPECT_EQ(o.params[2].value, "after");
}

TEST(QzkCallArguments, UsageErrorsSayWhatIsWrong) {
    // Each case is refused by a different check or bound. The file "f" need not exist, since a
    // list file before the RPC is refused unopened, and "--codes" fails by its name before its
    // value is looked at.
    const std::pair<QStringList, QString> cases[] = {
        {{}, "missing the RPC name"},
        {{"--port", "abc", "X"}, "--port needs a port number from 1 to 65535, not abc"},
        {{"--port", "70000", "X"}, "--port needs a port number from 1 to 65535, not 70000"},
        {{"X", "--timeout"}, "--timeout needs a value"},
        {{"--timeout", "0", "X"}, "--timeout needs a whole number of seconds, not 0"},
        {{"--codes", "a;b", "X"}, "unknown option --codes"},
        {{"X", "list:1=A,B"}, "list entry \"B\" is not SUB=VAL"},
        {{"--list-file", "f", "X"}, "--list-file is a parameter and comes after RPC"},
    };
    for (const auto& [arguments, message] : cases) {
        QString error;
        Parsed(arguments, &error);
        EXPECT_EQ(error, message) << arguments.join(' ').toStdString();
    }
    QString error;
    Parsed({"X", "--list-file", "/no/such/file"}, &error);
    // Only the start is compared, because the rest is the system's own error text.
    EXPECT_TRUE(error.startsWith("cannot read the list file /no/such/file"));
}

TEST(QzkCallProgram, PrintsTheAnswerLines) {
    FakeServer server(Site());
    const ProgramRun run =
        RunProgram({"--server", "127.0.0.1", "--port", QString::number(server.port()), "--context",
                    "TOLV ANTICOAGULATION CONTEXT", "ECHO", "lit", "@ref", "list:1=A,2=BC"});
    EXPECT_EQ(run.exitCode, kExitOk) << run.err.toStdString();
    // Shows the prefixes gone, "@ref" arriving as "ref", and each answer line ending in one
    // newline. The list's content does not appear in this answer, so it is checked on the server
    // side below.
    EXPECT_EQ(run.out, "ECHO|lit|ref|\nsecond line\n");
    EXPECT_EQ(run.err, "");
    const auto messages = server.messages();
    // Searched by name, since the call is not the only message of a run: at least the goodbye
    // checked below is there too.
    const auto call = std::find_if(messages.begin(), messages.end(),
                                   [](const Message& m) { return m.name == "ECHO"; });
    ASSERT_NE(call, messages.end());
    ASSERT_EQ(call->params.size(), 3u);
    EXPECT_EQ(call->params[1].type, tolvane::broker::WireParamType::reference);
    EXPECT_EQ(call->params[2].mult,
              (std::vector<std::pair<std::string, std::string>>{{"1", "A"}, {"2", "BC"}}));
    // The program has ended by now, so the last message shows that it took leave of the server and
    // did not just drop the connection.
    EXPECT_EQ(server.names().back(), "#BYE#");
}

TEST(QzkCallProgram, FailuresGoToStandardErrorWithTheirCode) {
    FakeServer server(Site());
    const QString port = QString::number(server.port());
    // Gives the exit status and fragments that must appear on standard error; the full wording is
    // left free. The default-constructed codes in one case are a null string, so that run has
    // neither variable nor terminal.
    struct Case {
        const char* what;
        QStringList arguments;
        QString codes;
        int exitCode;
        QStringList errorParts;
    };
    const Case cases[] = {
        {"wrong codes",
         {"--server", "127.0.0.1", "--port", port, "X"},
         "acc;bad",
         kExitFailed,
         {"Sign-on was not completed.", "Invalid Access/Verify Codes", "code: 20004"}},
        {"context refused",
         {"--server", "127.0.0.1", "--port", port, "--context", "OTHER", "X"},
         "acc;ver",
         kExitFailed,
         {"did not open the context OTHER"}},
        {"nothing listening",
         {"--server", "127.0.0.1", "--port", QString::number(FakeServer::closedPort()), "X"},
         "acc;ver",
         kExitFailed,
         {"Function was: connect", "code: 10061"}},
        {"no codes and no terminal",
         {"--server", "127.0.0.1", "--port", port, "X"},
         QString(),
         kExitUsage,
         {"QZK_CODES"}},
        {"usage", {"--port"}, "acc;ver", kExitUsage, {"Try 'qzk-call --help'."}},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunProgram(c.arguments, c.codes);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        // A failure must not put anything on standard output, where a script would take it for an
        // answer.
        EXPECT_EQ(run.out, "") << c.what;
        for (const QString& part : c.errorParts) {
            EXPECT_TRUE(run.err.contains(part)) << c.what << ": " << run.err.toStdString();
        }
    }
}

TEST(QzkCallProgram, ControlCharactersOfTheServerAreShownEscaped) {
    FakeServer server(Site([](const Message& m) -> std::optional<std::string> {
        if (m.name == "HOSTILE") {
            // Mixes what ShownText must tell apart: ESC, BEL and 0x81 become escapes, the tab
            // stays, the backslash is doubled, and the "\r\n" separates two answer lines and is
            // not shown as an escape.
            return Frame("\x1b]0;owned\x07\x1b[2J\tC:\\reports\x81\r\nplain");
        }
        if (m.name == "FAILING") {
            return Frame("\x18"
                         "M  ERROR=\x1b[31mred");
        }
        return std::nullopt;
    }));
    const QStringList where = {"--server", "127.0.0.1", "--port", QString::number(server.port())};
    const ProgramRun answer = RunProgram(where + QStringList{"HOSTILE"});
    EXPECT_EQ(answer.exitCode, kExitOk) << answer.err.toStdString();
    EXPECT_EQ(answer.out.toStdString(), "\\x1b]0;owned\\x07\\x1b[2J\tC:\\\\reports\\x81\nplain\n");
    const ProgramRun failure = RunProgram(where + QStringList{"FAILING"});
    EXPECT_EQ(failure.exitCode, kExitFailed);
    // Looks for the raw ESC itself, so an escaped copy printed beside an unescaped one would still
    // fail.
    EXPECT_FALSE(failure.err.contains(QChar(0x1b)));
    EXPECT_TRUE(failure.err.contains("M  ERROR=\\x1b[31mred")) << failure.err.toStdString();
    // The newlines around this text show that the report kept the message's line breaks and
    // escaped only within lines.
    EXPECT_TRUE(failure.err.contains("\nError was: M Error - Use ^ZTER\n"))
        << failure.err.toStdString();
}

namespace {

// qzk-call on a terminal of its own (a pseudo-terminal), stopped at its code prompt.
class PromptOnATerminal {
public:
    // The child starts a new session and takes the slave as its controlling terminal, which is
    // what lets the program's open of /dev/tty succeed. The session must come first, because only
    // a session leader can take one.
    PromptOnATerminal() {
        // On failure m_pid stays -1, which the test's check of pid() turns into a stop.
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setsid();
            ::ioctl(m_slave, TIOCSCTTY, 0);
            // Standard input, output and error all go to the slave, so everything the program
            // writes can be read from the master.
            for (int fd = 0; fd < 3; ++fd) {
                ::dup2(m_slave, fd);
            }
            ::close(m_master);
            ::unsetenv("QZK_CODES");
            ::execl(QZK_CALL_PATH, "qzk-call", "--server", "127.0.0.1", "--port", "1", "X",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~PromptOnATerminal() {
        // The test on m_pid matters: kill with -1 would signal every process the user may signal.
        // Once endingSignal has collected the child, its number may belong to another process, so
        // m_ended bars the kill.
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_master);
        ::close(m_slave);
    }

    pid_t pid() const { return m_pid; }
    int master() const { return m_master; }
    // Waits for text on the terminal; false after ten seconds without it.
    bool waitFor(const std::string& text) {
        // At most 100 waits of 100 ms each. Output is gathered in m_seen across calls, so a prompt
        // that arrives in pieces is found, and text already seen returns true at once.
        for (int i = 0; i < 100 && m_seen.find(text) == std::string::npos; ++i) {
            pollfd fd{m_master, POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0) {
                char buffer[256];
                const ssize_t n = ::read(m_master, buffer, sizeof buffer);
                if (n > 0) {
                    m_seen.append(buffer, static_cast<size_t>(n));
                }
            }
        }
        return m_seen.find(text) != std::string::npos;
    }
    // The settings belong to the terminal and not to one descriptor, so the test's own slave shows
    // what the program set through /dev/tty, even after the program has ended.
    bool echoes() const {
        termios settings{};
        ::tcgetattr(m_slave, &settings);
        return (settings.c_lflag & ECHO) != 0;
    }
    // The signal that ended the program, 0 when it exited or is still running after ten seconds.
    int endingSignal() {
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            // WNOHANG keeps a program that ignores the signal from hanging the test; the loop
            // gives up after 100 rounds of 100 ms.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    pid_t m_pid = -1;
    bool m_ended = false;
    std::string m_seen;
};

} // namespace

TEST(QzkCallProgram, EchoComesBackWhenTheCodePromptIsInterrupted) {
    struct Case {
        const char* what;
        int signal;
        bool typed; // Ctrl-C on the terminal, else the signal sent to the program
    };
    // Typing reaches the program by way of the terminal, which needs its signal keys still working
    // during the prompt; the other two signals are sent straight to the process.
    for (const Case c : {Case{"Ctrl-C", SIGINT, true}, Case{"SIGTERM", SIGTERM, false},
                         Case{"SIGHUP", SIGHUP, false}}) {
        PromptOnATerminal terminal;
        ASSERT_GT(terminal.pid(), 0);
        ASSERT_TRUE(terminal.waitFor("Access code: ")) << c.what;
        // The prompt turns the echo off just after writing itself.
        for (int i = 0; i < 50 && terminal.echoes(); ++i) {
            // Up to 50 rounds of 20 ms, so the echo has about a second to go off before the check
            // below fails.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(terminal.echoes()) << c.what;
        if (c.typed) {
            // Byte 3 is what Ctrl-C sends; the terminal turns it into SIGINT for the foreground
            // process group.
            ASSERT_EQ(::write(terminal.master(), "\x03", 1), 1);
        } else {
            ::kill(terminal.pid(), c.signal);
        }
        // Holds only because the handler restores the default action and raises the signal again;
        // a handler that called exit would give 0 here.
        EXPECT_EQ(terminal.endingSignal(), c.signal) << c.what;
        EXPECT_TRUE(terminal.echoes()) << c.what;
    }
}

TEST(QzkCallProgram, HelpExplainsItself) {
    // Needs no server, since main prints the help and returns before any connection is made.
    const ProgramRun run = RunProgram({"--help"});
    EXPECT_EQ(run.exitCode, kExitOk);
    for (const char* part : {"--server", "--port", "--context", "--timeout", "--list-file", "@TEXT",
                             "list:SUB=VAL", "QZK_CODES", "\\xHH", "Exit status"}) {
        EXPECT_TRUE(run.out.contains(part)) << part;
    }
}
