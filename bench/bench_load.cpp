// The record load of the standard patient with a long history, as the main window runs it
// against mondrel-sim, from the first call after sign-on to the end of the load:
// - patient_load: a 1,000-entry history against a raw replay of the same calls over a signed-on
//   socket (what the server and the network take); at most 1.5.
// - patient_load_growth: the client's own work (processor time of its thread) for 5,000
//   entries against 1,000; at most 6, linear growth being 5.
// - client_memory: resident memory after the 1,000-entry load, the window shown, against a
//   minimal Qt Widgets and Charts program showing one chart of the same points, each in a
//   process of its own; at most 1.5.
// The server keeps to one processor, the client (and its raw replay) to another. With
// "--profile N ENTRIES" the benchmark only loads that history N times, for a profiler.
#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "common/call_layer.h"
#include "common/call_log.h"
#include "demo_site.h"
#include "flowsheet/demographics_tab.h"
#include "flowsheet/inr_chart.h"
#include "flowsheet/main_window.h"
#include "goals.h"
#include "resident_memory.h"
#include "support/wire_client.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QValueAxis>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <vector>

using namespace tolvane;
using namespace tolvane::bench;

namespace {

constexpr int kSmallHistory = 1000;
constexpr int kLargeHistory = 5000;
const QSize kWindowSize(1180, 860);

// The main window on patient 101 of a site, signed on without the sign-on window.
class LoadedRecord {
public:
    explicit LoadedRecord(int port)
        : m_calls({"S=127.0.0.1", "P=" + QString::number(port), QStringLiteral("D=101")}) {
        broker::RegistryStore::setFolders(m_registry.filePath("lm"), m_registry.filePath("cu"));
        m_calls.setBrokerSetup(
            [](broker::TCCOWQZKBroker& b) { b.setSilentCodes(testing::kNovakCodes); });
        MainWindowServices services;
        services.today = [] { return testing::kDemoToday; };
        services.endProgram = [] {};
        window = std::make_unique<TfrmTolvane>(m_calls, std::move(services));
        window->resize(kWindowSize);
        // Signed on here, so that the load measured starts with its first call after sign-on,
        // as the program's does (its own sign-on step then only opens the context again).
        if (!m_calls.OpenServerSession(QStringLiteral("TOLV ANTICOAGULATION CONTEXT"))) {
            throw std::runtime_error("the sign-on failed");
        }
    }
    ~LoadedRecord() {
        window.reset();
        broker::RegistryStore::setFolders({}, {});
    }

    // The whole load, as the main window's creation runs it.
    void load() {
        if (!window->FormCreate() || window->LoadStage() != TfrmTolvane::kStageLoaded) {
            throw std::runtime_error("the record did not load");
        }
    }

    // The procedures and literal parameters the last load called, as the call log has them:
    // from its first call, "TOLV PATIENT", on.
    std::vector<std::pair<std::string, std::vector<server::testing::WireParam>>>
    loggedCalls() const {
        int from = m_calls.CallLogCount();
        QStringList first;
        do {
            m_calls.LoadCallLogEntry(first, --from);
        } while (from > 0 && first.value(0) != QStringLiteral("TOLV PATIENT"));
        std::vector<std::pair<std::string, std::vector<server::testing::WireParam>>> calls;
        for (int i = from; i < m_calls.CallLogCount(); ++i) {
            QStringList entry;
            m_calls.LoadCallLogEntry(entry, i);
            std::vector<server::testing::WireParam> params;
            // The parameters follow their rule, up to the blank line before the results.
            for (qsizetype line = entry.indexOf(kParamsRule) + 1;
                 line > 0 && line < entry.size() && entry[line] != QStringLiteral(" "); ++line) {
                if (!entry[line].startsWith(QStringLiteral("literal\t"))) {
                    throw std::runtime_error("the load sent other than literal parameters");
                }
                params.emplace_back(entry[line].mid(8).toStdString());
            }
            calls.emplace_back(entry.value(0).toStdString(), std::move(params));
        }
        return calls;
    }

