/*
 * Picks the quietest processors, pins threads to them, and turns repeated timings into a pass or
 * fail line for a benchmark's goal. The numbers from IdlestProcessors go to KeepTo; PairedRounds
 * then yields ratios, SteadiestOf repeats that until they agree well enough, and ReportGoal judges
 * their median. Nothing is kept between calls except the calling thread's affinity: KeepTo narrows
 * it and IdlestProcessors reads it, so processors must be picked before pinning.
 */
#include "goals.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace tolvane::bench {

namespace {

// Idle time of each processor, from the "cpuN" lines of /proc/stat.
std::map<int, long long> IdleTimes() {
    std::map<int, long long> idle;
    std::ifstream stat("/proc/stat");
    std::string line;
    while (std::getline(stat, line)) {
        int cpu = -1;
        long long user = 0, nice = 0, system = 0, idleTicks = 0, iowait = 0;
        // Five matches mean the processor number and four counters were read; iowait may be absent
        // and then stays 0.
        if (std::sscanf(line.c_str(), "cpu%d %lld %lld %lld %lld %lld", &cpu, &user, &nice, &system,
                        &idleTicks, &iowait) >= 5) {
            idle[cpu] = idleTicks + iowait;
        }
    }
    return idle;
}

// Takes its own copy to sort, so the caller's values keep their order. It interpolates between
// neighbours: for 1, 2, 4, 8 and q = 0.75, at is 2.25, giving 4 + (8 - 4) * 0.25 = 5.
double Quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
}

} // namespace

// Ranks processors by the idle ticks gained over 300 ms, as the counters themselves run since
// boot. The result holds fewer than count when the thread may use fewer, and is empty when its
// affinity can't be read.
std::vector<int> IdlestProcessors(int count) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return {};
    }
    const std::map<int, long long> before = IdleTimes();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<std::pair<long long, int>> idlest;
    for (const auto& [cpu, ticks] : IdleTimes()) {
        const auto it = before.find(cpu);
        // The bound is tested first to keep CPU_ISSET inside the set: %d skips blanks, so the
        // summary "cpu" line also parses, with a tick count as its number.
        if (cpu < CPU_SETSIZE && CPU_ISSET(cpu, &allowed) && it != before.end()) {
            idlest.emplace_back(ticks - it->second, cpu);
        }
    }
    std::stable_sort(idlest.begin(), idlest.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> chosen;
    for (const auto& [ticks, cpu] : idlest) {
        if (int(chosen.size()) == count) {
            break;
        }
        chosen.push_back(cpu);
    }
    return chosen;
}

// An empty list leaves the affinity as it is. Threads and processes started afterwards inherit the
// mask.
void KeepTo(const std::vector<int>& cpus) {
    if (cpus.empty()) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus) {
        CPU_SET(cpu, &set);
    }
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void KeepTo(int cpu) {
    if (cpu >= 0) {
        KeepTo(std::vector<int>{cpu});
    }
}

std::string ProcessorList(const std::vector<int>& cpus) {
    std::string out;
    for (const int cpu : cpus) {
        out += (out.empty() ? "" : ",") + std::to_string(cpu);
    }
    return out.empty() ? "any" : out;
}

// The steady clock is shared by processes on Linux, which lets bench_startup subtract its start
// from the time another program prints.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Processor time of the calling thread only; sleeping or waiting adds nothing.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double Rounds::median() const {
    return Quantile(values, 0.5);
}
double Rounds::lowQuartile() const {
    return Quantile(values, 0.25);
}
double Rounds::highQuartile() const {
    return Quantile(values, 0.75);
}
double Rounds::lowest() const {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}
double Rounds::highest() const {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
// The middle half's width relative to the median: quartiles 0.9 and 1.1 around 1.0 give 0.2.
double Rounds::spread() const {
    const double m = median();
    return m > 0 ? (highQuartile() - lowQuartile()) / m : 0;
}

MachineLoad MachineLoad::now() {
    MachineLoad load;
    load.processors = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    std::ifstream in("/proc/loadavg");
    in >> load.loadAverage;
    return load;
}

// Swapping the order each round keeps a steady drift from always favouring one side. Rounds with a
// reference of zero or less are dropped, so fewer ratios than rounds may return.
Rounds PairedRounds(int rounds, const std::function<double()>& measured,
                    const std::function<double()>& reference) {
    Rounds out;
    for (int i = 0; i < rounds; ++i) {
        double m = 0;
        double r = 0;
        if (i % 2 == 0) {
            r = reference();
            m = measured();
        } else {
            m = measured();
            r = reference();
        }
        if (r > 0) {
            out.values.push_back(m / r);
        }
    }
    return out;
}

bool Trusted(const Rounds& rounds, double tolerance) {
    // The count is needed too, since a single value has a spread of 0.
    return rounds.values.size() >= 3 && rounds.spread() <= tolerance;
}

Rounds SteadiestOf(int attempts, const std::function<Rounds()>& attempt, double tolerance) {
    Rounds best;
    for (int i = 0; i < attempts; ++i) {
        Rounds r = attempt();
        if (best.values.empty() || r.spread() < best.spread()) {
            best = std::move(r);
        }
        if (Trusted(best, tolerance)) {
            break;
        }
    }
    return best;
}

namespace {

// The unrounded value is compared: 1.204 against at most 1.2 prints as 1.20 and fails.
bool PrintGoalLine(const std::string& name, double value, Bound bound, double target) {
    const bool met = bound == Bound::atMost ? value <= target : value >= target;
    std::printf("GOAL %s %.2f %s %g %s\n", name.c_str(), value,
                bound == Bound::atMost ? "<=" : ">=", target, met ? "PASS" : "FAIL");
    std::fflush(stdout);
    return met;
}

} // namespace

bool ReportGoal(const std::string& name, const std::string& what, const Rounds& rounds, Bound bound,
                double target, double tolerance) {
    const MachineLoad load = MachineLoad::now();
    std::printf("%s: %.2f (median of %zu paired rounds; middle half %.2f-%.2f, all %.2f-%.2f)\n",
                what.c_str(), rounds.median(), rounds.values.size(), rounds.lowQuartile(),
                rounds.highQuartile(), rounds.lowest(), rounds.highest());
    // Neither message changes the verdict; the goal line follows regardless.
    if (!Trusted(rounds, tolerance)) {
        std::printf("BUSY %s: the machine was too busy to trust this figure (its rounds differ "
                    "by %.0f%%, load average %.1f on %d processors)\n",
                    name.c_str(), rounds.spread() * 100, load.loadAverage, load.processors);
    } else if (load.crowded()) {
        std::printf("note %s: load average %.1f on %d processors while it was taken\n",
                    name.c_str(), load.loadAverage, load.processors);
    }
    return PrintGoalLine(name, rounds.median(), bound, target);
}

bool ReportGoal(const std::string& name, double value, Bound bound, double target) {
    return PrintGoalLine(name, value, bound, target);
}

// Strips the flag in place so later argument parsing doesn't meet it: {prog, --goals, x} becomes
// {prog, x} with argc 2.
bool GoalsOnly(int& argc, char** argv) {
    bool goals = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--goals") == 0) {
            goals = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return goals;
}

} // namespace tolvane::bench
