/*
 * Asks the user for one division and hands back its text. ChooseDivision builds the window on the
 * stack and blocks in exec; the constructor sorts the items, marks the default one and wires the
 * buttons. OK and a double-click share one handler, which stores the text before it accepts, so
 * the choice is read only after acceptance. Exceptions from the OK and Help handlers go through
 * Guarded and stay out of the event loop.
 */
#include "broker/signon/division_window.h"

#include "broker/signon/dialog_frame.h"
#include "broker/signon/error_report.h"
#include "broker/signon/signon_prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tolvane::broker {

TSelDivForm::TSelDivForm(const QStringList& items, int preselected, QWidget* parent)
    : QDialog(parent), lblMessage(new QLabel("Must Select Division To Continue Signon!", this)),
      DivListBox(new QListWidget(this)), btnOK(new QPushButton("&OK", this)),
      btnCancel(new QPushButton("&Cancel", this)), btnHelp(new QPushButton("&Help", this)) {
    SetUpSignonDialog(*this, "SelDivForm", "Select Division");

    lblMessage->setObjectName("lblMessage");
    QFont bold = lblMessage->font();
    bold.setBold(true);
    lblMessage->setFont(bold);

    // Sorted as the user reads them: by text, without regard to letter case.
    QStringList sorted = items;
    // Stable, so items that differ only in letter case keep the caller's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    DivListBox->setObjectName("DivListBox");
    DivListBox->addItems(sorted);
    // The index refers to the unsorted items, so the row is found again by text. With "(2) B",
    // "(1) A" and preselected 0, the sorted list starts with "(1) A" and row 1 is marked. An index
    // outside the list, such as -1, marks nothing.
    if (preselected >= 0 && preselected < items.size()) {
        const int row = static_cast<int>(sorted.indexOf(items[preselected]));
        DivListBox->setCurrentRow(row);
    }
    const QFontMetrics metrics(DivListBox->font());
    DivListBox->setMinimumSize(metrics.averageCharWidth() * 40, metrics.lineSpacing() * 8);

    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel->setObjectName("btnCancel");
    btnHelp->setObjectName("btnHelp");
    connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { btnOKClick(); }); });
    connect(DivListBox, &QListWidget::itemDoubleClicked, this,
            [this] { Guarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { Guarded([this] { btnHelpClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMessage);
    layout->addWidget(DivListBox, 1);
    layout->addLayout(ButtonRow({btnOK, btnCancel, btnHelp}));
    DivListBox->setFocus();
}

void TSelDivForm::btnOKClick() {
    const QListWidgetItem* item = DivListBox->currentItem();
    // A row can be current without being selected, for example after a Ctrl+click has cleared it,
    // so both are tested. The dialog stays open after the warning.
    if (!item || !item->isSelected()) {
        SignonMessage(this, QMessageBox::Warning, "A Division was not selected!");
        return;
    }
    m_chosen = item->text();
    accept();
}

void TSelDivForm::btnHelpClick() {
    SignonMessage(this, QMessageBox::Information,
                  "Select a division from the list and click OK.  A division must be selected "
                  "in order to continue with your signon.  To abort process click on Cancel but "
                  "signon will NOT be completed.");
}

QString ChooseDivision(QWidget* parent, const QStringList& items, int preselected) {
    TSelDivForm window(items, preselected, parent);
    window.raise();
    window.activateWindow();
    // Cancel, Escape and the close box all end in a result other than Accepted and give empty
    // text.
    return window.exec() == QDialog::Accepted ? window.Chosen() : QString();
}

} // namespace tolvane::broker
