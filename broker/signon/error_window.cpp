/*
 * Shows a long text in a modal window that the user can only read and close. ShowErrorText creates
 * the window for one call and returns once it is closed; the constructor fills the memo and sizes
 * it from its own font, so the font has to be set before the measuring.
 */
#include "broker/signon/error_window.h"

#include "broker/hourglass.h"
#include "broker/signon/dialog_frame.h"
#include "broker/signon/signon_prompt.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane::broker {

TfrmErrMsg::TfrmErrMsg(const QString& text, const QString& caption, QWidget* parent)
    : QDialog(parent), mmoErrorMessage(new QPlainTextEdit(this)),
      Button1(new QPushButton("OK", this)) {
    SetUpSignonDialog(*this, "frmErrMsg", caption);

    mmoErrorMessage->setObjectName("mmoErrorMessage");
    mmoErrorMessage->setReadOnly(true);
    mmoErrorMessage->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    mmoErrorMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoErrorMessage->setPlainText(DisplayLines(text));
    // Room for about 60 columns and 10 lines of the fixed-pitch font.
    const QFontMetrics metrics(mmoErrorMessage->font());
    mmoErrorMessage->setMinimumSize(metrics.horizontalAdvance(QString(60, QLatin1Char('M'))),
                                    metrics.lineSpacing() * 10);

    Button1->setObjectName("Button1");
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mmoErrorMessage, 1);
    layout->addLayout(ButtonRow({Button1}, RowAlignment::centre));
    // Focus goes to the button and not to the memo, so the space bar closes the window at once.
    Button1->setFocus();
}

void ShowErrorText(const QString& text, const QString& caption, QWidget* parent) {
    // Declared before the window, so it is destroyed after it and covers the dialog's whole life.
    const MessageCursor normal;
    TfrmErrMsg window(text, caption, parent);
    window.exec();
}

} // namespace tolvane::broker