    std::unique_ptr<TfrmTolvane> window;

private:
    QTemporaryDir m_registry;
    CallLayer m_calls;
};

// The same requests over a socket signed on to the same site: send, read to the end byte.
// Each replay signs on afresh (not counted), so that it finds the server as a load does: a new
// session whose store connection has read nothing yet.
class RawReplay {
public:
    RawReplay(
        int port,
        const std::vector<std::pair<std::string, std::vector<server::testing::WireParam>>>& calls)
        : m_port(port) {
        // The load opens the context again before its first call.
        m_requests.push_back(server::testing::callMessage(
            "QZK CREATE CONTEXT", {server::testing::encipher("TOLV ANTICOAGULATION CONTEXT")}));
        for (const auto& [name, params] : calls) {
            m_requests.push_back(server::testing::callMessage(name, params));
        }
    }

    // Seconds from the first request to the last reply.
    double replaySeconds() {
        server::testing::WireClient wire(m_port);
        wire.signOnWithContext("NOVAK1234", "ANTICOAG#1");
        const double start = Now();
        for (const std::string& request : m_requests) {
            if (::send(wire.fd(), request.data(), request.size(), MSG_NOSIGNAL) !=
                ssize_t(request.size())) {
                throw std::runtime_error("the raw replay lost its connection");
            }
            m_reply.clear();
            char chunk[65536];
            do {
                const ssize_t got = ::recv(wire.fd(), chunk, sizeof chunk, 0);
                if (got <= 0) {
                    throw std::runtime_error("the raw replay lost its connection");
                }
                m_reply.append(chunk, static_cast<std::size_t>(got));
            } while (m_reply.size() < 3 || m_reply.back() != '\x04');
        }
        return Now() - start;
    }
    std::size_t calls() const { return m_requests.size(); }

private:
    int m_port;
    std::vector<std::string> m_requests;
    std::string m_reply;
};

// Seconds of one load of a fresh window signed on to the site, on the wall clock or of this
// thread's processor time; making the window, signing on and closing it are not counted.
double LoadSeconds(int port, bool work) {
    LoadedRecord record(port);
    const double start = work ? ThreadSeconds() : Now();
    record.load();
    return (work ? ThreadSeconds() : Now()) - start;
}

// Shows the window and lets it paint, then reads what is resident.
double ResidentMegabytesShowing(QWidget& window) {
    window.show();
    for (int i = 0; i < 50 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    window.grab(); // paints everything once, as the screen would
    return double(broker::testing::ResidentBytes()) / (1024.0 * 1024.0);
}

// Child: the record loaded and shown.
int MemoryOfRecord(int port) {
    LoadedRecord record(port);
    record.load();
    std::printf("%.3f\n", ResidentMegabytesShowing(*record.window));
    return 0;
}

// Child: one chart of the points in the file (x y per line), as a minimal program shows it.
int MemoryOfChart(const QString& pointsFile) {
    QFile file(pointsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return 1;
    }
    auto* series = new QLineSeries;
    QTextStream in(&file);
    QList<QPointF> points;
    while (!in.atEnd()) {
        double x = 0;
        double y = 0;
        in >> x >> y;
        if (in.status() == QTextStream::Ok) {
            points.append({x, y});
        }
    }
    series->replace(points);
    auto* chart = new QChart;
    chart->addSeries(series);
    chart->createDefaultAxes();
    chart->setTitle(QStringLiteral("INR"));
    QChartView view(chart);
    view.resize(kWindowSize);
    std::printf("%.3f\n", ResidentMegabytesShowing(view));
    return 0;
}

double ChildMegabytes(const QStringList& arguments) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        throw std::runtime_error("a memory child failed: " +
                                 child.readAllStandardError().toStdString());
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv) {
    GoalsOnly(argc, argv); // this benchmark has only its goals
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == "--memory-of" && args[2] == "record") {
        return MemoryOfRecord(args[3].toInt());
    }
    if (args.size() == 4 && args[1] == "--memory-of" && args[2] == "chart") {
        return MemoryOfChart(args[3]);
    }

    const std::vector<int> cpus = IdlestProcessors(2);
    KeepTo(cpus.size() == 2 ? cpus[1] : -1);
    testing::DemoSite small({"--history", std::to_string(kSmallHistory)});
    testing::DemoSite large({"--history", std::to_string(kLargeHistory)});
    KeepTo(cpus.empty() ? -1 : cpus[0]);
    std::printf("client on processor %s, mondrel-sim on %s\n",
                cpus.empty() ? "any" : std::to_string(cpus[0]).c_str(),
                cpus.size() == 2 ? std::to_string(cpus[1]).c_str() : "any");

