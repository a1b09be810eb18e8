/*
 * Moves an outside lab's results between the page's boxes and the visit's outside lab record. The
 * load methods fill both sides, OK runs the typed boxes through AcceptOutsideLab and carries out
 * the outcome it returns, and Cancel empties most of them again. When the outcome asks the
 * historical question, the Yes and No buttons finish what OK began. Header updates go through the
 * optional callbacks in EntryServices, while page changes are emitted as signals. Call attach
 * first, because nearly every other method uses the visit without checking it.
 */
#include "flowsheet/entry/outside_lab_tab.h"

#include "common/alert_box.h"
#include "common/date_text.h"
#include "common/screen_reader.h"
#include "flowsheet/model/history.h"
#include "flowsheet/model/record.h"
#include "flowsheet/model/visit.h"
#include "ui_outside_lab_tab.h"

namespace tolvane {

namespace {

// The header's caption has two states: btnYHxClick sets the old one, and dropHistoricalEntry puts
// the usual one back.
const QString kLastInrCaption = QStringLiteral("Last INR:");
const QString kOldInrCaption = QStringLiteral("Old INR:");
// Widths are counted in average characters of the page's font, so the boxes grow with it.
constexpr int kValueBoxChars = 8;
constexpr int kTextBoxChars = 30;

} // namespace

OutsideLabTab::OutsideLabTab(QWidget* parent) : QWidget(parent), m_ui(new Ui::OutsideLabTab) {
    m_ui->setupUi(this);
    Ui::OutsideLabTab& ui = *m_ui;
    const int charWidth = fontMetrics().averageCharWidth();
    for (QLineEdit* value : {ui.edtNewInr, ui.edtNewHCT}) {
        value->setMinimumWidth(charWidth * kValueBoxChars);
    }
    ui.edtLoc->setMinimumWidth(charWidth * kTextBoxChars);
    SetSpokenText(ui.edtNewInr, QStringLiteral("Outside INR"));
    SetSpokenText(ui.dtpINR, QStringLiteral("Date the outside lab was drawn"));
    SetSpokenText(ui.edtNewHCT, QStringLiteral("Outside HCT"));
    SetSpokenText(ui.edtLoc, QStringLiteral("Location of lab test"));
    SetSpokenText(ui.edtLPhone, QStringLiteral("Lab phone"));
    SetSpokenText(ui.edtLFax, QStringLiteral("Lab fax"));

    connect(ui.btnINRClose, &QPushButton::clicked, this, &OutsideLabTab::btnINRCloseClick);
    connect(ui.btnCancel, &QPushButton::clicked, this, &OutsideLabTab::btnCancelClick);
    connect(ui.btnYHx, &QPushButton::clicked, this, &OutsideLabTab::btnYHxClick);
    connect(ui.btnNHx, &QPushButton::clicked, this, &OutsideLabTab::btnNHxClick);
    // clicked fires for the user's choice but not for setChecked, so code that checks a fee button
    // must call rbFeeClick itself.
    for (QRadioButton* fee : {ui.rbFeeNo, ui.rbFeePrim, ui.rbFeeSec}) {
        connect(fee, &QRadioButton::clicked, this, &OutsideLabTab::rbFeeClick);
    }
}

OutsideLabTab::~OutsideLabTab() = default;

void OutsideLabTab::attach(Visit& visit, EntryServices services) {
    m_visit = &visit;
    m_services = std::move(services);
}

QDate OutsideLabTab::today() const {
    // Without a clock from the services, the workstation's date is used.
    return m_services.today ? m_services.today() : QDate::currentDate();
}

// ---- The record load's hand-over

void OutsideLabTab::setLabDate(QDate date) {
    if (date.isValid()) {
        m_ui->dtpINR->setDate(date);
    }
    // The picker is read back, so an invalid date leaves the visit with the date already
    // displayed, not an empty one.
    m_visit->outsideLab.fields.date = m_ui->dtpINR->date();
}

void OutsideLabTab::takeLastEntry(const EntryLine& lastEntry) {
    OutsideLabFields& fields = m_visit->outsideLab.fields;
    // fields refers into the same lab that this call updates, so the three boxes below show the
    // values as they stand after it.
    TakeLastEntryLab(m_visit->outsideLab, lastEntry);
    m_ui->edtLoc->setText(fields.location);
    m_ui->edtLPhone->setText(fields.phone);
    m_ui->edtLFax->setText(fields.fax);
}

void OutsideLabTab::resumeLab(const QString& location, const QString& phone, const QString& fax,
                              const std::optional<QString>& inr, QDate date) {
    OutsideLabFields& fields = m_visit->outsideLab.fields;
    fields.location = location;
    fields.phone = phone;
    fields.fax = fax;
    m_ui->edtLoc->setText(location);
    m_ui->edtLPhone->setText(phone);
    m_ui->edtLFax->setText(fax);
    // Without a saved INR, the INR and the lab date stay as they were, even if a date was passed.
    // The lab is not marked accepted here.
    if (inr) {
        fields.inr = *inr;
        m_ui->edtNewInr->setText(*inr);
        if (date.isValid()) {
            m_ui->dtpINR->setDate(date);
        }
        fields.date = m_ui->dtpINR->date();
    }
}

void OutsideLabTab::takeRecordHeader(const RecordHeader& header) {
    OutsideLab& lab = m_visit->outsideLab;
    QRadioButton* const buttons[] = {m_ui->rbFeeNo, m_ui->rbFeePrim, m_ui->rbFeeSec};
    // An unknown fee basis falls back to the first button: 2 selects rbFeeSec, while 3 or -1 gives
    // 0 and selects rbFeeNo.
    const int fee = header.feeBasis >= 0 && header.feeBasis <= 2 ? header.feeBasis : 0;
    buttons[fee]->setChecked(true);
    rbFeeClick();
    const std::pair<QDateEdit*, QDate*> dates[] = {{m_ui->dtpExp, &lab.feeBasisExpiration},
                                                   {m_ui->dtpLAB, &lab.standingOrderExpiration}};
    const QString texts[] = {header.feeBasisExpiration, header.standingOrderExpiration};
    // The two arrays run in parallel: index 0 is the fee basis expiration, 1 the standing order. A
    // text that yields no valid date is still stored as invalid, while its picker keeps the date
    // it had.
    for (int i = 0; i < 2; ++i) {
        *dates[i].second = ReadShortDate(texts[i], today());
        if (dates[i].second->isValid()) {
            dates[i].first->setDate(*dates[i].second);
        }
    }
}

QString OutsideLabTab::locationText() const {
    return m_ui->edtLoc->text();
}

// ---- OK

OutsideLabFields OutsideLabTab::boxes() const {
    return {m_ui->edtLoc->text(),    m_ui->edtLPhone->text(), m_ui->edtLFax->text(),
            m_ui->edtNewInr->text(), m_ui->edtNewHCT->text(), m_ui->dtpINR->date()};
}

void OutsideLabTab::focusBox(OutsideLabBox box) {
    // Indexed by the value of OutsideLabBox, so the order here must match that enumeration.
    QWidget* const widgets[] = {m_ui->edtLoc,    m_ui->edtLPhone, m_ui->edtLFax,
                                m_ui->edtNewInr, m_ui->edtNewHCT, m_ui->dtpINR};
    widgets[static_cast<int>(box)]->setFocus(Qt::OtherFocusReason);
}

void OutsideLabTab::showHistoricalQuestion(bool shown) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui->lblHistory, m_ui->btnYHx, m_ui->btnNHx}) {
        w->setVisible(shown);
    }
}

