/*
 * Shows the logged calls one at a time in a dialog and lets the user change how many are kept. The
 * first show event fixes the range of entries, Prev and Next move an index within it, and
 * showCurrent redraws the text and the position from that index. The limit is edited as text,
 * which the arrows of TUpDown read and rewrite; it reaches the CallLayer only in done(), when the
 * dialog closes.
 */
#include "common/call_history_window.h"

#include "common/alert_box.h"
#include "common/call_layer.h"
#include "common/window_scaling.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tolvane {

namespace {
// Bounds the arrows and the value shown on opening; a number typed by hand is not clamped until an
// arrow steps from it.
constexpr int kMaxCallsRetained = 9999;
}

// Keeps a reference to the edit box and filters its key events, so the box must exist before this
// widget and outlive its use. The position starts at the minimum, but the box is not written until
// setPosition runs.
TUpDown::TUpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_buddy(buddy), m_up(new QToolButton(this)), m_down(new QToolButton(this)),
      m_minimum(minimum), m_maximum(maximum), m_position(minimum) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : {m_up, m_down}) {
        button->setArrowType(button == m_up ? Qt::UpArrow : Qt::DownArrow);
        // Holding an arrow down repeats clicked, and so the step; without focus of their own the
        // arrows leave the cursor in the edit box.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setFixedWidth(18);
        layout->addWidget(button);
    }
    m_up->setObjectName(QStringLiteral("btnUp"));
    m_down->setObjectName(QStringLiteral("btnDown"));
    m_up->setAccessibleName(QStringLiteral("More calls"));
    m_down->setAccessibleName(QStringLiteral("Fewer calls"));
    connect(m_up, &QToolButton::clicked, this, [this] { step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    m_buddy.installEventFilter(this);
}

// Sets the stored position and the text together, so after each call the box shows a number within
// the bounds.
void TUpDown::setPosition(int position) {
    m_position = std::clamp(position, m_minimum, m_maximum);
    m_buddy.setText(QString::number(m_position));
}

// Counts from what the box shows, since typing does not update m_position. With position 5 and 20
// typed, up gives 21; with "abc" typed, it falls back to 5 and gives 6. At the maximum, up changes
// nothing.
void TUpDown::step(int direction) {
    bool ok = false;
    const int typed = m_buddy.text().toInt(&ok);
    setPosition((ok ? typed : m_position) + direction);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? +1 : -1);
            // Consumes the key so that the edit box does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The edit box is created before udMax because udMax takes a reference to it; the initializers run
// in the order the members are declared, so that order in the class matters.
TfrmBroker::TfrmBroker(CallLayer& calls, QWidget* parent)
    : QDialog(parent), m_calls(calls), txtMaxCalls(new QLineEdit(this)),
      udMax(new TUpDown(*txtMaxCalls, 1, kMaxCallsRetained, this)),
      btnRLT(new QPushButton(QStringLiteral("RLT"), this)), lblCallID(new QLabel(this)),
      cmdPrev(new QPushButton(QStringLiteral("Prev"), this)),
      cmdNext(new QPushButton(QStringLiteral("Next"), this)), memData(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("frmBroker"));
    setWindowTitle(QStringLiteral("Broker Calls"));
    setSizeGripEnabled(true);

    txtMaxCalls->setObjectName(QStringLiteral("txtMaxCalls"));
    udMax->setObjectName(QStringLiteral("udMax"));
    btnRLT->setObjectName(QStringLiteral("btnRLT"));
    lblCallID->setObjectName(QStringLiteral("lblCallID"));
    cmdPrev->setObjectName(QStringLiteral("cmdPrev"));
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    memData->setObjectName(QStringLiteral("memData"));

    auto* lblMaxCalls = new QLabel(QStringLiteral("Max Calls Retained"), this);
    lblMaxCalls->setObjectName(QStringLiteral("lblMaxCalls"));
    lblMaxCalls->setBuddy(txtMaxCalls);
    txtMaxCalls->setToolTip(QStringLiteral(
        "Enter the number of calls to be retained, or use up or down cursor keys to adjust."));
    txtMaxCalls->setAccessibleName(QStringLiteral("Max Calls Retained"));
    txtMaxCalls->setMaximumWidth(txtMaxCalls->fontMetrics().horizontalAdvance('0') * 6 + 12);
    udMax->setToolTip(QStringLiteral("Use up- or down-cursor keys to increase or decrease the "
                                     "number of calls to be retained."));
    btnRLT->setToolTip(QStringLiteral("Click to measure Relative Lapsed Time for a Standard RPC"));
    cmdPrev->setToolTip(QStringLiteral("Click to see results of previous RPC in call stack."));
    cmdNext->setToolTip(QStringLiteral("Click to see results of next RPC in call stack."));
    for (QPushButton* button : {btnRLT, cmdPrev, cmdNext}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the edit
        // box would then click one of them.
        button->setAutoDefault(false);
    }
    // A screen reader user reaches the position in the log with Tab; others need not stop there.
    lblCallID->setFocusPolicy(QAccessible::isActive() ? Qt::TabFocus : Qt::NoFocus);

    memData->setReadOnly(true);
    memData->setLineWrapMode(QPlainTextEdit::NoWrap);
    memData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memData->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memData->setAccessibleName(QStringLiteral("Call details"));

    auto* pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(lblMaxCalls);
    top->addWidget(txtMaxCalls);
    top->addWidget(udMax);
    top->addSpacing(12);
    top->addWidget(btnRLT);
    top->addSpacing(12);
    top->addWidget(lblCallID, 1);
    top->addWidget(cmdPrev);
    top->addWidget(cmdNext);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlTop);
    layout->addWidget(memData, 1);

    connect(cmdPrev, &QPushButton::clicked, this, &TfrmBroker::cmdPrevClick);
    connect(cmdNext, &QPushButton::clicked, this, &TfrmBroker::cmdNextClick);
    connect(btnRLT, &QPushButton::clicked, this, &TfrmBroker::btnRLTClick);

    udMax->setFixedHeight(txtMaxCalls->sizeHint().height());
    // Puts the current limit in the box, so closing without an edit hands the same number back,
    // provided it lies between 1 and 9999.
    udMax->setPosition(m_calls.CallLogLimit());
    resize(640, 420);
    ScaleWindowToFont(*this, MainWindowFont(parent != nullptr ? parent->window() : nullptr),
                      ScaleChildren::ByAnchors);
}

