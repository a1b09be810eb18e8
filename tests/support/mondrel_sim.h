#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// The real stand-in server for whole-program tests.
namespace tolvane::testing {

// mondrel-sim serving the demo site from a fresh database on a free loopback port; stopped
// when the object goes.
class MondrelSim {
public:
    // Seeds the demo site (extra arguments go to seed-demo) and starts serving it.
    explicit MondrelSim(const QStringList& seedArguments = {});
    ~MondrelSim();
    MondrelSim(const MondrelSim&) = delete;
    MondrelSim& operator=(const MondrelSim&) = delete;

    // Empty when the server runs; otherwise what went wrong.
    const QString& failure() const { return m_failure; }
    int port() const { return m_port; }
    QString database() const;

    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // Another mondrel-sim command on the same database ("--db FILE" is added).
    Run run(const QString& command, const QStringList& arguments = {}) const;

    static QString program();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    int m_port = 0;
    QString m_failure;
};

} // namespace tolvane::testing
