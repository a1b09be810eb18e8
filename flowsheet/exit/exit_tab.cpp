/*
 * Keeps the tab's controls and the visit's ExitChoices in step. Changes flow one way: a slot or a
 * setter alters a control, the control's signal fires, and the lambda connected in the constructor
 * copies the new value into the choices. The loading methods expect attach first, then
 * applyClinicConfiguration, then showRecord, which may end by applying a discharge. What is
 * enabled or visible is derived from member flags by updateEnabled and updateVisibility, so a
 * method changes its flag first and then calls them. Note and letter groups move between a lower
 * dialog area and a panel over the whole tab, tracked by m_fullTabGroup.
 */
#include "flowsheet/exit/exit_tab.h"

#include "common/alert_box.h"
#include "common/date_text.h"
#include "common/filed_text.h"
#include "encounter/harlo_set.h"
#include "ui_exit_tab.h"

#include <QApplication>
#include <QTimer>

namespace tolvane {

namespace {

constexpr int kPlus14 = 14;
constexpr int kPlus28 = 28;

} // namespace

// The controls are live before attach, so each lambda that writes to the session tests its pointer
// first. The starting time is set before the connections exist and so passes through no handler.
TExitTab::TExitTab(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::TExitTab>()) {
    m_ui->setupUi(this);
    Ui::TExitTab& ui = *m_ui;
    ui.pnlNoDraw->hide();
    ui.pnlFullTab->hide();
    ui.dtpAppTime->setTime(m_lastAcceptedTime);

    connect(ui.dtpNextApp, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (m_session.choices) {
            choices().nextDraw.date = date;
        }
    });
    connect(ui.dtpAppTime, &QTimeEdit::timeChanged, this, [this] {
        // With m_settingTime set, the acceptance check is skipped but the time still reaches the
        // choices below. When dtpAppTimeChange corrects the time, the nested signal and then this
        // one both store the corrected value.
        if (!m_settingTime) {
            dtpAppTimeChange();
        }
        if (m_session.choices) {
            choices().nextDraw.time =
                m_appointmentTimes ? std::optional(m_ui->dtpAppTime->time()) : std::nullopt;
        }
    });
    connect(ui.btnPlus14, &QToolButton::clicked, this, [this] { btnPlusClick(m_ui->btnPlus14); });
    connect(ui.btnPlus28, &QToolButton::clicked, this, [this] { btnPlusClick(m_ui->btnPlus28); });
    connect(ui.ckbPlusDay, &QCheckBox::toggled, this, [this](bool on) {
        if (m_session.choices) {
            choices().nextDraw.nextDayCallback = on;
        }
    });
    connect(ui.ckbINROrder, &QCheckBox::toggled, this, [this](bool on) {
        if (m_session.choices) {
            choices().nextDraw.orderInr = on;
        }
    });
    connect(ui.ckbCBC, &QCheckBox::toggled, this, [this](bool on) {
        if (m_session.choices) {
            choices().nextDraw.orderCbc = on;
        }
    });
    // A radio button toggles when it goes off as well as when it goes on, so readVisitType looks
    // at the whole set again instead of trusting the button that sent the signal.
    for (QRadioButton* button :
         {ui.rbPhoneS, ui.rbPhoneC, ui.rbOVisit, ui.rbSoffice, ui.rbOclass, ui.rbLetter}) {
        connect(button, &QRadioButton::toggled, this, &TExitTab::readVisitType);
    }
    connect(ui.ckbNone, &QCheckBox::toggled, this, [this](bool on) {
        if (m_session.choices) {
            choices().encounter.doNotFile = on;
        }
    });
    connect(ui.edtICD9, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_session.record) {
            m_session.record->primaryIcd9 = text;
        }
    });
    connect(ui.edtICD9, &QLineEdit::editingFinished, this, &TExitTab::edtICD9Exit);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        auto inPicker = [this](QWidget* w) {
            return w == m_ui->dtpNextApp || m_ui->dtpNextApp->isAncestorOf(w);
        };
        // Leaving the picker for another control of this window (its calendar is a window of
        // its own, a message box another).
        if (old && now && now->window() == window() && inPicker(old) && !inPicker(now)) {
            dtpNextAppExit();
        }
    });
    updateEnabled();
    updateVisibility();
}

// Defined here because the header only forward-declares Ui::TExitTab, and the unique_ptr needs the
// complete type to delete it.
TExitTab::~TExitTab() = default;