    // The calls of one load, for the raw replay; warms the server's cache too.
    LoadedRecord first(small.port());
    first.load();
    LoadSeconds(large.port(), false);
    RawReplay smallReplay(small.port(), first.loggedCalls());
    std::printf("the load: %zu calls after sign-on; %lld chart points at %d entries\n",
                smallReplay.calls(),
                static_cast<long long>(first.window->Demographics().chart()->points().size()),
                kSmallHistory);
    // --profile N ENTRIES: only N loads of that history, for a profiler to look at.
    if (args.size() == 4 && args[1] == "--profile") {
        const int port = args[3].toInt() == kLargeHistory ? large.port() : small.port();
        const int loads = args[2].toInt();
        double wall = 0;
        double work = 0;
        for (int i = 0; i < loads; ++i) {
            wall += LoadSeconds(port, false);
            work += LoadSeconds(port, true);
        }
        RawReplay replay(port, first.loggedCalls());
        double raw = 0;
        for (int i = 0; i < loads; ++i) {
            raw += replay.replaySeconds();
        }
        std::printf("%.1f ms a load, %.1f ms the client's work of one, %.1f ms a raw replay\n",
                    wall * 1e3 / loads, work * 1e3 / loads, raw * 1e3 / loads);
        return 0;
    }

    bool met = true;
    Rounds loadSeconds, replaySeconds;
    const Rounds load = SteadiestOf(3, [&] {
        loadSeconds.values.clear();
        replaySeconds.values.clear();
        return PairedRounds(
            15,
            [&] {
                loadSeconds.values.push_back(LoadSeconds(small.port(), false));
                return loadSeconds.values.back();
            },
            [&] {
                replaySeconds.values.push_back(smallReplay.replaySeconds());
                return replaySeconds.values.back();
            });
    });
    std::printf("1,000-entry load: %.1f ms (median), its raw replay %.1f ms\n",
                loadSeconds.median() * 1e3, replaySeconds.median() * 1e3);
    met &= ReportGoal("patient_load",
                      "1,000-entry load after sign-on: its time over a raw replay of its calls",
                      load, Bound::atMost, 1.5);

    Rounds largeWork, smallWork;
    const Rounds growth = SteadiestOf(3, [&] {
        largeWork.values.clear();
        smallWork.values.clear();
        return PairedRounds(
            9,
            [&] {
                largeWork.values.push_back(LoadSeconds(large.port(), true));
                return largeWork.values.back();
            },
            [&] {
                smallWork.values.push_back(LoadSeconds(small.port(), true));
                return smallWork.values.back();
            });
    });
    std::printf("the client's work: %.1f ms at 5,000 entries, %.1f ms at 1,000 (medians)\n",
                largeWork.median() * 1e3, smallWork.median() * 1e3);
    met &= ReportGoal("patient_load_growth",
                      "the client's work for 5,000 entries over its work for 1,000", growth,
                      Bound::atMost, 6);

    // The chart's points, for the reference program.
    QTemporaryDir dir;
    const QString pointsFile = dir.filePath(QStringLiteral("points.txt"));
    {
        QFile file(pointsFile);
        file.open(QIODevice::WriteOnly | QIODevice::Text);
        QTextStream out(&file);
        for (const InrPoint& p : first.window->Demographics().chart()->points()) {
            out << p.x << ' ' << p.y << '\n';
        }
    }
    double recordMb = 0;
    double chartMb = 0;
    const Rounds memory = PairedRounds(
        3,
        [&] {
            recordMb = ChildMegabytes({"--memory-of", "record", QString::number(small.port())});
            return recordMb;
        },
        [&] {
            chartMb = ChildMegabytes({"--memory-of", "chart", pointsFile});
            return chartMb;
        });
    std::printf("resident after the 1,000-entry load: %.1f MB; the minimal chart program: %.1f "
                "MB\n",
                recordMb, chartMb);
    met &= ReportGoal("client_memory",
                      "resident memory of the loaded record over the minimal chart program's",
                      memory, Bound::atMost, 1.5);
    return met ? 0 : 1;
}
