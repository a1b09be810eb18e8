/*
 * Moves the patient's standing data between the shared PatientRecord and the controls of one page.
 * The window calls attach first, then showRecord to fill the page, and createBridgeCommentDialog
 * once the load has ended. Edits stay in the controls until btnCUpdateClick reads them, checks
 * them, writes them to the record and emits the signals; the no-draw days are the exception, as
 * each toggled day box writes them to the record at once. Bridging comments live in a dialog made
 * on first use, with m_loadedBridging standing in for it until then. Much depends on which signal
 * a control is connected to: toggled also fires when code sets a box, clicked does not.
 */
#include "preferences_tab.h"

#include "bridge_comment_dlg.h"
#include "common/alert_box.h"
#include "common/date_text.h"
#include "common/lookup_controls.h"
#include "flowsheet/header_panel.h"
#include "flowsheet/memo_lines.h"
#include "ui_preferences_tab.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace tolvane {

namespace {

// The boxes whose exit events check that they are filled.
constexpr StandingBox kRequiredBoxes[] = {StandingBox::startDate, StandingBox::orientationDate,
                                          StandingBox::duration};

// A text box that may be typed in is white; one that may not takes the given colour.
void SetEditable(QWidget& box, bool editable, QPalette::ColorRole greyRole) {
    // Setting all three colour groups here ties the box's look to its enabled state; the grey
    // comes from the application's palette, not from the box, whose own palette earlier calls have
    // changed.
    box.setEnabled(editable);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Active, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
    palette.setColor(QPalette::Disabled, QPalette::Base,
                     QApplication::palette().color(QPalette::Active, greyRole));
    box.setPalette(palette);
}

} // namespace

TPreferencesTab::TPreferencesTab(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TPreferencesTab>()) {
    m_ui->setupUi(this);
    Ui::TPreferencesTab& ui = *m_ui;
    // "Undetermined" is set by the load and by discharge, but never shown.
    ui.ckbNoStop->hide();
    ui.pnlRestrict->hide();
    ui.ckbBridgeComments->hide();
    // Called directly because a box that starts unchecked emits no toggled. It runs before the
    // memo signals are connected, so clearing memPeople here does not set m_personsEdited.
    ckbPmsgClick(false);
    setStopDateEditable(false);

    connect(ui.memSpInE, &QPlainTextEdit::textChanged, this,
            [this] { m_instructionsEdited = true; });
    connect(ui.memRisk, &QPlainTextEdit::textChanged, this, [this] { m_risksEdited = true; });
    connect(ui.memPeople, &QPlainTextEdit::textChanged, this, [this] { m_personsEdited = true; });
    connect(ui.ckbPmsg, &QCheckBox::toggled, this, &TPreferencesTab::ckbPmsgClick);
    connect(ui.ckbRestrict, &QCheckBox::toggled, this, &TPreferencesTab::ckbRestrictClick);
    // The draw-day check takes the no-draw days from the boxes as they stand.
    for (QCheckBox* day : dayBoxes()) {
        // Runs for changes made by code as well, so showRecord blocks the signal and btnRCanClick
        // puts the days back afterwards. Before attach there is no record to write to.
        connect(day, &QCheckBox::toggled, this, [this] {
            if (m_session.record) {
                m_session.record->noDrawDays = NoDrawDaysFromBoxes(checkedDays());
            }
        });
    }
    connect(ui.btnROK, &QPushButton::clicked, this, &TPreferencesTab::btnROKClick);
    connect(ui.btnRCan, &QPushButton::clicked, this, &TPreferencesTab::btnRCanClick);
    // Clicks only: what the load sets runs no handler (the dialog does not exist yet then).
    connect(ui.ckbBridging, &QCheckBox::clicked, this, &TPreferencesTab::ckbBridgingClick);
    connect(ui.ckbBridgeComments, &QCheckBox::clicked, this,
            &TPreferencesTab::ckbBridgeCommentsClick);
    connect(ui.ckbDC, &QCheckBox::clicked, this, &TPreferencesTab::ckbDCClick);
    connect(ui.btnCUpdate, &QPushButton::clicked, this, &TPreferencesTab::btnCUpdateClick);

    for (const StandingBox box : kRequiredBoxes) {
        boxOf(box)->installEventFilter(this);
    }
}

