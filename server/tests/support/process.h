#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace tolvane::server::testing {

// The mondrel-sim executable under test.
std::string simPath();

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs mondrel-sim with the arguments, feeding `input` on standard input.
CliResult runSim(const std::vector<std::string>& args, const std::string& input = {});

// A running `mondrel-sim serve` on a free loopback port; stopped when the object goes. An
// empty db leaves the database to the extra arguments (a config file).
class ServerProcess {
public:
    // errorLog: a file that receives the server's log (its standard error); none: discarded.
    explicit ServerProcess(const std::string& db, std::vector<std::string> extra = {},
                           const std::string& errorLog = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    // Stops it with SIGTERM and returns its exit status.
    int stop();

private:
    pid_t m_pid = -1;
    int m_port = 0;
    int m_out = -1;
};

} // namespace tolvane::server::testing
