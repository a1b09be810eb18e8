/*
 * Builds the box that shows the lines sent at sign-on. The fixed-pitch text box takes all the
 * spare height, and the single Close button below it is both the default and the focused control,
 * so Enter dismisses the box.
 */
#include "broker/signon/signon_message_window.h"

#include "broker/signon/dialog_frame.h"
#include "broker/signon/signon_text.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tolvane::broker {

TfrmSignonMsg::TfrmSignonMsg(const QStringList& lines, QWidget* parent)
    : QDialog(parent), mmoMsg(new QTextBrowser(this)), BitBtn1(new QPushButton("&Close", this)) {
    SetUpSignonDialog(*this, "frmSignonMsg", "Signon Message");

    mmoMsg->setObjectName("mmoMsg");
    MakeLinkedTextBox(mmoMsg);
    mmoMsg->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ShowLinkedText(mmoMsg, lines);

    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mmoMsg, 1);
    layout->addLayout(ButtonRow({BitBtn1}, RowAlignment::centre));

    // The designed size, within the screen.
    QSize size(766, 630);
    // On a screen with 800 by 600 available, the limit is 720 by 540, so the box opens at that
    // size instead of 766 by 630.
    if (const QScreen* screen = this->screen()) {
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    }
    resize(size);
    BitBtn1->setFocus();
}

} // namespace tolvane::broker
