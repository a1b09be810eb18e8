/*
 * Shows the server list and reports which entry the user picked. Choosing an entry, by the user or
 * from the code, goes through cboServerClick, which shows the port and has ResolveAddress find the
 * address. Names are looked up in the background, at most one at a time: m_lookupRunning tells
 * whether an answer is due, and m_resolving holds the server whose address is still wanted, so
 * lookupDone can tell a current answer from a stale one. The buttons set the result before they
 * close the window, and callers read it after exec.
 */
#include "broker/serverlist/connect_window.h"

#include "broker/registry_store.h"
#include "broker/serverlist/add_server_window.h"
#include "broker/serverlist/server_list.h"
#include "broker/signon/error_report.h"
#include "broker/signon/help_file.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>
#include <memory>

namespace tolvane::broker {

namespace {

QLabel* Panel(QWidget* parent, const char* name) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    // Lets the user mark and copy the address or port, which a plain label would not allow.
    panel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    panel->setMinimumWidth(panel->fontMetrics().averageCharWidth() * 18);
    return panel;
}

bool DottedAddress(const QString& server) {
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    return digitsAndDots.match(server).hasMatch();
}

} // namespace

HostLookup SystemHostLookup() {
    return [](const QString& name, QObject* context, std::function<void(const QHostInfo&)> done) {
        // The context object ties the callback to the window: Qt does not call it once the window
        // is destroyed, so the window pointer captured by ResolveAddress is not used after its
        // end.
        QHostInfo::lookupHost(name, context, std::move(done));
    };
}

