#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tolvane::broker {

// "Add Server": an address and a port for a new server list entry.
class TfrmAddServer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddServer(QWidget* parent = nullptr);

    QLineEdit* edtAddress;
    QLineEdit* edtPortNumber;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace tolvane::broker
