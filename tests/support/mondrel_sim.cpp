/*
 * Drives the server program as a child process: one run seeds a database in a temporary folder,
 * then a second process serves it until the object goes. The constructor does not throw on these
 * failures; it records the first one and stops, so failure() has to be checked before port() is
 * used. Further commands run as separate processes on the same database file.
 */
#include "mondrel_sim.h"

#include <QRegularExpression>

namespace tolvane::testing {

namespace {
constexpr int kStartLimitMs = 20000;
constexpr int kSeedLimitMs = 60000;
} // namespace

QString MondrelSim::program() {
    return QStringLiteral(MONDREL_SIM_PATH);
}

QString MondrelSim::database() const {
    return m_dir.filePath(QStringLiteral("demo.db"));
}

MondrelSim::Run MondrelSim::run(const QString& command, const QStringList& arguments) const {
    QProcess process;
    process.start(program(), QStringList{command, "--db", database()} + arguments);
    Run result;
    // Also false when the program could not be started at all; the exit code then stays -1, as it
    // does after a timeout.
    if (!process.waitForFinished(kSeedLimitMs)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("mondrel-sim %1 did not finish").arg(command);
        return result;
    }
    // A crash has no meaningful exit code, so it is given as -1 and cannot pass for success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

MondrelSim::MondrelSim(const QStringList& seedArguments) {
    if (!m_dir.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return;
    }
    const Run seeded = run(QStringLiteral("seed-demo"), seedArguments);
    if (seeded.exitCode != 0) {
        m_failure = QStringLiteral("seed-demo failed: ") + seeded.err;
        return;
    }
    m_server = std::make_unique<QProcess>();
    // With both streams merged, the ready line is found on either, and anything the server
    // complains of ends up in the failure text.
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    m_server->start(program(), {"serve", "--db", database(), "--port", "0"});
    if (!m_server->waitForStarted(kStartLimitMs)) {
        m_failure = QStringLiteral("mondrel-sim serve did not start");
        return;
    }
    // The one line it prints when it is ready names the port it took.
    const QRegularExpression ready(QStringLiteral("listening on [0-9.]+:([0-9]+)"));
    QByteArray seen;
    // Output is gathered because a read may end before the address is complete. The limit applies
    // to each wait, not to the whole start, and the loop also ends if the server exits.
    while (m_port == 0 && m_server->waitForReadyRead(kStartLimitMs)) {
        seen += m_server->readAll();
        const auto match = ready.match(QString::fromUtf8(seen));
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
        }
    }
    if (m_port == 0) {
        m_failure =
            QStringLiteral("mondrel-sim did not say where it listens: ") + QString::fromUtf8(seen);
    }
}

MondrelSim::~MondrelSim() {
    // There is no process when seeding failed. Stopping it here, politely first, comes before the
    // members go, so the temporary folder is not removed under a running server.
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
    }
}

} // namespace tolvane::testing