// Only the first show picks the newest entry; a later show event, such as after minimizing, leaves
// the user at the entry being read. With 10 logged calls m_last is 9; with an empty log both
// indexes are -1.
void TfrmBroker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_opened) {
        return;
    }
    m_opened = true;
    m_last = m_calls.CallLogCount() - 1;
    m_current = m_last;
    showCurrent();
}

void TfrmBroker::showCurrent() {
    QStringList lines;
    m_calls.LoadCallLogEntry(lines, m_current);
    memData->setPlainText(lines.join('\n'));
    // Returns the view to the top left, so that each entry is read from its beginning whatever the
    // scroll position of the one before.
    memData->moveCursor(QTextCursor::Start);
    memData->verticalScrollBar()->setValue(0);
    memData->horizontalScrollBar()->setValue(0);
    // Counts back from the newest entry: with m_last 9 and m_current 7 the label ends in 2, and
    // the newest entry shows 0.
    lblCallID->setText(QStringLiteral("Last Call Minus: ") + QString::number(m_last - m_current));
}

// Stops at the oldest entry, index 0. With an empty log, max(-2, 0) gives 0 and the outer min with
// m_last brings it back to -1.
void TfrmBroker::cmdPrevClick() {
    // An empty log has no entry to move to.
    m_current = std::min(std::max(m_current - 1, 0), m_last);
    showCurrent();
}

void TfrmBroker::cmdNextClick() {
    m_current = std::min(m_current + 1, m_last);
    showCurrent();
}

void TfrmBroker::btnRLTClick() {
    QElapsedTimer lapse;
    lapse.start();
    const bool holdsKey = m_calls.UserHasKey(QStringLiteral("ZRPROGMODE"));
    // Read before the boxes open, so the user's time in them is not counted. Everything inside
    // UserHasKey is, including restoring the base context and any server error box.
    const qint64 milliseconds = lapse.elapsed();
    // A missing key only adds a box; the time is shown either way.
    if (!holdsKey) {
        AlertBox(QStringLiteral("How'd you get in here, anyway?!"),
                 QStringLiteral("It's a Miracle!"), kMbOk);
    }
    AlertBox(QStringLiteral("Lapsed time (milliseconds) = ") + QString::number(milliseconds) + '.',
             QStringLiteral("NOTE: Strictly relative indicator:"), kMbOk);
}

void TfrmBroker::keyPressEvent(QKeyEvent* event) {
    // The window closes when Escape is released, not when it goes down.
    if (event->key() == Qt::Key_Escape) {
        // Kept from QDialog, which would reject the dialog on this key press.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmBroker::keyReleaseEvent(QKeyEvent* event) {
    // A held key can deliver repeated releases on some platforms; only the real one closes the
    // window. close() leads through reject() to done(), so the limit is stored on this way out
    // too.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
        close();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// Accepting, rejecting and closing the visible dialog all pass through here, which makes it the
// one place where the limit is stored. "50" sets 50; an empty box or "abc" sets
// kLimitWhenNotANumber.
void TfrmBroker::done(int result) {
    bool ok = false;
    const int limit = txtMaxCalls->text().toInt(&ok);
    m_calls.SetCallLogLimit(ok ? limit : kLimitWhenNotANumber);
    QDialog::done(result);
}

} // namespace tolvane
