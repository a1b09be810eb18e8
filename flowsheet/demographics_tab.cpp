/*
 * Connects the Demographics tab's widgets to the patient record and the server. The session from
 * attach() has to be in place before the chart, the percent in goal or a reminder is handled,
 * because those paths use its pointers unchecked. The time in range is computed from the points
 * the chart holds, the record's visit goals and the current scope, and is refreshed when points or
 * scope change. A reminder is checked, written into the session's record, then either left there
 * for the visit or filed at once, after which the window is asked to close.
 */
#include "demographics_tab.h"

#include "broker/wire_pack.h"
#include "common/alert_box.h"
#include "common/date_text.h"
#include "common/filed_text.h"
#include "common/screen_reader.h"
#include "flowsheet/inr_chart.h"
#include "flowsheet/model/ttr.h"
#include "ui_demographics_tab.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace tolvane {

namespace {

// The caption doubles as state: btnRemindClick compares the button's text with this constant to
// decide whether the date box starts at today, so the two must agree down to the ampersand.
const QString kSetReminder = QStringLiteral("Set &Reminder");
const QString kViewReminder = QStringLiteral("View &Reminder");
const QColor kReminderYellow(255, 246, 170);

} // namespace

// setUpNewPatient joins the elements with line feeds, so one element is one line on screen and a
// sentence split over two elements stays split there.
const QStringList TDemographicsTab::kNewPatientInstructions{
    QString(),
    QStringLiteral(
        "Items in Yellow & tagged with an asterisk (*) on each tab should be addressed."),
    QString(),
    QStringLiteral("Go to the Pt Preferences tab to enter background information and Special "),
    QStringLiteral("Instructions/Risks."),
    QString(),
    QStringLiteral("To enter flow sheet data for this visit, complete the fields in the Enter "),
    QStringLiteral(
        "Information tab, including the warfarin pill strength/daily dosing.  Then proceed "),
    QStringLiteral("to Exit tab to finish the visit."),
    QString(),
    QStringLiteral(
        "Exit by choosing either 'Temp Save'  or 'Complete Visit'.  Temp Save will allow for "),
    QStringLiteral("the information to be completed/changed at a later time; Complete Visits are "),
    QStringLiteral("finished flowsheet entries."),
    QString(),
    QStringLiteral(
        "From the EXIT tab you can print letters, order labs, and complete Harlo data.  "),
    QStringLiteral("Note that lab orders must then be signed in Zantrel."),
};

TDemographicsTab::TDemographicsTab(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TDemographicsTab>()) {
    m_ui->setupUi(this);
    QPalette yellow = m_ui->pnlRemind->palette();
    // The palette is a copy, so the colour takes effect only once it is set back on the panel.
    yellow.setColor(QPalette::Window, kReminderYellow);
    m_ui->pnlRemind->setPalette(yellow);
    m_ui->dtpRemind->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    m_ui->chrtINR->setFocusPolicy(Qt::ClickFocus);
    // Qt wraps a tool tip only when it is rich text, so the plain explanation is converted first.
    m_ui->lblTTR->setToolTip(Qt::convertFromPlainText(TtrMethodText(), Qt::WhiteSpaceNormal));
    // Runs before attach(): with no record and no clock in the session, updateTtr and today() use
    // their fallbacks.
    updateTtr();

    connect(m_ui->btnSwitch, &QPushButton::clicked, this, &TDemographicsTab::btnSwitchClick);
    connect(m_ui->btnRemind, &QPushButton::clicked, this, &TDemographicsTab::btnRemindClick);
    connect(m_ui->btnRemCan, &QPushButton::clicked, this, &TDemographicsTab::btnRemCanClick);
    connect(m_ui->btnRemOK, &QPushButton::clicked, this, &TDemographicsTab::btnRemOKClick);
    connect(m_ui->btnRemClear, &QPushButton::clicked, this, &TDemographicsTab::btnRemClearClick);
    connect(m_ui->btnCloseInstr, &QPushButton::clicked, this,
            &TDemographicsTab::btnCloseInstrClick);
    // The signal covers the whole application, so onFocusChanged has to pick out the moves that
    // concern the reminder panel.
    connect(qApp, &QApplication::focusChanged, this, &TDemographicsTab::onFocusChanged);
    m_ui->memNewPtInst->installEventFilter(this);
}

