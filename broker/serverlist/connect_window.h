#pragma once

#include <QDialog>
#include <QHostInfo>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace tolvane::broker {

// Looks name up without blocking and calls done with the answer, unless context is gone by then.
using HostLookup = std::function<void(const QString& name, QObject* context,
                                      std::function<void(const QHostInfo&)> done)>;
// QHostInfo's own lookup.
HostLookup SystemHostLookup();

// "Connect To": the server list, with the chosen entry's address and port.
class TrpcConfig : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpTopic = 4;

    explicit TrpcConfig(const QStringList& entries, HostLookup lookup = SystemHostLookup(),
                        QWidget* parent = nullptr);

    // Modal, with the client agent's help file as the application's while it is open.
    int exec() override;

    // 1 (OK) or 2 (Cancel), with the chosen server and the port shown.
    int Result() const { return m_result; }
    QString Server() const { return m_server; }
    QString Port() const { return m_port; }

    // Shows server's address in Panel4: a dotted address as it is, else the first IPv4 address
    // the name has ("Unknown!" when none), looked up while the window goes on working.
    void ResolveAddress(const QString& server);

    QComboBox* cboServer;
    QLabel* Panel4;
    QLabel* pnlPort;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnHelp;
    QPushButton* New;

private:
    void cboServerClick(int index);
    void btnOkClick();
    void btnCancelClick();
    void NewClick();
    void lookupDone(const QString& name, const QHostInfo& info);

    HostLookup m_lookup;
    QStringList m_entries;
    int m_result = 2;
    QString m_server;
    QString m_port;
    bool m_lookupRunning = false;
    QString m_resolving; // the server whose address Panel4 is waiting for
};

} // namespace tolvane::broker
