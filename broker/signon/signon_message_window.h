#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTextBrowser;

namespace tolvane::broker {

// The lines the server sends with a successful sign-on, in a read-only box with linked addresses.
class TfrmSignonMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSignonMsg(const QStringList& lines, QWidget* parent = nullptr);

    QTextBrowser* mmoMsg;
    QPushButton* BitBtn1;
};

} // namespace tolvane::broker
