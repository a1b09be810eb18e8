/*
 * Starts the simulator as a child process, either for one command whose output and exit status are
 * collected, or as a server that runs until it is stopped. Both ways go through spawn(), which
 * connects the child's standard streams, and exitStatus(), which reaps it. The server's
 * constructor returns only after it has read the port from the child's output.
 */
#include "process.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvane::server::testing {

namespace {

pid_t spawn(const std::vector<std::string>& args, int in, int out, int err) {
    // execv() takes mutable pointers closed by a null. They are built before the fork, so the
    // child only redirects its streams and executes.
    std::vector<char*> argv;
    std::string path = simPath();
    argv.push_back(path.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

int exitStatus(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports 128 plus its number, as a shell does: SIGTERM (15) gives
    // 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

std::string simPath() {
    return MONDREL_SIM_PATH;
}

CliResult runSim(const std::vector<std::string>& args, const std::string& input) {
    int in[2];
    int out[2];
    int err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = spawn(args, in[0], out[1], err[1]);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    [[maybe_unused]] ssize_t w = ::write(in[1], input.data(), input.size());
    ::close(in[1]);
    CliResult result;
    // Both outputs are polled together, so a child that fills one pipe is not left blocked while
    // the other is read.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && ::poll(fds, 2, 60000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) {
                continue;
            }
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll() skips a negative descriptor, so the finished stream drops out while the
                // other goes on.
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    result.status = exitStatus(pid);
    return result;
}

ServerProcess::ServerProcess(const std::string& db, std::vector<std::string> extra,
                             const std::string& errorLog) {
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const int devnull = ::open("/dev/null", O_RDWR);
    const int err =
        errorLog.empty() ? devnull : ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Without a database named here, the extra arguments name it (a config file).
    std::vector<std::string> args = {"serve", "--port", "0"};
    if (!db.empty()) {
        args.insert(args.end(), {"--db", db});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    m_pid = spawn(args, devnull, out[1], err < 0 ? devnull : err);
    if (err >= 0 && err != devnull) {
        ::close(err);
    }
    ::close(devnull);
    ::close(out[1]);
    m_out = out[0];
    // The first line names the port: "mondrel-sim listening on 127.0.0.1:PORT (...)".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos) {
        pollfd p{m_out, POLLIN, 0};
        if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 30000) <= 0) {
            break;
        }
        char buf[256];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        line.append(buf, static_cast<std::size_t>(n));
    }
    const std::size_t colon = line.find(':');
    if (line.rfind("mondrel-sim listening on", 0) != 0 || colon == std::string::npos) {
        // A constructor that throws gets no destructor call, so the child is ended and reaped
        // here.
        stop();
        throw std::runtime_error("mondrel-sim did not start: " + line);
    }
    // stoi() stops at the first character that is no digit, so the text after the port does no
    // harm.
    m_port = std::stoi(line.substr(colon + 1));
}

ServerProcess::~ServerProcess() {
    stop();
}

int ServerProcess::stop() {
    // After the first stop m_pid is -1, so the destructor's later call does nothing; kill() with
    // -1 would signal every process the user may reach.
    if (m_pid <= 0) {
        return -1;
    }
    ::kill(m_pid, SIGTERM);
    const int status = exitStatus(m_pid);
    m_pid = -1;
    ::close(m_out);
    return status;
}

} // namespace tolvane::server::testing