// The session's pointers are borrowed and must stay valid while the tab uses them. Without choices
// the tab stays detached and its controls write nothing for the visit.
void TExitTab::attach(ExitTabSession session) {
    m_session = std::move(session);
    if (!m_session.choices) {
        return;
    }
    // The visit starts as the tab shows it.
    NextDraw& draw = choices().nextDraw;
    // Setting a date equal to the one shown emits no signal, so the date is also copied by hand on
    // the next line. The other fields are copied for the same reason: nothing has changed yet.
    m_ui->dtpNextApp->setDate(today());
    draw.date = m_ui->dtpNextApp->date();
    draw.time = m_appointmentTimes ? std::optional(m_ui->dtpAppTime->time()) : std::nullopt;
    draw.nextDayCallback = m_ui->ckbPlusDay->isChecked();
    draw.orderInr = m_ui->ckbINROrder->isChecked();
    draw.orderCbc = m_ui->ckbCBC->isChecked();
    choices().encounter.doNotFile = m_ui->ckbNone->isChecked();
    readVisitType();
}

QDate TExitTab::today() const {
    return m_session.today ? m_session.today() : QDate::currentDate();
}

// ---- The load and the clinic

void TExitTab::applyClinicConfiguration() {
    if (!m_session.record || !m_session.record->config || !m_session.choices) {
        return;
    }
    const PatientRecord& record = *m_session.record;
    const ClinicConfig& c = *record.config;
    EncounterChoice& encounter = choices().encounter;

    m_encounterFiling = c.encounterFilingAllowed();
    // The codes are filled by position, and this order differs from the button order in
    // readVisitType. A new visit type has to be placed by the order used here.
    encounter.codes = {c.visitTypeSimplePhone,  c.visitTypeSubsequentOffice,
                       c.visitTypeComplexPhone, c.visitTypeOrientation,
                       c.visitTypeInitialOffice, c.visitTypeLetter};
    // The third clinic is the no-encounter clinic where encounters are filed, and the in-person
    // clinic again where they are not.
    encounter.clinics = {c.inPersonClinic, c.telephoneClinic,
                         m_encounterFiling ? c.noEncounterClinic : c.inPersonClinic};
    // The same condition as in setHistoricalEntry, so a change of clinic during a historical entry
    // keeps the tick. It replaces a tick set by hand or by checkDoNotFile.
    m_ui->ckbNone->setChecked(!m_encounterFiling || m_historical);

    // A configuration without orderable items leaves both flags as they were. A test that becomes
    // orderable again is not ticked here; for the INR, undoing a discharge does that.
    if (c.orderableItems) {
        m_inrOrderable = c.orderableItems->hasInrTest();
        m_cbcOrderable = c.orderableItems->hasCbcTest();
        // A test the clinic cannot order is not left asked for.
        if (!m_inrOrderable) {
            m_ui->ckbINROrder->setChecked(false);
        }
        if (!m_cbcOrderable) {
            m_ui->ckbCBC->setChecked(false);
        }
    }

    // Switching appointment times on or off does not change the time picker's value, so no signal
    // would update the choices. The time is therefore recomputed here: the picker's time, or none
    // where the clinic shows no times.
    m_appointmentTimes = c.appointmentTimesShown();
    choices().nextDraw.time =
        m_appointmentTimes ? std::optional(m_ui->dtpAppTime->time()) : std::nullopt;
    m_ui->lblICDPrim->setText(record.indicationCaptions.icdPrimLabel);
    updateEnabled();
    updateVisibility();
}

void TExitTab::showRecord() {
    if (!m_session.record) {
        return;
    }
    const PatientRecord& record = *m_session.record;
    if (m_session.patient && m_session.patient->newPatient) {
        const QDate visitDate = m_session.patient->visitDateValue(today());
        m_ui->dtpNextApp->setDate(visitDate.isValid() ? visitDate : today());
    } else {
        setNextDrawFromAppointment();
    }
    if (record.noDrawDays.present()) {
        showNoDrawDays(record.noDrawDays.label);
    }
    // Called only for a discharge. Passing false would tick the INR order again and reload the
    // header's appointment, overwriting the visit date just set for a new patient.
    if (record.preferences.discharged) {
        setDischarged(true);
    }
}

