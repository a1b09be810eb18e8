#pragma once

// What the benchmarks with goals share: processors of their own for the measured side and its
// reference, rounds of the two interleaved and summed up by their median, a word on how far a
// figure can be trusted on a machine others use too, and the goal lines of ./run bench --goals.
#include <functional>
#include <string>
#include <vector>

namespace tolvane::bench {

// The `count` least busy processors this program may run on, idlest first, from their idle
// time over a short look at /proc/stat; fewer when fewer are allowed.
std::vector<int> IdlestProcessors(int count);
// Keeps the calling thread, and the threads and processes it starts afterwards, to these.
void KeepTo(const std::vector<int>& cpus);
void KeepTo(int cpu);
std::string ProcessorList(const std::vector<int>& cpus);

// Seconds on a steady clock, and of this thread's own processor time.
double Now();
double ThreadSeconds();

// A figure from rounds: the median, the middle half and the extremes.
struct Rounds {
    std::vector<double> values;
    double median() const;
    double lowQuartile() const;
    double highQuartile() const;
    double lowest() const;
    double highest() const;
    // The middle half's width against the median: how much the rounds disagree.
    double spread() const;
};

// How busy the machine was while a figure was taken.
struct MachineLoad {
    double loadAverage = 0; // of the last minute
    int processors = 0;
    static MachineLoad now();
    bool crowded() const { return loadAverage > processors; }
};

// Measured and reference take turns, the order switching each round (so a machine that
// speeds up or slows down during a round favours neither), and each round gives
// measured / reference. Each function returns the seconds (or any amount) of one run.
Rounds PairedRounds(int rounds, const std::function<double()>& measured,
                    const std::function<double()>& reference);

// A figure can be trusted when its rounds agree within `tolerance` (the middle half's width
// against the median).
constexpr double kTrustedSpread = 0.25;
bool Trusted(const Rounds& rounds, double tolerance = kTrustedSpread);

// Takes a figure up to `attempts` times while its rounds disagree (a busy machine), and keeps
// the attempt whose rounds agreed best.
Rounds SteadiestOf(int attempts, const std::function<Rounds()>& attempt,
                   double tolerance = kTrustedSpread);

enum class Bound { atMost, atLeast };

// Prints the figure's line (what, median, middle half, extremes, rounds) and, when its rounds
// disagree too much, a line saying that the machine was too busy to trust it; then the goal
// line "GOAL name ratio <= target PASS". Returns whether the goal was met.
bool ReportGoal(const std::string& name, const std::string& what, const Rounds& rounds, Bound bound,
                double target, double tolerance = kTrustedSpread);
// The same for a figure that is not the median of rounds.
bool ReportGoal(const std::string& name, double value, Bound bound, double target);

// Whether the program was asked for its goals only (--goals among the arguments, which is
// removed).
bool GoalsOnly(int& argc, char** argv);

} // namespace tolvane::bench