TDemographicsTab::~TDemographicsTab() = default;

void TDemographicsTab::attach(RecordSession session) {
    m_session = std::move(session);
}

TInrChart* TDemographicsTab::chart() const {
    return m_ui->chrtINR;
}

QDate TDemographicsTab::today() const {
    return m_session.today ? m_session.today() : QDate::currentDate();
}

void TDemographicsTab::showHct(const LastHct& hct) {
    m_ui->lblHCT->setText(hct.value);
    m_ui->lblHCTdate->setText(hct.date);
    m_ui->gbxLastHCT->setTitle(hct.caption());
}

QString TDemographicsTab::hctDateText() const {
    return m_ui->lblHCTdate->text();
}

void TDemographicsTab::showChart() {
    const PatientRecord& record = *m_session.record;
    m_ui->chrtINR->setPoints(ChartPoints(record.localInrs.points, record.outsideInrs.points));
    // The larger of the two maxima leaves room for both series: 5 for local and 8 for outside INRs
    // gives an axis up to 8.
    m_ui->chrtINR->setAxisMaximum(
        std::max(record.localInrs.axisMaximum, record.outsideInrs.axisMaximum));
    // Must follow setPoints, because updateTtr takes its points back from the chart.
    updateTtr();
}

void TDemographicsTab::setGoal(const QString& goal) {
    // The time in range is measured against the goals the entries carry, not this one.
    m_ui->chrtINR->setGoal(goal);
}

void TDemographicsTab::goalChangedByUser(const QString& goal) {
    setGoal(goal);
    m_ui->lblPCgoal->setEnabled(false);
}

void TDemographicsTab::updateTtr() {
    static const VisitGoals kNone;
    // An empty set of goals stands in while no record is attached.
    const VisitGoals& goals = m_session.record ? m_session.record->visitGoals : kNone;
    m_ui->lblTTR->setText(TtrText(m_ui->chrtINR->points(), goals, {today(), m_scope.stableOnly}));
}

QString TDemographicsTab::ttrText() const {
    return m_ui->lblTTR->text();
}

void TDemographicsTab::readPercentInGoal() {
    // The same m_scope supplies the flag sent to the server, the group's caption and the filter
    // for the time in range, which keeps the three in step.
    const PercentInGoal percent = ReadPercentInGoal(m_session.call(
        QStringLiteral("TOLV1 PCGOAL"), {m_session.patient->patientNumber, m_scope.flag()}));
    m_ui->gbxPC->setTitle(m_scope.caption());
    m_ui->lblPCgoal->setText(percent.percent);
    m_ui->lbldenom->setText(percent.denominator);
    // Stable visits or all, as percent in goal counts them.
    updateTtr();
}

void TDemographicsTab::btnSwitchClick() {
    m_scope = m_scope.switched();
    readPercentInGoal();
    // Spoken after the reading, so that the new caption and figures are heard; the denominator
    // comes before the percentage.
    if (ScreenReaderActive()) {
        SpeakText(m_ui->gbxPC, m_ui->gbxPC->title());
        SpeakText(m_ui->lbldenom, m_ui->lbldenom->text());
        SpeakText(m_ui->lblPCgoal, m_ui->lblPCgoal->text());
    }
}

void TDemographicsTab::showShowRate(const ShowRate& rate) {
    m_ui->lblRSR->setText(rate.rate);
    m_ui->lblPctOfVisits->setText(rate.ofVisits);
}

