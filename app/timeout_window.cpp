/*
 * Shows a modal warning that counts down and reports whether the user stopped it. The constructor
 * builds the widgets, brings the owner forward and beeps; the first show starts the timer, and
 * each tick lowers the number until zero closes the dialog. Button and dismissal share one path
 * that sets m_continued, while running out leaves it false, so the caller reads that flag after
 * exec(). The first number stays for 5 seconds and the other 19 for one second each, 24 seconds in
 * all.
 */
#include "app/timeout_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace tolvane {

// The customised flags ask for a title bar but no close button, and keep the window above others.
TfrmTimeout::TfrmTimeout(QWidget* parent, std::function<void()> beep)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint),
      lblCount(new QLabel(this)), cmdContinue(new QPushButton(this)),
      timCountDown(new QTimer(this)),
      m_beep(beep ? std::move(beep) : std::function<void()>(&QApplication::beep)) {
    setObjectName(QStringLiteral("frmTimeout"));
    setWindowTitle(QStringLiteral("Tolvane Timeout"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                        .pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* lblIdle =
        new QLabel(QStringLiteral("Mondrel Tolvane has been idle and will close!"), this);
    lblIdle->setObjectName(QStringLiteral("lblIdle"));
    QFont bold = lblIdle->font();
    bold.setBold(true);
    lblIdle->setFont(bold);

    auto* lblPress =
        new QLabel(QStringLiteral("Press the button to continue working with Tolvane."), this);
    lblPress->setObjectName(QStringLiteral("lblPress"));

    lblCount->setObjectName(QStringLiteral("lblCount"));
    QFont large = lblCount->font();
    large.setPointSizeF(large.pointSizeF() * 3);
    large.setBold(true);
    lblCount->setFont(large);
    lblCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for two digits, so the layout does not jump as the count falls.
    lblCount->setMinimumWidth(lblCount->fontMetrics().horizontalAdvance(QStringLiteral("00")) +
                              lblCount->fontMetrics().averageCharWidth());
    lblCount->setAccessibleName(QStringLiteral("Seconds until Tolvane closes"));

    cmdContinue->setObjectName(QStringLiteral("cmdContinue"));
    cmdContinue->setText(QStringLiteral("Don't Close Tolvane"));
    cmdContinue->setDefault(true);
    cmdContinue->setAutoDefault(true);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lblIdle);
    texts->addWidget(lblPress);
    texts->addStretch();

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(icon);
    top->addLayout(texts, 1);
    top->addWidget(lblCount);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdContinue);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setAccessibleDescription(lblIdle->text() + QLatin1Char(' ') + lblPress->text());

    timCountDown->setObjectName(QStringLiteral("timCountDown"));
    timCountDown->setInterval(kFirstInterval);
    connect(timCountDown, &QTimer::timeout, this, &TfrmTimeout::timCountDownTimer);
    connect(cmdContinue, &QPushButton::clicked, this, &TfrmTimeout::cmdContinueClick);

    // The user may be in another program or have the window minimised: come forward.
    if (QWidget* owner = parent != nullptr ? parent->window() : nullptr) {
        if (owner->isMinimized()) {
            // Clears just the minimised bit, so a maximised owner comes back maximised.
            owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
        }
        owner->raise();
        owner->activateWindow();
    }
    // The first of two beeps; the second comes with the first tick, 5 seconds after the window
    // appears.
    m_beep();
    m_count = kStartCount;
    lblCount->setNum(m_count);
}

void TfrmTimeout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Starting here and not in the constructor keeps time before the window is visible out of the
    // count. The check on the count stops a later show from restarting a count-down that has
    // already moved or ended.
    if (!timCountDown->isActive() && m_count == kStartCount) {
        timCountDown->start();
    }
    cmdContinue->setFocus();
}

void TfrmTimeout::timCountDownTimer() {
    // Ignores a tick after the end or after the user's choice, so the count cannot fall below zero
    // and the result is not overwritten.
    if (m_count <= 0 || m_continued) {
        return;
    }
    // First tick only: the count is still 20, so beep again and change from the 5-second wait to
    // one-second steps. This must precede the decrement, which makes the test false from then on.
    if (m_count == kStartCount) {
        m_beep();
        timCountDown->setInterval(kStepInterval);
    }
    --m_count;
    lblCount->setNum(m_count);
    if (m_count <= 0) {
        timCountDown->stop();
        // Calls done() directly because reject() is overridden to mean that the user continues;
        // going through it would set m_continued and keep the program open.
        done(QDialog::Rejected);
    }
}

void TfrmTimeout::cmdContinueClick() {
    // Set before done(), so the choice is already visible to anything that reacts to the dialog
    // finishing.
    m_continued = true;
    timCountDown->stop();
    done(QDialog::Accepted);
}

// Dismissal ends with the Accepted result, exactly like the button, and not with QDialog's usual
// Rejected.
void TfrmTimeout::reject() {
    cmdContinueClick();
}

} // namespace tolvane
