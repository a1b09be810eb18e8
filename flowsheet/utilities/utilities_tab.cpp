/*
 * Runs the clinic-wide reports and the release of locked records, all through the session that
 * attach() hands over. A report button arranges the two result panels with showResults, calls the
 * server and writes the answer into a memo. The clinic load, lost and overdue reports share one
 * heading and memo, so each of them also shows or hides the chart that only the clinic load uses.
 * Unlocking takes two steps: btnUnlockClick fills the list of locked records, and
 * btnUnlockRecClick acts on the line chosen there.
 */
#include "flowsheet/utilities/utilities_tab.h"

#include "common/alert_box.h"
#include "common/pieces.h"
#include "common/screen_reader.h"
#include "flowsheet/model/utilities.h"
#include "flowsheet/utilities/clinic_load_chart.h"
#include "ui_utilities_tab.h"

#include <QEvent>
#include <QTextCursor>

namespace tolvane {

namespace {

// Name and last 4 of the SSN, the second at 45 average character widths.
const CaretColumns kLockedColumns{{2, 3}, {45}};

} // namespace

TUtilitiesTab::TUtilitiesTab(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TUtilitiesTab>()) {
    m_ui->setupUi(this);
    m_chart = new TClinicLoadChart(m_ui->pnlLoadChart);
    m_chart->setObjectName(QStringLiteral("chrtLoad"));
    m_ui->layLoadChart->addWidget(m_chart);
    m_ui->orbxPTlU->setColumns(kLockedColumns);
    m_ui->orbxPTlU->setSorted(true);
    // The heading stands over the list's second column.
    m_ui->lblLast4->setIndent(m_ui->orbxPTlU->fontMetrics().averageCharWidth() *
                                  kLockedColumns.tabPositions.first() +
                              m_ui->orbxPTlU->frameWidth() + 2);
    m_ui->orbxPTlU->setToolTip(QStringLiteral("Choose a Patient whose Tolvane Record is locked."));
    for (QWidget* help : {m_ui->pnlXPC, m_ui->pnlCount, m_ui->pnlLTF}) {
        help->setBackgroundRole(QPalette::ToolTipBase);
    }

    connect(m_ui->btnXPC, &QPushButton::clicked, this, &TUtilitiesTab::btnXPCClick);
    connect(m_ui->btnTWeek, &QPushButton::clicked, this, &TUtilitiesTab::btnTWeekClick);
    connect(m_ui->btnLost, &QPushButton::clicked, this, &TUtilitiesTab::btnLostClick);
    connect(m_ui->btnOverdue, &QPushButton::clicked, this, &TUtilitiesTab::btnOverdueClick);
    connect(m_ui->btnUnlock, &QPushButton::clicked, this, &TUtilitiesTab::btnUnlockClick);
    connect(m_ui->btnUnlockRec, &QPushButton::clicked, this, &TUtilitiesTab::btnUnlockRecClick);
    connect(m_ui->btnCancelUnlock, &QPushButton::clicked, this,
            &TUtilitiesTab::btnCancelUnlockClick);
    connect(m_ui->orbxPTlU, &QListWidget::currentRowChanged, this, [this] { showLockHolder(); });

    // The labels are watched for the mouse entering and leaving, the list and the two memos for
    // focus. eventFilter tells them apart by pointer or type, so a widget added here has no effect
    // until it is handled there too.
    const QList<QWidget*> watched{m_ui->lblXPCLast, m_ui->lblCount, m_ui->lblLTF,
                                  m_ui->orbxPTlU,   m_ui->memXPC,   m_ui->memTWeek};
    for (QWidget* widget : watched) {
        widget->installEventFilter(this);
    }
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TUtilitiesTab::~TUtilitiesTab() = default;

void TUtilitiesTab::attach(RecordSession session) {
    m_session = std::move(session);
}

// Empty while the session has no patient; the report calls then send an empty clinic number.
QString TUtilitiesTab::clinicNumber() const {
    return m_session.patient ? ClinicNumberOf(m_session.patient->clinicKey) : QString();
}

QString TUtilitiesTab::clinicName() const {
    if (m_session.record && m_session.record->config) {
        return m_session.record->config->clinicName;
    }
    return {};
}

// The session's own date function comes first; the computer's date serves only when none is set.
QDate TUtilitiesTab::today() const {
    return m_session.today ? m_session.today() : QDate::currentDate();
}

void TUtilitiesTab::showResults(bool percentPanel, bool loadPanel) {
    m_ui->sbxXPC->show();
    m_ui->pnlPC->setVisible(percentPanel);
    m_ui->pnlTWeek->setVisible(loadPanel);
}

void TUtilitiesTab::btnXPCClick() {
    m_ui->memXPC->clear();
    showResults(true, false);
    const QString days = m_ui->edtXDays->text();
    const auto answer = ReadPercentInGoalAnswer(
        m_session.call(QStringLiteral("TOLV2 ALLGOAL"), {days, clinicNumber()}), clinicName(),
        days);
    if (!answer) {
        return;
    }
    m_ui->lblXPC->setText(answer->label);
    m_ui->memXPC->setPlainText(answer->patients.join(u'\n'));
    m_ui->lblXPC->setFocus();
}

void TUtilitiesTab::btnTWeekClick() {
    showResults(false, true);
    m_ui->lblBOX->setText(clinicName() + QStringLiteral(": Forty-five Day Clinic Load"));
    m_ui->memTWeek->clear();
    const QStringList answer = m_session.call(QStringLiteral("TOLV2 PTAPPT"), {clinicNumber()});
    if (!answer.isEmpty()) {
        m_ui->memTWeek->setPlainText(answer.join(u'\n'));
    }
    // The memo shows the answer's lines as they came, while the chart gets one entry for each day
    // of the span, even if the answer is empty. Both steps are given today(), so that they count
    // from the same day.
    m_chart->setDays(EveryDayOfLoad(ReadClinicLoad(answer, today()), today()));
    // The lost and overdue reports hide this panel, so it has to be shown again here.
    m_ui->pnlLoadChart->show();
    m_ui->lblBOX->setFocus();
}

// The heading is joined straight to the clinic name, so callers begin it with a colon and a space.
void TUtilitiesTab::showPatientList(const QString& heading, const QStringList& lines,
                                    const QString& whenEmpty) {
    m_ui->lblBOX->setText(clinicName() + heading);
    m_ui->memTWeek->setPlainText(lines.isEmpty() ? whenEmpty : lines.join(u'\n'));
    m_ui->lblBOX->setFocus();
}

void TUtilitiesTab::btnLostClick() {
    showResults(true, true);
    m_ui->pnlLoadChart->hide();
    // The percent panel is visible in this report, so an earlier percent result would otherwise
    // stand beside the list of lost patients. btnOverdueClick hides that panel and need not clear
    // it.
    m_ui->lblXPC->clear();
    m_ui->memXPC->clear();
    m_ui->memTWeek->clear();
    showPatientList(
        QStringLiteral(": Patients Lost to Follow-Up"),
        m_session.call(QStringLiteral("TOLV2 NOACT"), {m_ui->edtLTF->text(), clinicNumber()}),
        kNoPatientLost);
}

void TUtilitiesTab::btnOverdueClick() {
    showResults(false, true);
    m_ui->pnlLoadChart->hide();
    m_ui->memTWeek->clear();
    showPatientList(QStringLiteral(": Patients Overdue for Their INR Draw"),
                    OverdueTexts(m_session.call(QStringLiteral("TOLV2 OVERDUE"), {clinicNumber()})),
                    kNoPatientOverdue);
}

void TUtilitiesTab::btnUnlockClick() {
    m_ui->pnlPtLookUp->show();
    m_ui->orbxPTlU->setLines(m_session.call(QStringLiteral("TOLV1 GETPT"), {}));
    // The list's signal comes only when the current row changes, so the label is brought up to
    // date here in any case.
    showLockHolder();
    // Focus comes after the panel is shown and the list filled: eventFilter picks the first row on
    // FocusIn, and only if there are rows.
    m_ui->orbxPTlU->setFocus();
}

// Reads the fourth and fifth pieces of the current line: "7^TEST,ANNA^1234^NURSE,PAT^3/4" gives
// "Locked by NURSE,PAT since 3/4". Without a fifth piece the text ends after the name, and without
// a fourth the label is cleared.
void TUtilitiesTab::showLockHolder() {
    const QString line = m_ui->orbxPTlU->currentLine();
    const QString holder = Piece(line, u'^', 4);
    const QString since = Piece(line, u'^', 5);
    if (holder.isEmpty()) {
        m_ui->lblLockHolder->clear();
        return;
    }
    m_ui->lblLockHolder->setText(QStringLiteral("Locked by ") + holder +
                                 (since.isEmpty() ? QString() : QStringLiteral(" since ") + since));
}

void TUtilitiesTab::btnUnlockRecClick() {
    const QString line = m_ui->orbxPTlU->currentLine();
    if (line.isEmpty()) {
        AlertBox(QStringLiteral("Please choose the patient whose record is to be unlocked."),
                 QStringLiteral("No Patient Chosen"), kMbIconWarning);
        m_ui->orbxPTlU->setFocus();
        return;
    }
    m_session.call(QStringLiteral("TOLV1 UNLOCK"), {Piece(line, u'^', 1)});
    m_ui->pnlPtLookUp->hide();
    m_ui->btnUnlock->setFocus();
}

void TUtilitiesTab::btnCancelUnlockClick() {
    m_ui->pnlPtLookUp->hide();
    // The focus was inside the panel just hidden, so it is put back on the button that opened it
    // rather than left to Qt.
    m_ui->btnUnlock->setFocus();
}

// Only observes: every event goes on to the base class, so the watched widgets still handle it
// themselves.
bool TUtilitiesTab::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        const bool entering = type == QEvent::Enter;
        QWidget* help = nullptr;
        // Entering a label closes another label's help first. The default suits lblXPCLast and
        // lblLTF; lblCount closes pnlXPC instead, since pnlCount is its own help. Leaving closes
        // only the label's own panel.
        QWidget* hides = m_ui->pnlCount;
        if (watched == m_ui->lblXPCLast) {
            help = m_ui->pnlXPC;
        } else if (watched == m_ui->lblCount) {
            help = m_ui->pnlCount;
            hides = m_ui->pnlXPC;
        } else if (watched == m_ui->lblLTF) {
            help = m_ui->pnlLTF;
        }
        if (help) {
            if (entering) {
                hides->hide();
            }
            help->setVisible(entering);
        }
    } else if (type == QEvent::FocusIn) {
        if (watched == m_ui->orbxPTlU) {
            // A row already chosen is kept when the focus returns. Choosing row 0 also fires
            // currentRowChanged, which fills in the lock holder.
            if (m_ui->orbxPTlU->count() > 0 && m_ui->orbxPTlU->currentRow() < 0) {
                m_ui->orbxPTlU->setCurrentRow(0);
            }
            SpeakText(m_ui->orbxPTlU, kUnlockListHint);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(watched)) {
            memo->moveCursor(QTextCursor::Start);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
