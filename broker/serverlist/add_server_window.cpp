/*
 * Builds the modal form that asks for a server address and a port. It stores nothing itself: the
 * caller runs it and, when it was accepted, reads the two edit fields, which are public for that
 * purpose. The OK button follows the text of both fields, so an accepted window has something in
 * each.
 */
#include "broker/serverlist/add_server_window.h"

#include "broker/signon/dialog_frame.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane::broker {

TfrmAddServer::TfrmAddServer(QWidget* parent)
    : QDialog(parent), edtAddress(new QLineEdit(this)), edtPortNumber(new QLineEdit(this)),
      btnOK(new QPushButton("OK", this)), btnCancel(new QPushButton("Cancel", this)) {
    SetUpSignonDialog(*this, "frmAddServer", "Add Server");

    edtAddress->setObjectName("edtAddress");
    edtAddress->setToolTip("Enter Server Address, either as Server Name or IP Address");
    edtAddress->setMinimumWidth(edtAddress->fontMetrics().averageCharWidth() * 30);
    edtPortNumber->setObjectName("edtPortNumber");
    edtPortNumber->setToolTip("Enter the Port Number to use for this server");
    edtPortNumber->setMaximumWidth(edtPortNumber->fontMetrics().averageCharWidth() * 10);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel->setObjectName("btnCancel");
    // A push button in a dialog is auto-default unless told otherwise, and would take over the
    // Enter key from OK when focused.
    btnCancel->setAutoDefault(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // An entry needs both parts to be an entry at all.
    auto update = [this] {
        // Only emptiness is tested; the port is not checked to be a number.
        btnOK->setEnabled(!edtAddress->text().isEmpty() && !edtPortNumber->text().isEmpty());
    };
    connect(edtAddress, &QLineEdit::textChanged, this, update);
    connect(edtPortNumber, &QLineEdit::textChanged, this, update);
    // Both fields start empty without a textChanged signal, so this first call is what disables
    // OK.
    update();

    auto* form = new QFormLayout;
    auto* address = new QLabel("&Address:", this);
    address->setBuddy(edtAddress);
    auto* port = new QLabel("&Port Number:", this);
    port->setBuddy(edtPortNumber);
    form->addRow(address, edtAddress);
    form->addRow(port, edtPortNumber);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addLayout(ButtonRow({btnOK, btnCancel}));
    // The window takes the size its layout asks for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace tolvane::broker
