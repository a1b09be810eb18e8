// How long Tolvane takes from its start to the splash's first paint on the screen, against a
// minimal Qt Widgets program's first paint of its window; the goal is at most 1.2. Tolvane
// signs on without a window to a demo site, so that nothing but the splash itself gives it a
// chance to paint before the load. Each start is a fresh process; the two programs take turns
// on one processor (they never run at once), mondrel-sim keeps to another. Under X (DISPLAY
// set) they paint on that display, otherwise on Qt's offscreen platform.
#include "demo_site.h"
#include "goals.h"

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tolvane::bench;

namespace {

std::string ProgramBeside(const char* name) {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir(self, n > 0 ? static_cast<std::size_t>(n) : 0);
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

struct NeverPainted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Seconds from starting the program to the first paint it reports; NeverPainted when none
// comes within 10 s.
double SecondsToFirstPaint(const std::string& program, const std::vector<std::string>& args,
                           int cpu) {
    int out[2];
    if (::pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    pollfd p{out[0], POLLIN, 0};
    char buf[128];
    while (::poll(&p, 1, 10000) > 0) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (text.empty()) {
        throw NeverPainted(program + " never painted its first window");
    }
    return std::stod(text) - start;
}

} // namespace

int main(int argc, char** argv) {
    GoalsOnly(argc, argv); // this benchmark has only its goal
    // The programs keep their settings out of the machine's.
    QTemporaryDir home;
    ::setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
    ::setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const std::vector<int> cpus = IdlestProcessors(2);
    const int cpu = cpus.empty() ? -1 : cpus[0];
    KeepTo(cpus.size() == 2 ? cpus[1] : -1);
    const tolvane::testing::DemoSite site;
    KeepTo(cpu);
    std::printf("first paint on %s, programs on processor %d\n",
                platform != nullptr ? platform : (std::string("display ") + display).c_str(), cpu);

    const std::string tolvane = ProgramBeside("startup_tolvane");
    const std::string window = ProgramBeside("startup_window");
    const std::vector<std::string> tolvaneArgs{"S=127.0.0.1", "P=" + std::to_string(site.port()),
                                               "D=101"};
    Rounds tolvaneSeconds, windowSeconds;
    Rounds rounds;
    try {
        for (int i = 0; i < 2; ++i) { // the files in the page cache
            SecondsToFirstPaint(tolvane, tolvaneArgs, cpu);
            SecondsToFirstPaint(window, {}, cpu);
        }
        rounds = SteadiestOf(3, [&] {
            tolvaneSeconds.values.clear();
            windowSeconds.values.clear();
            return PairedRounds(
                11,
                [&] {
                    tolvaneSeconds.values.push_back(SecondsToFirstPaint(tolvane, tolvaneArgs, cpu));
                    return tolvaneSeconds.values.back();
                },
                [&] {
                    windowSeconds.values.push_back(SecondsToFirstPaint(window, {}, cpu));
                    return windowSeconds.values.back();
                });
        });
    } catch (const NeverPainted& e) {
        // A splash that is not painted before the load never shows at all.
        std::printf("%s\n", e.what());
        ReportGoal("startup", 99, Bound::atMost, 1.2);
        return 1;
    }
    std::printf("first paint: Tolvane's splash %.1f ms, a minimal window %.1f ms (medians)\n",
                tolvaneSeconds.median() * 1e3, windowSeconds.median() * 1e3);
    const bool met = ReportGoal("startup", "the splash's first paint over a minimal window's",
                                rounds, Bound::atMost, 1.2);
    return met ? 0 : 1;
}