void TExitTab::setNextDrawFromAppointment() {
    // Callers make sure there is a record. Without a next appointment the date becomes today, and
    // without an appointment time the picker keeps the time it has.
    const RecordHeader& header = m_session.record->header;
    m_ui->dtpNextApp->setDate(header.nextAppointment ? header.nextAppointment->date : today());
    const QString mode = m_session.record->config ? m_session.record->config->appointmentTimeMode
                                                  : QString();
    if (const std::optional<QTime> time = header.appointmentTime(mode)) {
        // The loaded time is the one an unacceptable change goes back to.
        m_lastAcceptedTime = *time;
        // The flag keeps the loaded time out of dtpAppTimeChange, which could otherwise replace
        // it.
        m_settingTime = true;
        m_ui->dtpAppTime->setTime(*time);
        m_settingTime = false;
    }
}

void TExitTab::disableMissedAppointmentLetter() {
    // This only switches the button off; a record with an appointment leaves its state alone.
    if (!m_session.record || !m_session.record->header.nextAppointment) {
        m_ui->btnMA->setEnabled(false);
    }
}

void TExitTab::showPrimaryIcd9(const QString& code) {
    // Setting the text fires textChanged, which stores the code in the record. It does not fire
    // editingFinished, so the check in edtICD9Exit is not run on a code chosen this way.
    m_ui->edtICD9->setText(code);
}

// ---- What other tabs change here

void TExitTab::setHistoricalEntry(bool historical) {
    m_historical = historical;
    // When a historical entry is dropped at a clinic that files no encounters, this is false ||
    // true, and the box stays ticked.
    m_ui->ckbNone->setChecked(historical || !m_encounterFiling);
    updateEnabled();
}

void TExitTab::outsideInrAccepted() {
    m_ui->ckbINROrder->setChecked(false);
}

void TExitTab::setDischarged(bool discharged) {
    m_discharged = discharged;
    if (discharged) {
        m_ui->ckbINROrder->setChecked(false);
        m_ui->ckbCBC->setChecked(false);
    } else {
        // Undoing a discharge does not bring back the earlier ticks: the INR order returns if the
        // clinic can order it, the CBC stays off, and a draw date picked before the discharge
        // gives way to the loaded one.
        m_ui->ckbINROrder->setChecked(m_inrOrderable);
        m_ui->ckbCBC->setChecked(false);
        if (m_session.record) {
            setNextDrawFromAppointment();
        }
    }
    updateEnabled();
    updateVisibility();
}

void TExitTab::showNoDrawDays(const QString& daysText) {
    m_ui->lblNoDraw->setText(daysText);
    // The panel is also state: drawDayCheck passes on whether it is hidden, so showing or hiding
    // it changes the check and not just the display.
    m_ui->pnlNoDraw->show();
}

void TExitTab::hideNoDrawDays() {
    m_ui->pnlNoDraw->hide();
}

void TExitTab::checkDoNotFile() {
    m_ui->ckbNone->setChecked(true);
}

void TExitTab::setNextDrawDate(QDate date) {
    // The date reaches the choices through the picker's signal, but no draw-day check runs.
    m_ui->dtpNextApp->setDate(date);
}

void TExitTab::setCompletionButtonsEnabled(bool enabled) {
    m_completionButtons = enabled;
    updateEnabled();
}

void TExitTab::updateEnabled() {
    Ui::TExitTab& ui = *m_ui;
    ui.gbxHarlo->setEnabled(m_encounterFiling && !m_historical);
    ui.ckbINROrder->setEnabled(m_inrOrderable && !m_discharged);
    ui.ckbCBC->setEnabled(m_cbcOrderable && !m_discharged);
    ui.dtpAppTime->setEnabled(m_appointmentTimes);
    ui.btnTempSave->setEnabled(m_completionButtons && !m_historical);
    ui.btnComp->setEnabled(m_completionButtons);
}

void TExitTab::updateVisibility() {
    Ui::TExitTab& ui = *m_ui;
    // The full-tab group and m_visitGroupsShown are independent conditions. Hiding these widgets
    // directly elsewhere would be undone by the next call.
    const bool fullTab = m_fullTabGroup != nullptr;
    ui.pnlVisitGroups->setVisible(!fullTab);
    ui.pnlLower->setVisible(!fullTab);
    ui.pnlFullTab->setVisible(fullTab);
    ui.gbxReturnForINR->setVisible(m_visitGroupsShown && !m_discharged);
    ui.dtpNextApp->setVisible(!m_discharged);
    ui.dtpAppTime->setVisible(m_appointmentTimes);
    ui.gbxLabs->setVisible(m_visitGroupsShown);
    ui.gbxHarlo->setVisible(m_visitGroupsShown);
    ui.btnTempSave->setVisible(m_visitGroupsShown);
    ui.btnComp->setVisible(m_visitGroupsShown);
}