void TDemographicsTab::showReminder() {
    const PatientRecord& record = *m_session.record;
    m_ui->memRemind->setPlainText(record.record.reminderLines.join(QLatin1Char('\n')));
    // In other states the date box and the button's caption are left as they are, and only the
    // text is filled in.
    if (record.reminder.state == ReminderState::set ||
        record.reminder.state == ReminderState::due) {
        m_ui->dtpRemind->setDate(record.reminder.date);
        m_ui->btnRemind->setText(kViewReminder);
    }
}

QStringList TDemographicsTab::reminderLines() const {
    // An empty box splits into one empty string, which the removal below drops, so no text gives
    // an empty list. "Call", an empty line and "INR" give two lines.
    QStringList lines = m_ui->memRemind->toPlainText().split(QLatin1Char('\n'));
    // The record keeps a reminder up to its first empty line: blank lines would lose the rest.
    lines.removeAll(QString());
    return lines;
}

void TDemographicsTab::ShowDueReminder() {
    Reminder& reminder = m_session.record->reminder;
    if (reminder.state != ReminderState::due) {
        return;
    }
    // Once per run: the state moves on before the box can let another activation in.
    reminder.state = ReminderState::set;
    AlertBox(reminder.message, QStringLiteral("Reminder"), kMbIconInformation);
}

void TDemographicsTab::btnRemindClick() {
    m_ui->pnlRemind->show();
    // An existing reminder keeps its date in the box; a new one starts at today, which the user
    // then moves forward.
    if (m_ui->btnRemind->text() == kSetReminder) {
        m_ui->dtpRemind->setDate(today());
    }
    m_ui->dtpRemind->setFocus(Qt::OtherFocusReason);
}

void TDemographicsTab::btnRemCanClick() {
    // Only the panel goes away: the record's reminder is untouched and the typed text stays in the
    // box.
    m_ui->pnlRemind->hide();
}

