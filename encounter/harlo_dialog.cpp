/*
 * Shows the patient's service-connection text beside the visit questions and takes the answers
 * into the caller's record. AskQuestions drives it: Prepare makes two server calls and loads the
 * frame, then the dialog is shown modally until it ends with something other than Retry. The
 * button handlers choose the result code through done(), which ShowModal returns. Prepare must
 * come before a showing, because it sets the record that OK writes to.
 */
#include "encounter/harlo_dialog.h"

#include "common/alert_box.h"
#include "common/screen_reader.h"
#include "encounter/visit_related_frame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {

namespace {

const QString kSelectProcedure = QStringLiteral("QLWHARLO SCSEL");
const QString kTextProcedure = QStringLiteral("QLWHARLO SCDIS");
// Wide enough for a line of the service-connection text.
constexpr int kTextColumns = 34;

} // namespace

// Customizing the window with just a title hint leaves out the close button.
TfrmHarlo::TfrmHarlo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmHarlo"));
    setWindowTitle(QStringLiteral("Service Connection"));
    setModal(true);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("memSvcConn"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setAccessibleName(QStringLiteral("Service connection"));
    // The read-only text takes the button colour as its background, so it does not look like a
    // field to type in.
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    m_text->setPalette(palette);
    m_text->setMinimumWidth(m_text->fontMetrics().averageCharWidth() * kTextColumns);
    m_text->installEventFilter(this);

    m_frame = new TfraVisitRelated(this);

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setToolTip(QStringLiteral("Click to Accept changes"));
    // QDialog makes its push buttons auto-default; with that off, Enter pressed elsewhere in the
    // dialog does not trigger OK.
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setToolTip(QStringLiteral("Click to Cancel Changes"));
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TfrmHarlo::btnOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmHarlo::btnCancelClick);

    auto* top = new QHBoxLayout;
    top->addWidget(m_text);
    top->addWidget(m_frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // A fixed dialog border: the dialog keeps the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmHarlo::~TfrmHarlo() = default;

void TfrmHarlo::Prepare(const EncounterCall& call, const QString& patientNumber,
                        const QString& visitString, const QString& encounterClinic,
                        THarloData& record) {
    // The address is kept, not a copy, so btnOKClick changes the caller's own object.
    m_record = &record;
    m_text->clear();
    m_text->setPlainText(call(kTextProcedure, {patientNumber}).join(u'\n'));
    const QStringList selected = call(kSelectProcedure, {patientNumber, visitString, encounterClinic});
    // value(0) gives an empty string when the server returned no lines; then no question applies.
    m_frame->setApplicable(ReadApplicableQuestions(selected.value(0)));
    m_frame->loadAnswers(record);
}

bool TfrmHarlo::HasQuestions() const {
    return m_frame->applicable().any();
}

TfrmHarlo::Result TfrmHarlo::ShowModal() {
    return static_cast<Result>(exec());
}

bool TfrmHarlo::AskQuestions(const EncounterCall& call, const QString& patientNumber,
                             const QString& visitString, const QString& encounterClinic,
                             THarloData& record) {
    Prepare(call, patientNumber, visitString, encounterClinic, record);
    // With nothing to ask, the filing goes on as if accepted, and the record stays untouched.
    if (!HasQuestions()) {
        return true;
    }
    // Prepare ran once, before the loop, so a Retry shows the same widgets with the choices the
    // user left in them.
    for (;;) {
        switch (ShowModal()) {
        case harloOk:
            return true;
        case harloRetry:
            continue;
        // Escape also lands here: QDialog rejects with 0, which is neither OK nor Retry.
        default:
            return false;
        }
    }
}

void TfrmHarlo::btnOKClick() {
    const THarloData answers = m_frame->readAnswers();
    // The record is written before the checks, so after a Retry it already holds the incomplete
    // answers, and a later Cancel does not undo them.
    if (m_record) {
        *m_record = answers;
    }
    if (const auto failure = CheckAnswers(answers, m_frame->applicable(), m_frame->scYesChecked())) {
        AlertBox(failure->message, failure->caption, kMbIconWarning);
        done(harloRetry);
        return;
    }
    done(harloOk);
}

void TfrmHarlo::btnCancelClick() {
    done(harloCancel);
}

void TfrmHarlo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With a screen reader running, focus starts on the text so that it is met before the
    // questions.
    if (ScreenReaderActive()) {
        m_text->setFocus(Qt::OtherFocusReason);
    } else {
        m_frame->focusFirstBox();
    }
}

bool TfrmHarlo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text && event->type() == QEvent::FocusIn) {
        // Each time the text gains focus, the cursor returns to its beginning; the event itself
        // still goes on to the text box.
        m_text->moveCursor(QTextCursor::Start);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tolvane