// Defined here, where Ui::TPreferencesTab is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
TPreferencesTab::~TPreferencesTab() = default;

void TPreferencesTab::attach(RecordSession session) {
    m_session = std::move(session);
}

// Without a clock in the session the computer's date is used.
QDate TPreferencesTab::today() const {
    return m_session.today ? m_session.today() : QDate::currentDate();
}

bool TPreferencesTab::newPatient() const {
    return m_session.patient && m_session.patient->newPatient;
}

// Only the four single-line boxes are found here; for the memos and the bridging comments the
// result is nullptr. The entries of kRequiredBoxes all have a box, so the exit events use the
// result unchecked.
QLineEdit* TPreferencesTab::boxOf(StandingBox box) const {
    switch (box) {
    case StandingBox::startDate:
        return m_ui->edtSDate;
    case StandingBox::orientationDate:
        return m_ui->edtODate;
    case StandingBox::duration:
        return m_ui->edtDur;
    case StandingBox::stopDate:
        return m_ui->edtStop;
    default:
        return nullptr;
    }
}

// Bridging comments have no box on the page, so a problem with them focuses the check box that
// leads to their dialog.
QWidget* TPreferencesTab::focusTargetOf(StandingBox box) const {
    switch (box) {
    case StandingBox::persons:
        return m_ui->memPeople;
    case StandingBox::specialInstructions:
        return m_ui->memSpInE;
    case StandingBox::risks:
        return m_ui->memRisk;
    case StandingBox::bridgingComments:
        return m_ui->ckbBridging;
    default:
        return boxOf(box);
    }
}

// Needs an attached session with a record. The order of the steps matters, since several setters
// run this tab's own handlers.
void TPreferencesTab::showRecord() {
    const PatientRecord& record = *m_session.record;
    const PreferenceChoices& choices = record.preferences;
    const StandingData& standing = record.standing;
    Ui::TPreferencesTab& ui = *m_ui;

    ui.ckbAMmeds->setChecked(choices.morningMeds);
    ui.ckbMsg->setChecked(choices.messageMachine);
    ui.ckbSA->setChecked(choices.signedAgreement);
    // Has to come before the persons are filled in: a change to unchecked runs ckbPmsgClick, which
    // empties memPeople.
    ui.ckbPmsg->setChecked(choices.personsAllowed);
    // Filling the memos sets the edited marks through textChanged, so the marks held in the record
    // are assigned only after all three are filled.
    SetMemoLines(*ui.memPeople, record.record.people);
    SetMemoLines(*ui.memSpInE, standing.specialInstructions.lines);
    SetMemoLines(*ui.memRisk, standing.risks.lines);
    // The load's filling counts as a change only where it put lines in.
    m_instructionsEdited = standing.specialInstructions.edited;
    m_risksEdited = standing.risks.edited;
    m_personsEdited = standing.personsEdited;
    ui.ckbIncludeRisksInNote->setChecked(standing.includeRisksInNote);

    // Complex wins if both flags are set. With neither set, both buttons end up unchecked, which
    // is also how discharge leaves them.
    if (choices.complex) {
        ui.rbComp->setChecked(true);
    } else if (choices.standard) {
        ui.rbStand->setChecked(true);
    } else {
        uncheckComplexity();
    }
    // setChecked does not emit clicked, so ckbDCClick stays out of it: the loaded stop date is not
    // replaced by today's and no dischargeChanged goes out. The enabled states therefore need the
    // separate call that follows.
    ui.ckbDC->setChecked(choices.discharged);
    showDischargeState(choices.discharged);

    ui.edtSDate->setText(standing.startDate);
    ui.edtODate->setText(standing.orientationDate);
    ui.edtDur->setText(standing.duration);
    ui.edtStop->setText(standing.stopDate);
    ui.ckbNoStop->setChecked(record.header.stopIndefinite());

    // As the load read them: its label and text stay until the user changes the days.
    const NoDrawDays noDraw = record.noDrawDays;
    const auto days = dayBoxes();
    for (std::size_t day = 0; day < days.size(); ++day) {
        // Unblocked, the first box to change would replace the record's days with what the
        // half-filled boxes say.
        const QSignalBlocker quiet(days[day]);
        days[day]->setChecked(noDraw.days[day]);
    }
    if (noDraw.present()) {
        ui.ckbRestrict->setChecked(true);
        ui.btnROK->setText(QStringLiteral("&Revise"));
    }

    ui.ckbBridging->setChecked(standing.bridgingEligible);
    m_loadedBridging = standing.bridgingComments;
    ui.ckbBridgeComments->setVisible(!m_loadedBridging.isEmpty());
    // Kept as the baseline that CheckStandingData compares with at Apply.
    m_loaded = standing;

    if (newPatient()) {
        MarkRequired(ui.edtODate, ui.lblOrientationDate);
        MarkRequired(ui.edtDur, ui.lblDuration);
        MarkRequired(ui.rbStand, ui.rbStand);
        MarkRequired(ui.rbComp, ui.rbComp);
    }
}