TrpcConfig::TrpcConfig(const QStringList& entries, HostLookup lookup, QWidget* parent)
    : QDialog(parent), cboServer(new QComboBox(this)), Panel4(Panel(this, "Panel4")),
      pnlPort(Panel(this, "pnlPort")), btnOk(new QPushButton("&OK", this)),
      btnCancel(new QPushButton("&Cancel", this)), btnHelp(new QPushButton("&Help", this)),
      New(new QPushButton("&New", this)), m_lookup(std::move(lookup)), m_entries(entries) {
    setObjectName("rpcConfig");
    setWindowTitle("Connect To");
    // A title without the frame's buttons: the window closes through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setModal(true);

    cboServer->setObjectName("cboServer");
    cboServer->setToolTip("Choose a Server Name");
    cboServer->setMaxVisibleItems(6);
    cboServer->addItems(entries);
    cboServer->setMinimumWidth(cboServer->fontMetrics().averageCharWidth() * 32);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnCancel->setObjectName("btnCancel");
    btnHelp->setObjectName("btnHelp");
    New->setObjectName("New");
    for (QPushButton* button : {btnCancel, btnHelp, New}) {
        button->setAutoDefault(false);
    }

    // activated comes from a choice by the user, not from setCurrentIndex. Code that changes the
    // current entry must therefore call cboServerClick itself, as the end of this constructor and
    // NewClick do.
    connect(cboServer, &QComboBox::activated, this,
            [this](int index) { Guarded([this, index] { cboServerClick(index); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Guarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(New, &QPushButton::clicked, this, [this] { Guarded([this] { NewClick(); }); });
    connect(btnHelp, &QPushButton::clicked, this,
            [this] { Guarded([this] { ShowHelpTopic(this, kHelpTopic); }); });
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    connect(f1, &QShortcut::activated, this,
            [this] { Guarded([this] { ShowHelpTopic(this, kHelpTopic); }); });

    auto* details = new QFormLayout;
    details->addRow("Address:", Panel4);
    details->addRow("Port:", pnlPort);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("&Server:", this));
    // The label was just added as the layout's first item; as its buddy, the combo box gets the
    // focus on the label's shortcut.
    qobject_cast<QLabel*>(left->itemAt(0)->widget())->setBuddy(cboServer);
    left->addWidget(cboServer);
    left->addSpacing(6);
    left->addLayout(details);
    left->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addWidget(New);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    if (!entries.isEmpty()) {
        cboServer->setCurrentIndex(0);
        // The first entry's lookup starts here, before the window is shown, so the lookup function
        // and the panels must be set up by now.
        cboServerClick(0);
    } else {
        // With nothing to choose, OK stays off until NewClick adds an entry and selects it.
        btnOk->setEnabled(false);
    }
}

int TrpcConfig::exec() {
    // Must be a named local: it stays in force until the modal loop returns, and the previous help
    // file is current again afterwards.
    const HelpFileSwitch help(AgentHelpFile());
    return QDialog::exec();
}

void TrpcConfig::cboServerClick(int index) {
    const QString entry = cboServer->itemText(index);
    pnlPort->setText(EntryPort(entry));
    m_server = EntryServer(entry);
    btnOk->setEnabled(true);
    ResolveAddress(m_server);
}

void TrpcConfig::ResolveAddress(const QString& server) {
    if (server.isEmpty()) {
        // Forgetting the wanted name makes lookupDone ignore a lookup still running, which would
        // otherwise overwrite this text.
        m_resolving.clear();
        Panel4->setText("No Name to Resolve!");
        return;
    }
    if (DottedAddress(server)) {
        m_resolving.clear();
        Panel4->setText(server);
        return;
    }
    // Set before the check below, so that while a lookup runs the latest choice replaces any
    // earlier one still waiting.
    m_resolving = server;
    if (m_lookupRunning) {
        // The running lookup's answer starts this one (lookupDone).
        Panel4->setText("Call in Progress");
        return;
    }
    Panel4->clear();
    // Set before the call, because a lookup function may answer at once; set afterwards, the flag
    // would stay on and block later lookups.
    m_lookupRunning = true;
    m_lookup(server, this, [this, server](const QHostInfo& info) { lookupDone(server, info); });
}

void TrpcConfig::lookupDone(const QString& name, const QHostInfo& info) {
    // Must come first: ResolveAddress below would otherwise take the finished lookup for a running
    // one and start nothing.
    m_lookupRunning = false;
    // Say "a" is being looked up and the user picks "b", then "c": the answer for "a" is dropped
    // and "c" is looked up next, "b" never. If the user goes back to "a" in time, the names match
    // and the answer is used.
    if (name != m_resolving) {
        // The user chose another server meanwhile: its address is the one to show.
        if (!m_resolving.isEmpty()) {
            ResolveAddress(m_resolving);
        }
        return;
    }
    m_resolving.clear();
    // Stays for a failed lookup and also for a name that has only IPv6 addresses.
    QString address = QStringLiteral("Unknown!");
    if (info.error() == QHostInfo::NoError) {
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                address = a.toString();
                break;
            }
        }
    }
    Panel4->setText(address);
}

void TrpcConfig::btnOkClick() {
    m_result = kChooseServerOk;
    // The server is read from the box and the port from its panel, which cboServerClick filled for
    // the same entry.
    m_server = EntryServer(cboServer->currentText());
    m_port = pnlPort->text();
    accept();
}

void TrpcConfig::btnCancelClick() {
    // The server of the last shown entry stays in m_server, so callers must look at the result
    // first.
    m_result = kChooseServerCancel;
    reject();
}

void TrpcConfig::NewClick() {
    TfrmAddServer window(this);
    if (window.exec() != QDialog::Accepted) {
        return;
    }
    const QString entry = window.edtAddress->text() + "," + window.edtPortNumber->text();
    // The entry is the value's name; its data, the list of further callback addresses, starts
    // empty.
    WriteRegText(RegistryRoot::currentUser, kServersKey, entry, QString());
    m_entries << entry;
    cboServer->addItem(entry);
    cboServer->setCurrentIndex(cboServer->count() - 1);
    cboServerClick(cboServer->count() - 1);
}

} // namespace tolvane::broker