// ---- The buttons others connect

QPushButton* TExitTab::intakeNoteButton() const {
    // The tab connects none of these note, letter and completion buttons itself. It hands out
    // pointers for others to connect and keeps ownership.
    return m_ui->btnIntakeNote;
}

QPushButton* TExitTab::interimNoteButton() const {
    return m_ui->btnInterimNote;
}

QPushButton* TExitTab::dischargeNoteButton() const {
    return m_ui->btnDCstart;
}

QPushButton* TExitTab::missedAppointmentButton() const {
    return m_ui->btnMA;
}

QPushButton* TExitTab::completedVisitButton() const {
    return m_ui->btnCV;
}

QPushButton* TExitTab::tempSaveButton() const {
    return m_ui->btnTempSave;
}

QPushButton* TExitTab::completeVisitButton() const {
    return m_ui->btnComp;
}

// ---- The dialog area and what steps aside for it

QWidget* TExitTab::dialogArea() const {
    return m_ui->pnlDialogArea;
}

void TExitTab::addDialogGroup(QWidget* group) {
    // Hidden explicitly before it is added, because a layout shows a new child of a visible parent
    // unless the child was hidden on purpose. The layout also gives the group a new parent.
    group->hide();
    m_ui->layDialogArea->addWidget(group);
}

void TExitTab::showDialogGroup(QWidget* group) {
    // A group over the whole tab goes back to the lower area first, even when it is the one being
    // shown, so the rest of the tab reappears and the group opens below.
    if (m_fullTabGroup) {
        hideDialogGroup(m_fullTabGroup);
    }
    // Direct children only: hiding the controls nested inside a group would leave them hidden when
    // that group is next shown.
    for (QWidget* other : m_ui->pnlDialogArea->findChildren<QWidget*>(
             QString(), Qt::FindDirectChildrenOnly)) {
        if (other != group) {
            other->hide();
        }
    }
    if (group->parentWidget() != m_ui->pnlDialogArea) {
        m_ui->layDialogArea->addWidget(group);
    }
    group->show();
}

void TExitTab::showDialogGroupFullTab(QWidget* group) {
    // The old group has to return to the lower area before the new one moves in, or both would sit
    // in the full-tab layout. Calling this again for the same group keeps it in place.
    if (m_fullTabGroup && m_fullTabGroup != group) {
        hideDialogGroup(m_fullTabGroup);
    }
    for (QWidget* other : m_ui->pnlDialogArea->findChildren<QWidget*>(
             QString(), Qt::FindDirectChildrenOnly)) {
        other->hide();
    }
    m_ui->layFullTab->addWidget(group);
    // Set before updateVisibility, which reads it to hide the visit groups and the lower part.
    m_fullTabGroup = group;
    group->show();
    updateVisibility();
}

void TExitTab::hideDialogGroup(QWidget* group) {
    group->hide();
    if (group == m_fullTabGroup) {
        // Cleared before updateVisibility so that the rest of the tab comes back. A group already
        // in the lower area is simply hidden.
        m_fullTabGroup = nullptr;
        m_ui->layDialogArea->addWidget(group);
        updateVisibility();
    }
}

QWidget* TExitTab::shownDialogGroup() const {
    if (m_fullTabGroup) {
        return m_fullTabGroup;
    }
    for (QWidget* group : m_ui->pnlDialogArea->findChildren<QWidget*>(
             QString(), Qt::FindDirectChildrenOnly)) {
        // isHidden tells whether the group itself was hidden; isVisible would also be false for an
        // open group whenever the tab is not on the screen.
        if (!group->isHidden()) {
            return group;
        }
    }
    return nullptr;
}

void TExitTab::setLettNoteShown(bool shown) {
    m_ui->pnlLettNote->setVisible(shown);
}

bool TExitTab::lettNoteShown() const {
    return !m_ui->pnlLettNote->isHidden();
}

void TExitTab::setVisitGroupsShown(bool shown) {
    m_visitGroupsShown = shown;
    updateVisibility();
}

// ---- Handlers

