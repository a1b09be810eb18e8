/*
 * Wraps a single plain-text memo in a modal dialog of fixed size. The caller fills it with
 * setLines, runs showModal and reads lines afterwards; closing hides the dialog but leaves the
 * memo's text in place, so undoing a cancelled edit is up to the caller. OK passes through accept,
 * which lets BridgingCommentsProblem look at the lines before the dialog may close.
 */
#include "bridge_comment_dlg.h"

#include "common/alert_box.h"
#include "flowsheet/memo_lines.h"
#include "flowsheet/model/preferences.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// The memo is sized in characters of its own font: room for a few sentences.
constexpr int kMemoColumns = 60;
constexpr int kMemoRows = 12;

} // namespace

TBridgeCommentDlg::TBridgeCommentDlg(QWidget* parent)
    : QDialog(parent), m_memo(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("BridgeCommentDlg"));
    setWindowTitle(QStringLiteral("Bridging Comments"));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Enter Comments:"), this);
    caption->setBuddy(m_memo);
    layout->addWidget(caption);

    m_memo->setObjectName(QStringLiteral("memBridgeComments"));
    QFont courier(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint makes Qt pick another typewriter font.
    courier.setStyleHint(QFont::TypeWriter);
    m_memo->setFont(courier);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the buttons instead of putting a tab character into the comments.
    m_memo->setTabChangesFocus(true);
    const QFontMetrics metrics(courier);
    // The scroll bar is always on, so its width is added to the 60 columns rather than taken from
    // them.
    m_memo->setFixedSize(metrics.horizontalAdvance(QLatin1Char('M')) * kMemoColumns +
                             m_memo->verticalScrollBar()->sizeHint().width() + 12,
                         metrics.lineSpacing() * kMemoRows + 12);
    layout->addWidget(m_memo);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TBridgeCommentDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TBridgeCommentDlg::reject);
    layout->addWidget(buttons);
    // A fixed border: the dialog keeps the size of its memo.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QStringList TBridgeCommentDlg::lines() const {
    return MemoLines(*m_memo);
}

void TBridgeCommentDlg::setLines(const QStringList& lines) {
    SetMemoLines(*m_memo, lines);
}

void TBridgeCommentDlg::clearLines() {
    m_memo->clear();
}

bool TBridgeCommentDlg::showModal() {
    // The same dialog is shown again and again, so the focus is put back in the memo each time.
    m_memo->setFocus(Qt::OtherFocusReason);
    return exec() == QDialog::Accepted;
}

void TBridgeCommentDlg::accept() {
    // Returning before QDialog::accept leaves exec in showModal running, with the typed text still
    // there to correct.
    if (const auto problem = BridgingCommentsProblem(lines())) {
        AlertBox(problem->text, problem->caption, kMbIconWarning);
        m_memo->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}

} // namespace tolvane