void OutsideLabTab::btnINRCloseClick() {
    OutsideLab& lab = m_visit->outsideLab;
    // Each callback may be unset; the view then gets an empty header INR, an empty HCT date, or
    // false for the resumed save.
    const OutsideLabView view{m_services.headerInr ? m_services.headerInr() : HeaderInr(),
                              m_services.hctDate ? m_services.hctDate() : QString(),
                              m_services.resumesTempSave && m_services.resumesTempSave(), today()};
    const OutsideLabFields typed = boxes();
    const OutsideLabAcceptance a = AcceptOutsideLab(typed, lab, view);
    // A refusal leaves before the typed values are stored, with the focus on the box to correct.
    if (a.refusal) {
        AlertBox(a.refusal->text, a.refusal->caption, kMbIconWarning);
        focusBox(a.refusal->box);
        return;
    }
    lab.fields = a.taken;
    // The remembered header is replaced only when this OK supplies one, so a later OK without one
    // keeps the earlier value.
    if (a.remember) {
        lab.headerBefore = a.remember;
    }
    if (a.headerInr && m_services.showHeaderInr) {
        m_services.showHeaderInr(*a.headerInr);
    }
    // An answer to an earlier OK's question would apply to this INR; only this OK's counts.
    showHistoricalQuestion(a.askHistorical);
    if (a.dropLocalInrOrder) {
        lab.localInrOrderDropped = true;
        Q_EMIT outsideInrAccepted();
    }
    // Set before the HCT question, so even after a No there, Cancel asks before discarding.
    lab.accepted = true;

    if (a.askNewerHct) {
        if (AlertBox(QStringLiteral("More recent HCT already recorded for this patient.\r\ndo you "
                                    "want to replace it?"),
                     QStringLiteral("Newer HCT Available"), kMbYesNo | kMbIconQuestion) != kIdYes) {
            // No drops just the HCT. The INR and lab details taken above stay, and the page
            // remains open because labDataAccepted is not emitted.
            m_ui->edtNewHCT->clear();
            lab.fields.hct.clear();
            return;
        }
        if (m_services.showHct) {
            m_services.showHct(a.taken.hct, ShortDateText(a.taken.date));
        }
    }
    // The page is not finished while the historical question is open, so the focus moves to its
    // Yes button instead of labDataAccepted being sent.
    if (a.askHistorical) {
        m_ui->btnYHx->setFocus(Qt::OtherFocusReason);
    } else {
        Q_EMIT labDataAccepted();
    }
    if (m_services.colourHeaderInr) {
        m_services.colourHeaderInr();
    }
}