bool TExitTab::drawDayCheck() {
    const QDate date = m_ui->dtpNextApp->date();
    const QString noDrawDays = m_session.record ? m_session.record->noDrawDays.text : QString();
    const DrawDayCheck check = CheckDrawDay(date, !m_ui->pnlNoDraw->isHidden(), noDrawDays);
    // An adjusted date is put in the picker before any warning opens, and it stays there even when
    // the check passes. Only a date that may not stay makes the result false; resetting it is left
    // to the caller.
    if (check.date != date) {
        m_ui->dtpNextApp->setDate(check.date);
    }
    if (!check.mayStay) {
        AlertBox(kNoDrawDayMessage, kNoDrawDayCaption, kMbIconWarning);
    }
    return check.mayStay;
}

void TExitTab::dtpNextAppExit() {
    // Focus moves while the warning is open can lead back here; the second call must not open
    // another warning.
    if (m_checkingDate) {
        return;
    }
    m_checkingDate = true;
    if (!drawDayCheck()) {
        // The fallback date is not checked here. The focus returns to the picker, so leaving it
        // again runs the check on that date too.
        const bool loaded = m_session.record && m_session.record->header.nextAppointment;
        m_ui->dtpNextApp->setDate(loaded ? m_session.record->header.nextAppointment->date
                                         : today());
        // After the warning the window gives the focus back where it was going; the picker
        // takes it once that is done.
        QTimer::singleShot(0, m_ui->dtpNextApp,
                           [this] { m_ui->dtpNextApp->setFocus(Qt::OtherFocusReason); });
        m_ui->dtpNextApp->update();
    }
    m_checkingDate = false;
}

void TExitTab::btnPlusClick(QObject* sender) {
    // A sender with any name other than btnPlus14 counts as 28 days.
    const int days = sender->objectName() == QLatin1String("btnPlus14") ? kPlus14 : kPlus28;
    const QString headerDate = m_session.headerInrDate ? m_session.headerInrDate() : QString();
    // A blank header date becomes an invalid QDate, passed on to QuickButtonDate together with
    // today.
    const QDate base = headerDate.trimmed().isEmpty() ? QDate() : ReadShortDate(headerDate, today());
    m_ui->dtpNextApp->setDate(QuickButtonDate(base, days, today()));
    // The warning only: the date stays until the picker is left.
    m_checkingDate = true;
    drawDayCheck();
    m_checkingDate = false;
    // Focus goes to the picker so that leaving it runs dtpNextAppExit, which does reset a date
    // that may not stay.
    m_ui->dtpNextApp->setFocus(Qt::OtherFocusReason);
}

void TExitTab::dtpAppTimeChange() {
    const AppointmentTimeChange change =
        ChangeAppointmentTime(m_ui->dtpAppTime->time(), m_lastAcceptedTime);
    // The accepted time is stored before the picker is corrected. The flag then stops the
    // correction from coming back into this method.
    m_lastAcceptedTime = change.lastAccepted;
    if (change.shown != m_ui->dtpAppTime->time()) {
        m_settingTime = true;
        m_ui->dtpAppTime->setTime(change.shown);
        m_settingTime = false;
    }
}

void TExitTab::readVisitType() {
    if (!m_session.choices) {
        return;
    }
    const Ui::TExitTab& ui = *m_ui;
    const std::pair<QRadioButton*, VisitType> buttons[] = {
        {ui.rbPhoneS, VisitType::phoneSimple},      {ui.rbPhoneC, VisitType::phoneComplex},
        {ui.rbOVisit, VisitType::initialOffice},    {ui.rbSoffice, VisitType::subsequentOffice},
        {ui.rbOclass, VisitType::orientationClass}, {ui.rbLetter, VisitType::letter},
    };
    // With no button checked the visit type is stored as none, so a cleared choice does not leave
    // the previous type behind.
    VisitType type = VisitType::none;
    for (const auto& [button, buttonType] : buttons) {
        if (button->isChecked()) {
            type = buttonType;
        }
    }
    choices().encounter.visitType = type;
}

void TExitTab::edtICD9Exit() {
    if (m_checkingIcd9) {
        return;
    }
    // The warning does not undo the entry: textChanged has already stored the text in the record,
    // and it stays in the field for correction. The flag covers the warning and the focus change,
    // either of which may end the editing again.
    if (const auto problem = PrimaryIcd9Problem(m_ui->edtICD9->text())) {
        m_checkingIcd9 = true;
        AlertBox(*problem, kFiledTextCaption, kMbIconWarning);
        m_ui->edtICD9->setFocus(Qt::OtherFocusReason);
        m_checkingIcd9 = false;
    }
}

} // namespace tolvane