// The first parent is kept; later calls change nothing.
void TPreferencesTab::createBridgeCommentDialog(QWidget* parent) {
    if (m_bridgeParent == nullptr) {
        m_bridgeParent = parent;
    }
}

// Gives nullptr until the parent is known, so callers have to test the result. Once made, the
// dialog belongs to that parent, which deletes it, and every later call returns the same one.
TBridgeCommentDlg* TPreferencesTab::bridgeCommentDialog() {
    if (m_bridgeDialog == nullptr && m_bridgeParent != nullptr) {
        m_bridgeDialog = new TBridgeCommentDlg(m_bridgeParent);
        // Filed back unchanged unless the user edits them.
        m_bridgeDialog->setLines(m_loadedBridging);
    }
    return m_bridgeDialog;
}

PreferenceChoices TPreferencesTab::typedChoices() const {
    const Ui::TPreferencesTab& ui = *m_ui;
    PreferenceChoices c;
    c.morningMeds = ui.ckbAMmeds->isChecked();
    c.messageMachine = ui.ckbMsg->isChecked();
    c.signedAgreement = ui.ckbSA->isChecked();
    c.standard = ui.rbStand->isChecked();
    c.complex = ui.rbComp->isChecked();
    c.discharged = ui.ckbDC->isChecked();
    c.personsAllowed = ui.ckbPmsg->isChecked();
    c.persons = MemoLines(*ui.memPeople);
    return c;
}

StandingData TPreferencesTab::typedStanding() const {
    const Ui::TPreferencesTab& ui = *m_ui;
    StandingData s;
    s.startDate = ui.edtSDate->text();
    s.stopDate = ui.edtStop->text();
    s.duration = ui.edtDur->text();
    s.orientationDate = ui.edtODate->text();
    s.specialInstructions = {MemoLines(*ui.memSpInE), m_instructionsEdited};
    s.risks = {MemoLines(*ui.memRisk), m_risksEdited};
    s.includeRisksInNote = ui.ckbIncludeRisksInNote->isChecked();
    s.personsEdited = m_personsEdited;
    s.bridgingEligible = ui.ckbBridging->isChecked();
    // Once the dialog exists its memo is the source, even when it has been emptied; before that
    // the loaded comments go back as they came.
    s.bridgingComments = m_bridgeDialog ? m_bridgeDialog->lines() : m_loadedBridging;
    return s;
}

QPushButton* TPreferencesTab::saveExitButton() const {
    return m_ui->btnSExit;
}