// ---- Cancel and the historical question

bool OutsideLabTab::cancelOutsideData() {
    OutsideLab& lab = m_visit->outsideLab;
    // The confirmation appears only once OK has taken data; before that, the boxes are cleared
    // without asking.
    if (lab.accepted &&
        AlertBox(QStringLiteral("Cancel outside INR data?"), QStringLiteral("Update Cancelled"),
                 kMbYesNo | kMbIconQuestion) != kIdYes) {
        return false;
    }
    for (QLineEdit* box : {m_ui->edtNewInr, m_ui->edtLoc, m_ui->edtLPhone, m_ui->edtLFax}) {
        box->clear();
    }
    lab.fields.inr.clear();
    lab.fields.location.clear();
    lab.fields.phone.clear();
    lab.fields.fax.clear();
    Q_EMIT pageWanted(EntryPage::complete);
    return true;
}

void OutsideLabTab::btnCancelClick() {
    cancelOutsideData();
}

void OutsideLabTab::dropHistoricalEntry() {
    OutsideLab& lab = m_visit->outsideLab;
    // The old state is kept so that the caption is reset only if the entry really was historical.
    // The signal below is sent either way.
    const bool wasHistorical = lab.historical;
    lab.historical = false;
    if (wasHistorical && m_services.setLastInrCaption) {
        m_services.setLastInrCaption(kLastInrCaption);
    }
    showHistoricalQuestion(false);
    m_ui->pnlFee->hide();
    Q_EMIT historicalEntryChanged(false);
}

void OutsideLabTab::btnYHxClick() {
    OutsideLab& lab = m_visit->outsideLab;
    const int answer =
        AlertBox(QStringLiteral("Flow sheet data will be for a past INR. All information will "
                                "refer to that past INR.\r\n\r\nBe sure to COMPLETE (not temp "
                                "save) the entry before exiting.\r\nNo Harlo data will be sent."),
                 QStringLiteral("Past INR"), kMbOkCancel | kMbIconInformation);
    // Backing out discards the INR but keeps location, phone and fax, and puts the user on the lab
    // date.
    if (answer != kIdOk) {
        m_ui->dtpINR->setFocus(Qt::OtherFocusReason);
        m_ui->edtNewInr->clear();
        lab.fields.inr.clear();
        dropHistoricalEntry();
        return;
    }
    // Set before the signal, so its receivers already find the visit marked historical.
    lab.historical = true;
    Q_EMIT historicalEntryChanged(true);
    if (m_services.setLastInrCaption) {
        m_services.setLastInrCaption(kOldInrCaption);
    }
    if (m_services.showHeaderInr) {
        // Uses the INR and date that OK stored, not the boxes, which may have been edited since.
        m_services.showHeaderInr({lab.fields.inr, ShortDateText(lab.fields.date)});
    }
    showHistoricalQuestion(false);
    if (m_services.colourHeaderInr) {
        m_services.colourHeaderInr();
    }
    Q_EMIT pageWanted(EntryPage::newEntry);
}

void OutsideLabTab::btnNHxClick() {
    cancelOutsideData();
    // Runs whichever way the cancel prompt was answered: No always means the visit is not
    // historical.
    dropHistoricalEntry();
}

// ---- Fee basis

void OutsideLabTab::rbFeeClick() {
    // The one handler that tolerates a click before attach.
    if (!m_visit) {
        return;
    }
    QRadioButton* const buttons[] = {m_ui->rbFeeNo, m_ui->rbFeePrim, m_ui->rbFeeSec};
    for (int fee = 0; fee < 3; ++fee) {
        if (!buttons[fee]->isChecked()) {
            continue;
        }
        // The button's position is stored as the FeeBasis value, so both orders must agree.
        // Position 0 hides the expiration label and picker; 1 and 2 show them.
        m_visit->outsideLab.feeBasis = static_cast<FeeBasis>(fee);
        m_ui->lblExp->setVisible(fee != 0);
        m_ui->dtpExp->setVisible(fee != 0);
    }
}

} // namespace tolvane