void TDemographicsTab::btnRemOKClick() {
    const QStringList lines = reminderLines();
    const QDate date = m_ui->dtpRemind->date();
    // Each problem returns with the panel still open and the record unchanged, so the entry can be
    // corrected and OK pressed again.
    switch (CheckReminderEntry(lines, date, today())) {
    case ReminderEntryProblem::noText:
        AlertBox(QStringLiteral("Please enter the reminder text"),
                 QStringLiteral("Reminder Text Needed"), kMbIconWarning);
        return;
    case ReminderEntryProblem::notInFuture:
        AlertBox(QStringLiteral("Reminder date must be in the future"),
                 QStringLiteral("Future Dates Only"), kMbIconWarning);
        return;
    case ReminderEntryProblem::tooLong:
        AlertBox(QStringLiteral("The reminder text is too long to be filed.\r\nPlease shorten it "
                                "to at most %1 characters.")
                     .arg(broker::kLongestWireValue),
                 QStringLiteral("Reminder Too Long"), kMbIconWarning);
        return;
    case ReminderEntryProblem::none:
        break;
    }
    // The lines travel joined with "^": a caret would file one line as two.
    if (const auto problem =
            FiledTextProblem(lines.join(QLatin1Char('\n')), QStringLiteral("Reminder Text"))) {
        AlertBox(*problem, kFiledTextCaption, kMbIconWarning);
        m_ui->memRemind->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The record is updated before the question about leaving, so the reminder is kept for the
    // visit when the user stays or the server refuses it.
    Reminder& reminder = m_session.record->reminder;
    reminder.state = ReminderState::set;
    reminder.date = date;
    reminder.lines = lines;
    m_ui->pnlRemind->hide();
    m_ui->btnRemind->setText(kViewReminder);
    AlertBox(QStringLiteral("Reminder Set"), QStringLiteral("Reminder Complete"),
             kMbIconInformation);
    const PatientContext& patient = *m_session.patient;
    // For a new patient it ends here, with the reminder held in the record and no offer to file it
    // separately.
    if (patient.newPatient) {
        return;
    }
    if (AlertBox(QStringLiteral("Do you want to EXIT the program at this time?"),
                 QStringLiteral("Exit Now?"), kMbYesNo | kMbIconQuestion) != kIdYes) {
        // Filed with the visit.
        return;
    }
    // The lines "Call" and "Check INR" are sent as the one value "Call^Check INR".
    const FilingAnswer answer = ReadFilingAnswer(m_session.fileRemote(
        QStringLiteral("TOLV2 REMIND"),
        {patient.patientNumber, ShortDateText(date), lines.join(QLatin1Char('^'))}));
    if (answer.refused) {
        // The reminder stays set on the screen, to be filed with the visit.
        AlertBox(FilingRefusedText(QStringLiteral("The reminder"), answer.reason, {}),
                 kFilingRefusedCaption, kMbIconError);
        return;
    }
    // Reached only when the filing was not refused, so the window is not asked to close over a
    // refused reminder.
    Q_EMIT exitRequested();
}

void TDemographicsTab::btnRemClearClick() {
    // The state becomes cleared and nothing is sent from here; the message below tells the user
    // that the removal waits for completion.
    m_session.record->reminder = Reminder{ReminderState::cleared, QDate(), QString(), {}};
    m_ui->memRemind->clear();
    m_ui->dtpRemind->setDate(today());
    m_ui->pnlRemind->hide();
    // Back to the "set" caption, so the next click on the button starts from today again.
    m_ui->btnRemind->setText(kSetReminder);
    AlertBox(QStringLiteral("Reminder will be eliminated upon completion."),
             QStringLiteral("Reminder Cleared"), kMbIconWarning);
}

void TDemographicsTab::setUpNewPatient() {
    m_ui->memNewPtInst->setPlainText(kNewPatientInstructions.join(QLatin1Char('\n')));
    m_ui->pnlNewPt->show();
    // A flip, not a hide: it relies on the items being in view beforehand, and btnCloseInstrClick
    // makes the matching second flip. An unpaired call would leave the tab the wrong way round.
    ToggleDemVisible();
}

void TDemographicsTab::ToggleDemVisible() {
    for (QWidget* item : std::initializer_list<QWidget*>{
             m_ui->btnRemind, m_ui->chrtINR, m_ui->gbxLastHCT, m_ui->gbxPC, m_ui->gbxShow}) {
        // isVisibleTo asks whether the item would show if the tab did. isVisible would be false
        // for all items while the tab itself is hidden, and the flip would then show them instead
        // of hiding them.
        item->setVisible(!item->isVisibleTo(this));
    }
}

void TDemographicsTab::btnCloseInstrClick() {
    m_ui->pnlNewPt->hide();
    ToggleDemVisible();
    // The focus is placed explicitly, since the instructions that were being read are now hidden.
    m_ui->chrtINR->setFocus(Qt::OtherFocusReason);
}

void TDemographicsTab::makeTextsTabStops() {
    for (QWidget* text : std::initializer_list<QWidget*>{
             m_ui->lbldenom, m_ui->lblPCgoal, m_ui->lblTTR, m_ui->lblPctOfVisits, m_ui->lblRSR,
             m_ui->lblHCT, m_ui->lblHCTdate, m_ui->chrtINR}) {
        SetReaderTabStop(text, true);
    }
    m_ui->memNewPtInst->setFocusPolicy(Qt::StrongFocus);
}

void TDemographicsTab::onFocusChanged(QWidget* old, QWidget* now) {
    const QWidget* panel = m_ui->pnlRemind;
    // Speaks only on entry from outside: moving between the date and the text inside the panel
    // stays silent. A null old widget, as when focus returns from another program, counts as
    // outside.
    if (now && panel->isAncestorOf(now) && !(old && panel->isAncestorOf(old))) {
        SpeakText(m_ui->dtpRemind, QStringLiteral("Enter the date of the Reminder."));
    }
}

bool TDemographicsTab::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->memNewPtInst && event->type() == QEvent::FocusIn) {
        // The cursor goes to the top, so that reading starts at the first line. The event is still
        // passed on below, and the box takes the focus as usual.
        m_ui->memNewPtInst->moveCursor(QTextCursor::Start);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