// Works on copies of the page, so a failed check returns with the record untouched.
// ApplyPreferences then derives the header values, and the record is written before the signals go
// out, so that a slot reading it finds the new values.
bool TPreferencesTab::btnCUpdateClick() {
    PreferenceChoices choices = typedChoices();
    StandingData standing = typedStanding();
    // Persons no longer allowed are left out of the check and cannot hold up Apply.
    const QStringList persons = choices.personsAllowed ? choices.persons : QStringList();
    if (const auto problem = CheckStandingData(standing, persons, m_loaded, today())) {
        AlertBox(problem->text, problem->caption, kMbIconWarning);
        focusTargetOf(problem->box)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const AppliedPreferences applied = ApplyPreferences(choices);
    // Unchecking the box empties the memo through ckbPmsgClick, but choices was read earlier and
    // has to be brought in line by hand.
    if (applied.uncheckPersons) {
        m_ui->ckbPmsg->setChecked(false);
        choices.personsAllowed = false;
        choices.persons.clear();
    }
    // Emptying the memo counts as an edit through textChanged. Example: the user unchecks ckbPmsg,
    // the text goes and m_personsEdited turns true; it is reset here so that the persons are not
    // filed. It must follow the unchecking above, and standing, read before it, then takes the
    // final mark.
    if (!choices.personsAllowed) {
        m_personsEdited = false;
    }
    standing.personsEdited = m_personsEdited;

    PatientRecord& record = *m_session.record;
    record.preferences = choices;
    record.applied = applied;
    record.standing = standing;
    Q_EMIT amMedsChanged(applied.morningMedsShown);
    Q_EMIT preferencesApplied(applied);
    // Only a reminder: everything has been taken by now, so the result is still true and the user
    // may leave the tab.
    if (applied.askForPersons) {
        AlertBox(QStringLiteral("Please enter person(s) allowed to take message"),
                 QStringLiteral("Identify Person(s)"), kMbIconWarning);
    }
    return true;
}

// Unchecking discards the names for good; checking again offers an empty memo, not the earlier
// text.
void TPreferencesTab::ckbPmsgClick(bool checked) {
    SetEditable(*m_ui->memPeople, checked, QPalette::Button);
    m_ui->memPeople->setReadOnly(!checked);
    if (!checked) {
        m_ui->memPeople->clear();
    }
}

// ---- Draw days

void TPreferencesTab::ckbRestrictClick(bool checked) {
    // Shows or hides the panel only; the days in the record stay as they are.
    m_ui->pnlRestrict->setVisible(checked);
}

// The position is the index into NoDrawDays::days, Monday being 0. Monday and Thursday checked
// give {true, false, false, true, false}, filed as the text "14" with the label "Mon Thurs".
std::array<QCheckBox*, 5> TPreferencesTab::dayBoxes() const {
    return {m_ui->ckbRM, m_ui->ckbRT, m_ui->ckbRW, m_ui->ckbRTh, m_ui->ckbRF};
}

std::array<bool, 5> TPreferencesTab::checkedDays() const {
    std::array<bool, 5> days{};
    const auto boxes = dayBoxes();
    for (std::size_t day = 0; day < boxes.size(); ++day) {
        days[day] = boxes[day]->isChecked();
    }
    return days;
}

void TPreferencesTab::btnROKClick() {
    m_ui->btnROK->setText(QStringLiteral("&Revise"));
    PatientRecord& record = *m_session.record;
    // Toggled boxes have already written their days, but a loaded restriction that nobody touched
    // still has the label it was loaded with; this builds it anew from the boxes.
    record.noDrawDays = NoDrawDaysFromBoxes(checkedDays());
    AlertBox(QStringLiteral("Changes will be made upon completion of the visit."),
             QStringLiteral("Changes Applied on Completion"), kMbIconInformation);
    Q_EMIT noDrawDaysChanged(record.noDrawDays.label);
}

void TPreferencesTab::btnRCanClick() {
    Ui::TPreferencesTab& ui = *m_ui;
    // "X" closes the restriction without changing the days held.
    const NoDrawDays held = m_session.record->noDrawDays;
    // Hides the panel as well, through ckbRestrictClick.
    ui.ckbRestrict->setChecked(false);
    for (QCheckBox* day : dayBoxes()) {
        day->setChecked(false);
    }
    // Each box unchecked above has overwritten the record's days, hence the copy taken first. Only
    // the flags are then cleared: with Monday and Thursday held, text stays "14" while days
    // becomes all false.
    m_session.record->noDrawDays = held;
    m_session.record->noDrawDays.days = {};
    ui.btnROK->setText(QStringLiteral("&OK"));
    Q_EMIT drawRestrictionClosed();
}

// ---- Bridging

void TPreferencesTab::ckbBridgingClick(bool checked) {
    TBridgeCommentDlg* const dialog = bridgeCommentDialog();
    if (!dialog) {
        return;
    }
    // Unchecking empties the dialog without showing it; checking shows it, and Cancel empties it
    // too. After OK the lines stay in the dialog, where typedStanding picks them up.
    // m_loadedBridging is not touched, so View/Edit can still bring those comments back.
    if (!checked || !dialog->showModal()) {
        dialog->clearLines();
    }
}

void TPreferencesTab::ckbBridgeCommentsClick(bool checked) {
    TBridgeCommentDlg* const dialog = checked ? bridgeCommentDialog() : nullptr;
    if (!dialog) {
        return;
    }
    // With nothing loaded, the dialog opens with whatever it holds at the moment.
    if (!m_loadedBridging.isEmpty()) {
        dialog->setLines(m_loadedBridging);
    }
    if (dialog->showModal()) {
        m_loadedBridging = dialog->lines();
    } else {
        // The dialog keeps what was typed even when cancelled, and typedStanding would read it, so
        // the last accepted lines are put back.
        dialog->setLines(m_loadedBridging);
    }
    // The check box serves as a button and is released after each use. This emits no clicked, so
    // the handler does not run again.
    m_ui->ckbBridgeComments->setChecked(false);
}

// ---- Discharge

void TPreferencesTab::ckbDCClick(bool checked) {
    Ui::TPreferencesTab& ui = *m_ui;
    // The page and the listeners of dischargeChanged follow at once; the record's preferences and
    // standing data change only with Apply.
    showDischargeState(checked);
    if (checked) {
        ui.ckbNoStop->setChecked(false);
        ui.edtStop->setText(ShortDateText(today()));
        uncheckComplexity();
    } else {
        ui.edtStop->clear();
        // Undoing a discharge selects Standard, even if the patient was Complex before it.
        ui.rbStand->setChecked(true);
    }
    Q_EMIT dischargeChanged(checked);
}

void TPreferencesTab::checkDischarged() {
    // click() flips the box, so without this test a patient already discharged would be taken
    // back. setChecked would not do instead, as ckbDCClick listens to clicked.
    if (!m_ui->ckbDC->isChecked()) {
        m_ui->ckbDC->click();
    }
}

void TPreferencesTab::showDischargeState(bool discharged) {
    Ui::TPreferencesTab& ui = *m_ui;
    ui.edtDur->setEnabled(!discharged);
    setStopDateEditable(discharged);
    ui.rbStand->setEnabled(!discharged);
    ui.rbComp->setEnabled(!discharged);
}

void TPreferencesTab::setStopDateEditable(bool editable) {
    m_ui->lblStopDate->setEnabled(editable);
    SetEditable(*m_ui->edtStop, editable, QPalette::Midlight);
}

void TPreferencesTab::uncheckComplexity() {
    // Radio buttons of one group cannot all be unchecked while they exclude each other.
    for (QRadioButton* button : {m_ui->rbStand, m_ui->rbComp}) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

// ---- Exit events

void TPreferencesTab::boxExit(StandingBox box) {
    QLineEdit* edit = boxOf(box);
    // Not left after all: the tab was switched away, or the user came back, or a dialog is up.
    if (!edit->isVisible() || edit->hasFocus() || QApplication::activeModalWidget()) {
        return;
    }
    // The answer depends on the patient: an empty start date is reported for an existing one too,
    // an empty orientation date or duration only for a new one.
    if (const auto problem = EmptyBoxProblem(box, edit->text(), newPatient())) {
        AlertBox(problem->text, problem->caption, kMbIconWarning);
        edit->setFocus(Qt::OtherFocusReason);
    }
}

// Only watches: the base class gets each event afterwards, so focus changes and typing go on as
// usual. Focus losses that LeavesForAnotherControl does not count start no check.
bool TPreferencesTab::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut &&
        LeavesForAnotherControl(static_cast<QFocusEvent*>(event)->reason())) {
        for (const StandingBox box : kRequiredBoxes) {
            if (watched == boxOf(box)) {
                // After the focus has settled, so that the box can take it back.
                QTimer::singleShot(0, this, [this, box] { boxExit(box); });
            }
        }
    } else if (watched == m_ui->edtDur && event->type() == QEvent::KeyPress) {
        // Checked on the key press, before the box has handled the key.
        WarnAtCharacterLimit(*m_ui->edtDur, *static_cast<QKeyEvent*>(event),
                             QStringLiteral("Long Duration"));
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tolvane
