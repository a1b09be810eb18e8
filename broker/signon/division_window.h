#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace tolvane::broker {

// The division choice after sign-on: the user's divisions as "(number) name", sorted.
class TSelDivForm : public QDialog {
    Q_OBJECT
public:
    // preselected: the index in items of the user's default division, -1 for none.
    TSelDivForm(const QStringList& items, int preselected, QWidget* parent = nullptr);

    // The item taken by OK or a double-click; empty when none was.
    QString Chosen() const { return m_chosen; }

    QLabel* lblMessage;
    QListWidget* DivListBox;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnHelp;

private:
    void btnOKClick();
    void btnHelpClick();

    QString m_chosen;
};

// Shows TSelDivForm modally; the chosen item, or empty text when the user cancelled.
QString ChooseDivision(QWidget* parent, const QStringList& items, int preselected);

} // namespace tolvane::broker
