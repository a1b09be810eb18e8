/*
 * Fills the patient header and reacts to the goal, indication and clinic boxes, writing the user's
 * choices into the record and patient that the session points to. attach must come before the
 * clinic or indication work, because those paths dereference the session's pointers and call the
 * server through it. A chosen clinic runs from its key through the parameter read to the captions,
 * the indication list and the signals to the listeners. Picking the "other" entry of goal or
 * indication swaps the contact block for a small entry box that holds the focus until OK or close.
 * The last INR is coloured from the texts on screen, so the labels and boxes themselves serve as
 * the stored values.
 */
#include "header_panel.h"

#include "common/alert_box.h"
#include "common/lookup_controls.h"
#include "common/pieces.h"
#include "common/screen_reader.h"
#include "flowsheet/model/answer_lines.h"
#include "flowsheet/model/header_texts.h"
#include "ui_header_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace tolvane {

namespace {

const QString kGoalCaption = QStringLiteral("INR Goal Range Required");
const QString kIndicationCaption = QStringLiteral("Indication Required");
// Matched exactly, capitals included, against the indication list and box; the goal check in
// IsOtherGoal ignores case instead.
const QString kOther = QStringLiteral("Other");
const QColor kMoneyGreen(192, 220, 192);
// A box this full asks the user to stop, and is cut to the longer length.
constexpr int kCharacterLimitWarnLength = 29;
// Text of 35 characters is cut to its first 30, while one of 29 already brings the warning but
// loses nothing.
constexpr int kCharacterLimitCutLength = 30;

// A box left as it must not be: the user is told, and the focus goes back into the box.
void WarnAndStay(QWidget* box, const QString& text, const QString& caption) {
    AlertBox(text, caption, kMbIconWarning);
    box->setFocus(Qt::OtherFocusReason);
}

// Both boxes of an own goal or indication must be filled before OK takes them.
bool BothFilled(const QString& first, const QString& second) {
    // The callers trim both texts first, so a box holding nothing but spaces counts as empty.
    if (!first.isEmpty() && !second.isEmpty()) {
        return true;
    }
    AlertBox(QStringLiteral("Please complete all fields"), QStringLiteral("Incomplete Record"),
             kMbIconWarning);
    return false;
}

// A typed text the box cannot take: the user is told, and the text stays to be corrected.
bool Refused(const std::optional<TypedTextProblem>& problem, QWidget* box) {
    // No problem means the text is accepted. The result is true on refusal, so callers stop on
    // true, the reverse of BothFilled.
    if (!problem) {
        return false;
    }
    AlertBox(problem->text, problem->caption, kMbIconWarning);
    box->setFocus(Qt::OtherFocusReason);
    return true;
}

bool IsOtherGoal(const QString& goal) {
    // Compares the whole text: "OTHER" matches, "other 2-3" does not.
    return goal.compare(QLatin1String("other"), Qt::CaseInsensitive) == 0;
}

// Labels, buttons and group boxes share no caption method in Qt, so the kind is found by cast.
// Another kind of widget, or a null pointer, gives an empty caption.
QString CaptionOf(const QWidget* label) {
    if (auto* l = qobject_cast<const QLabel*>(label)) {
        return l->text();
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(label)) {
        return b->text();
    }
    if (auto* g = qobject_cast<const QGroupBox*>(label)) {
        return g->title();
    }
    return {};
}

// Must know the same widget kinds as CaptionOf. A kind added to one and not the other would lose
// its caption or never get the new one.
void SetCaption(QWidget* label, const QString& caption) {
    if (auto* l = qobject_cast<QLabel*>(label)) {
        l->setText(caption);
    } else if (auto* b = qobject_cast<QAbstractButton*>(label)) {
        b->setText(caption);
    } else if (auto* g = qobject_cast<QGroupBox*>(label)) {
        g->setTitle(caption);
    }
}

} // namespace

// Either pointer may be null, so a control without a label, or a label alone, can be marked.
void MarkRequired(QWidget* control, QWidget* label) {
    if (control) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, kRequiredColour);
        palette.setColor(QPalette::Button, kRequiredColour);
        // Check boxes and radio buttons show the window colour behind their caption.
        if (qobject_cast<QAbstractButton*>(control)) {
            palette.setColor(QPalette::Window, kRequiredColour);
            // Without this, Qt does not fill the widget's background itself, and the Window colour
            // set above might not show behind the caption.
            control->setAutoFillBackground(true);
        }
        control->setPalette(palette);
    }
    if (label) {
        SetCaption(label, RequiredCaption(CaptionOf(label)));
    }
}

void WarnAtCharacterLimit(QLineEdit& box, const QKeyEvent& key, const QString& caption) {
    // Keys that produce no text, such as the arrows or Shift, pass without a warning. The event
    // filter calls this before the box has taken the key, so the length is the one before the key:
    // at 28 characters the key goes in silently, at 29 it brings the message.
    if (key.text().isEmpty() || box.text().size() < kCharacterLimitWarnLength) {
        return;
    }
    AlertBox(QStringLiteral("Reached character limit"), caption, kMbIconWarning);
    // setText also moves the cursor to the end of the box and clears its undo history.
    box.setText(box.text().left(kCharacterLimitCutLength));
}

THeaderPanel::THeaderPanel(QWidget* parent)
    : QFrame(parent), m_ui(std::make_unique<Ui::THeaderPanel>()) {
    // Creates the child widgets; every use of m_ui below depends on it having run.
    m_ui->setupUi(this);
    // The header keeps the height its texts need; what a tab shows finds its room in the tab.
    setSizePolicy(sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    QFont name = m_ui->lblPname->font();
    name.setBold(true);
    // Scales the form's own size instead of fixing one: a 10 point font becomes 13.5 points here,
    // and 11.5 points for the SSN below.
    name.setPointSizeF(name.pointSizeF() * 1.35);
    m_ui->lblPname->setFont(name);
    QFont ssn = m_ui->lblSSN->font();
    ssn.setPointSizeF(ssn.pointSizeF() * 1.15);
    m_ui->lblSSN->setFont(ssn);
    QFont complex = m_ui->lblComplex->font();
    complex.setBold(true);
    m_ui->lblComplex->setFont(complex);
    QPalette warn = m_ui->lblComplex->palette();
    warn.setColor(QPalette::WindowText, QColor(170, 0, 0));
    m_ui->lblComplex->setPalette(warn);
    m_ui->lblTemp->setPalette(warn);
    // The scroll area and its contents leave their background unpainted, so the header's own
    // colour shows through behind the message.
    m_ui->sbxPMsg->viewport()->setAutoFillBackground(false);
    m_ui->sbxPMsgContents->setAutoFillBackground(false);

    m_ui->cbxSite->setSorted(true);
    m_ui->cbxSite->setListOnly(true);
    m_ui->cbxINRGoal->setLines(kGoalChoices);
    m_ui->cbxINRGoal->setFreeText(QString());

    SetSpokenText(m_ui->cbxIndic, QStringLiteral("Indication"), m_ui->cbxIndic->toolTip());
    SetSpokenText(m_ui->cbxINRGoal, QStringLiteral("INR goal"), m_ui->cbxINRGoal->toolTip());
    SetSpokenText(m_ui->cbxSite, QStringLiteral("Clinic name"), m_ui->cbxSite->toolTip());

    connect(m_ui->cbxINRGoal, &LookupComboBox::changedByUser, this,
            &THeaderPanel::cbxINRGoalChange);
    connect(m_ui->cbxINRGoal, &LookupComboBox::closedUp, this, &THeaderPanel::cbxINRGoalCloseUp);
    connect(m_ui->cbxINRGoal, &LookupComboBox::exited, this, &THeaderPanel::cbxINRGoalExit);
    connect(m_ui->cbxIndic, &LookupComboBox::entryChosen, this, &THeaderPanel::cbxIndicChange);
    connect(m_ui->cbxIndic, &LookupComboBox::exited, this, &THeaderPanel::cbxIndicExit);
    connect(m_ui->cbxSite, &LookupComboBox::entryChosen, this, &THeaderPanel::cbxSiteChange);
    connect(m_ui->cbxSite, &LookupComboBox::exited, this, &THeaderPanel::cbxSiteExit);
    connect(m_ui->btnNGOK, &QPushButton::clicked, this, &THeaderPanel::btnNGOKClick);
    connect(m_ui->btnNGClose, &QPushButton::clicked, this, &THeaderPanel::btnNGCloseClick);
    connect(m_ui->btnNIOK, &QPushButton::clicked, this, &THeaderPanel::btnNIOKClick);
    connect(m_ui->btnNIClose, &QPushButton::clicked, this, &THeaderPanel::btnNICloseClick);
    // This signal reports focus moves in the whole application, which is why onFocusChanged first
    // checks the window. Qt drops the connection when the panel is destroyed.
    connect(qApp, &QApplication::focusChanged, this, &THeaderPanel::onFocusChanged);

    // The inner line edits are watched as well as the boxes, because a click on the text goes to
    // the line edit and would not reach a filter on the box alone.
    for (QWidget* box : std::initializer_list<QWidget*>{m_ui->cbxINRGoal, m_ui->cbxIndic,
                                                        m_ui->cbxINRGoal->lineEdit(),
                                                        m_ui->cbxIndic->lineEdit()}) {
        box->installEventFilter(this);
    }
    m_ui->edtNIndic->installEventFilter(this);
}

// Defined here, where the generated Ui class is complete, because unique_ptr needs the full type
// to delete it.
THeaderPanel::~THeaderPanel() = default;

void THeaderPanel::attach(RecordSession session) {
    m_session = std::move(session);
}

QDate THeaderPanel::today() const {
    // Falls back to the workstation's date when the session brings no clock.
    return m_session.today ? m_session.today() : QDate::currentDate();
}

void THeaderPanel::showPatient(const PatientContext& patient) {
    m_ui->lblPname->setText(patient.patientName + QLatin1Char(' '));
    m_ui->lblSSN->setText(FormatSsn(patient.ssn));
}

void THeaderPanel::setClinics(const ClinicList& clinics) {
    m_ui->cbxSite->setLines(clinics.clinics);
    // With a single clinic there is nothing to choose, so its entry is selected and its key stored
    // at once. The clinic's parameters are not read here; ApplyClinicConfiguration does that from
    // the stored key.
    if (const auto key = clinics.singleClinicKey()) {
        m_ui->cbxSite->selectIndex(0);
        if (m_session.patient) {
            m_session.patient->clinicKey = *key;
        }
    }
}

// Needs the session's patient and record, and the clinic key already set in the patient. Returns
// false when the clinic has no parameters. In that case the settings are redrawn, and the signal
// sent, only if an earlier clinic's configuration had to be cleared.
bool THeaderPanel::ApplyClinicConfiguration() {
    PatientContext& patient = *m_session.patient;
    PatientRecord& record = *m_session.record;
    const std::optional<ClinicConfig> config =
        ReadClinicConfig(m_session.call(QStringLiteral("TOLVSET GET"), {patient.clinicKey}));
    if (!config) {
        AlertBox(QStringLiteral("Tolvane Parameters must be set prior to using this program."),
                 QStringLiteral("Configuration Required"), kMbIconError);
        // Chosen after a clinic with parameters: nothing of that clinic's settings may stay in
        // use under this one's key.
        if (record.config) {
            record.config.reset();
            record.clinicName.clear();
            showClinicSettings();
        }
        return false;
    }
    // Stored before showClinicSettings runs, since that method and readIndications take their
    // values from the record and not from parameters.
    record.config = *config;
    record.clinicName = config->clinicName;
    // Piece 1 of a clinic line is matched against the name; piece 2 is the key, as cbxSiteChange
    // reads it.
    m_ui->cbxSite->selectIndex(m_ui->cbxSite->indexOfPiece(1, config->clinicName));
    showClinicSettings();
    return true;
}

void THeaderPanel::showClinicSettings() {
    PatientRecord& record = *m_session.record;
    // A record without configuration passes nullptr, so the captions are worked out for that case
    // too and none from the previous clinic stay on screen.
    record.indicationCaptions =
        IndicationCaptionsFor(record.config ? &*record.config : nullptr,
                              m_session.patient->newPatient);
    const IndicationCaptions& captions = record.indicationCaptions;
    m_ui->lblAutoPrimIndicCap->setVisible(captions.autoPrimaryShown);
    m_ui->lblAutoPrimIndic->setVisible(captions.autoPrimaryShown);
    m_ui->lblAutoPrimIndic->setText(captions.autoPrimaryText);
    m_ui->lblIndication->setText(captions.indicationLabel);

    readIndications();
    // Sent last, so listeners find the captions and indications already in the record. It is also
    // sent when the indication list could not be read or the configuration was just cleared.
    Q_EMIT clinicConfigurationApplied();
}

void THeaderPanel::readIndications() {
    PatientRecord& record = *m_session.record;
    const QString autoCode = record.config ? record.config->autoPrimaryIndicationCode : QString();
    const std::optional<QStringList> entries =
        ReadIndicationList(m_session.call(QStringLiteral("TOLVSET INDICS"), {}), autoCode);
    if (!entries) {
        AlertBox(QStringLiteral("TOLV INDICATIONS FOR CARE Parameter is corrupt.\r\nContact IRM."),
                 QStringLiteral("Configuration Required"), kMbIconError);
        // The record and the box keep the list they had before.
        return;
    }
    record.indications = *entries;
    m_ui->cbxIndic->setLines(*entries);
}

void THeaderPanel::showIncompleteEntry() {
    m_ui->lblTemp->show();
}

void THeaderPanel::showLastInr(const HeaderInr& inr) {
    m_ui->lblINRval->setText(inr.value);
    m_ui->lblINRdt->setText(inr.date);
    // An empty date has nothing for a screen reader to read.
    if (inr.date.isEmpty()) {
        // This turns the tab stop off but not on again; makeTextsTabStops sets it either way from
        // the label's text.
        SetReaderTabStop(m_ui->lblINRdt, false);
    }
}

void THeaderPanel::setLastInrCaption(const QString& caption) {
    m_ui->lblLastINR->setText(caption);
}

void THeaderPanel::showContact(const ContactAddress& address, const Telephones& phones) {
    m_ui->gbxContactInfo->setTitle(address.caption());
    const std::pair<QLabel*, QString> lines[] = {{m_ui->lblSadr1, address.line1},
                                                 {m_ui->lblSadr2, address.line2},
                                                 {m_ui->lblSadr3, address.line3},
                                                 {m_ui->lblCSZ, address.cityStateZip}};
    for (const auto& [label, text] : lines) {
        // The text is set even when the line is then hidden, because addressTexts reads the
        // address back from these labels.
        label->setText(text);
        // A blank line would leave a gap in the address block.
        label->setVisible(!text.trimmed().isEmpty());
    }
    m_ui->lblHfone->setText(phones.home);
    m_ui->lblWfone->setText(phones.work);
}

void THeaderPanel::showGoalAndIndication(const RecordHeader& header) {
    m_ui->cbxINRGoal->setFreeText(header.goal);
    // A match in the list gives its index, and cbxIndicChange then takes the code from the chosen
    // line. Without a match the filed code is used, and an empty indication leaves the current
    // code alone.
    if (m_ui->cbxIndic->setTextMatching(header.indicationText) >= 0) {
        cbxIndicChange();
    } else if (!header.indicationText.isEmpty()) {
        // An indication of the clinician's own keeps the code it was filed with.
        setPrimaryIcd9(header.indicationCode);
    }
}

void THeaderPanel::setComplexity(int complexity) {
    switch (complexity) {
    case 0:
        m_ui->lblComplex->hide();
        break;
    case 1:
        // Shows the text the label already holds; just case 2 sets its own. A value outside 0 to 2
        // changes nothing.
        m_ui->lblComplex->show();
        break;
    case 2:
        m_ui->lblComplex->setText(QStringLiteral("Inactive Patient"));
        m_ui->lblComplex->show();
        break;
    default:
        break;
    }
}

void THeaderPanel::setComplexText(const QString& text) {
    m_ui->lblComplex->setText(text);
}

void THeaderPanel::showDischarged(bool discharged) {
    // The text is set even when the label is then hidden, so a later call that merely shows it,
    // such as setComplexity(1), finds "Complex Patient" there.
    m_ui->lblComplex->setText(discharged ? QStringLiteral("Inactive Patient")
                                         : QStringLiteral("Complex Patient"));
    m_ui->lblComplex->setVisible(discharged);
}

void THeaderPanel::setAgreementText(const QString& text) {
    m_ui->lblSign->setText(text);
}

void THeaderPanel::showApplied(const AppliedPreferences& applied) {
    m_ui->lblMSG->setText(applied.messageText);
    switch (applied.complexLabel) {
    case AppliedPreferences::ComplexLabel::hide:
        m_ui->lblComplex->hide();
        break;
    case AppliedPreferences::ComplexLabel::show:
        m_ui->lblComplex->show();
        break;
    case AppliedPreferences::ComplexLabel::keep:
        break;
    }
    m_ui->lblSign->setText(applied.agreementText);
    // When the persons were not applied, the label keeps both its text and its visibility.
    if (applied.personsApplied) {
        m_ui->lblPMsg->setVisible(!applied.uncheckPersons);
        m_ui->lblPMsg->setText(ShownLabelText(applied.personsLabel));
    }
}

void THeaderPanel::markRequired() {
    MarkRequired(m_ui->cbxIndic, m_ui->lblIndication);
    MarkRequired(m_ui->cbxINRGoal, m_ui->lblINRGoal);
    MarkRequired(m_ui->cbxSite, m_ui->lblSiteName);
}

// Run after the texts are filled in: the last INR date and the address lines become tab stops
// according to what they hold at this moment.
void THeaderPanel::makeTextsTabStops() {
    for (QLabel* label :
         {m_ui->lblPname, m_ui->lblComplex, m_ui->lblSSN, m_ui->lblMSG, m_ui->lblSign,
          m_ui->lblPMsg, m_ui->lblTemp, m_ui->lblINRval, m_ui->lblHfone, m_ui->lblWfone}) {
        SetReaderTabStop(label, true);
    }
    // isVisibleTo asks whether the label would show if the panel did, so the answer is right even
    // before the panel is on screen. isVisible would be false then.
    SetReaderTabStop(m_ui->lblAutoPrimIndic, m_ui->lblAutoPrimIndic->isVisibleTo(this));
    SetReaderTabStop(m_ui->lblINRdt, !m_ui->lblINRdt->text().isEmpty());
    for (QLabel* line : {m_ui->lblSadr1, m_ui->lblSadr2, m_ui->lblSadr3, m_ui->lblCSZ}) {
        SetReaderTabStop(line, !line->text().trimmed().isEmpty());
    }
}

void THeaderPanel::setPanelColours(const QColor& background, const QColor& text) {
    QPalette panel = m_ui->pnlINR->palette();
    panel.setColor(QPalette::Window, background);
    m_ui->pnlINR->setPalette(panel);
    for (QLabel* label : {m_ui->lblLastINR, m_ui->lblINRval, m_ui->lblINRdt}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, text);
        label->setPalette(p);
    }
}

void THeaderPanel::ColourLastInr() {
    // Works from the shown texts, so the value and the goal must be in place first. With
    // "unchanged" the colours of the previous judgement remain.
    switch (ColourForInr(m_ui->lblINRval->text(), m_ui->cbxINRGoal->currentText())) {
    case InrColouring::unchanged:
        break;
    case InrColouring::inGoal:
        setPanelColours(kMoneyGreen, Qt::black);
        break;
    case InrColouring::outOfGoal:
        setPanelColours(Qt::red, Qt::white);
        break;
    }
}

QString THeaderPanel::goalText() const {
    return m_ui->cbxINRGoal->currentText();
}
QString THeaderPanel::indicationText() const {
    return m_ui->cbxIndic->currentText();
}
QString THeaderPanel::lastInrText() const {
    return m_ui->lblINRval->text();
}
QString THeaderPanel::lastInrDateText() const {
    return m_ui->lblINRdt->text();
}

std::array<QString, 4> THeaderPanel::addressTexts() const {
    return {m_ui->lblSadr1->text(), m_ui->lblSadr2->text(), m_ui->lblSadr3->text(),
            m_ui->lblCSZ->text()};
}
QString THeaderPanel::homePhoneText() const {
    return m_ui->lblHfone->text();
}
QString THeaderPanel::workPhoneText() const {
    return m_ui->lblWfone->text();
}
QString THeaderPanel::clinicText() const {
    return m_ui->cbxSite->currentText();
}

void THeaderPanel::focusClinic() {
    m_ui->cbxSite->setFocus(Qt::OtherFocusReason);
}

// List choices, own indications and filed codes all pass through here, which keeps the record and
// the listeners on the same code. Without a record the signal still goes out.
void THeaderPanel::setPrimaryIcd9(const QString& code) {
    if (m_session.record) {
        m_session.record->primaryIcd9 = code;
    }
    Q_EMIT primaryIcd9Changed(code);
}

void THeaderPanel::showOwnBox(QWidget* box, QWidget* first) {
    for (QWidget* own :
         {static_cast<QWidget*>(m_ui->gbxINRset), static_cast<QWidget*>(m_ui->gbxICD)}) {
        // Opening one box closes the other, so at most one is shown. This comes before the focus
        // move below: leaving the goal or indication box runs its exit check, which accepts
        // "Other" only while the matching own box is visible.
        own->setVisible(own == box);
    }
    m_ui->gbxContactInfo->hide();
    first->setFocus(Qt::OtherFocusReason);
}

void THeaderPanel::closeOwnBox(QWidget* box, QWidget* focus) {
    // Hidden before the focus moves, because onFocusChanged pulls the focus back into an own box
    // that is still visible.
    box->hide();
    m_ui->gbxContactInfo->show();
    focus->setFocus(Qt::OtherFocusReason);
}

// ---- Goal

void THeaderPanel::cbxINRGoalChange() {
    const QString goal = m_ui->cbxINRGoal->currentText();
    // The last entry of kGoalChoices stands for an own range: with six choices that is index 5. A
    // new choice must therefore go before it. The signal below is sent for this entry too, with
    // its text as the goal.
    if (m_ui->cbxINRGoal->currentIndex() == int(kGoalChoices.size()) - 1) {
        showOwnBox(m_ui->gbxINRset, m_ui->edtMin);
    }
    Q_EMIT goalChangedByUser(goal);
}

void THeaderPanel::cbxINRGoalCloseUp() {
    // "Other" is no range to judge the INR against; the colouring then waits for btnNGOKClick.
    if (!IsOtherGoal(m_ui->cbxINRGoal->currentText())) {
        ColourLastInr();
    }
}

void THeaderPanel::cbxINRGoalExit() {
    const QString goal = m_ui->cbxINRGoal->currentText();
    const bool newPatient = m_session.patient && m_session.patient->newPatient;
    if (newPatient && goal.isEmpty()) {
        WarnAndStay(m_ui->cbxINRGoal,
                    QStringLiteral("INR Goal Range is required for New Patients.\r\nPlease "
                                   "choose a valid range..."),
                    kGoalCaption);
    } else if (!m_ui->gbxINRset->isVisible() && IsOtherGoal(goal)) {
        // Choosing "Other" moves the focus from this box into the own box, which also counts as
        // leaving. The visibility check keeps that move from warning; once the own box is closed,
        // a remaining "Other" is caught here.
        WarnAndStay(m_ui->cbxINRGoal,
                    QStringLiteral("No specific INR Goal Range entered.\r\nPlease specify a "
                                   "valid range..."),
                    kGoalCaption);
    }
}

void THeaderPanel::btnNGOKClick() {
    const QString low = m_ui->edtMin->text().trimmed();
    const QString high = m_ui->edtMax->text().trimmed();
    // Evaluated left to right, so the user gets one message at a time and OwnGoalProblem sees two
    // filled texts.
    if (!BothFilled(low, high) || Refused(OwnGoalProblem(low, high), m_ui->edtMin)) {
        return;
    }
    // "2.0" and "3.0" become "2.0-3.0".
    const QString goal = low + QLatin1Char('-') + high;
    m_ui->cbxINRGoal->setFreeText(goal);
    m_ui->gbxINRset->hide();
    // Listeners were sent the "other" entry's text when it was picked; this gives them the range
    // that replaces it.
    Q_EMIT goalChangedByUser(goal);
    // The last INR is judged against the goal that now holds.
    ColourLastInr();
    closeOwnBox(m_ui->gbxINRset, m_ui->cbxINRGoal);
}

void THeaderPanel::btnNGCloseClick() {
    // The goal box still says "Other" and gets the focus back, so cbxINRGoalExit warns if the user
    // leaves it that way.
    closeOwnBox(m_ui->gbxINRset, m_ui->cbxINRGoal);
}

// ---- Indication

void THeaderPanel::cbxIndicChange() {
    // No list entry is selected, as with a typed text, so there is no line to take a code from.
    if (m_ui->cbxIndic->currentIndex() < 0) {
        return;
    }
    const QString line = m_ui->cbxIndic->currentLine();
    // A list line is text and code joined by a caret: "Clot^X1" gives the code X1. For "Other" the
    // code is left as it was until the own box is confirmed or closed.
    if (CaretPiece(line, 1) != kOther) {
        setPrimaryIcd9(CaretPiece(line, 2));
        return;
    }
    showOwnBox(m_ui->gbxICD, m_ui->edtNIndic);
}

void THeaderPanel::cbxIndicExit() {
    const QString text = m_ui->cbxIndic->currentText();
    const bool newPatient = m_session.patient && m_session.patient->newPatient;
    if (newPatient && text.isEmpty()) {
        WarnAndStay(m_ui->cbxIndic,
                    QStringLiteral("Indication is required for New Patients.\r\nPlease choose "
                                   "a valid indication..."),
                    kIndicationCaption);
    } else if (!m_ui->gbxICD->isVisible() && text == kOther) {
        // As with the goal, an open own box means the indication is still being entered, so
        // leaving for it brings no warning.
        WarnAndStay(m_ui->cbxIndic,
                    QStringLiteral("No specific indication entered.\r\nPlease choose a valid "
                                   "indication..."),
                    kIndicationCaption);
    }
}

void THeaderPanel::btnNIOKClick() {
    const QString indication = m_ui->edtNIndic->text().trimmed();
    const QString code = m_ui->edtNICD9->text().trimmed();
    // Nothing has been changed at this point, so a refused entry leaves the box open and the
    // record as it was.
    if (!BothFilled(indication, code) ||
        Refused(OwnIndicationProblem(indication, code), m_ui->edtNIndic)) {
        return;
    }
    m_ui->cbxIndic->setFreeText(indication);
    setPrimaryIcd9(code);
    closeOwnBox(m_ui->gbxICD, m_ui->cbxIndic);
}

void THeaderPanel::btnNICloseClick() {
    m_ui->edtNIndic->clear();
    // Unlike closing the goal box, this changes the record: the primary code becomes empty, and
    // listeners are told.
    setPrimaryIcd9(QString());
    closeOwnBox(m_ui->gbxICD, m_ui->cbxIndic);
}

bool THeaderPanel::onKeyInIndication(QKeyEvent* event) {
    WarnAtCharacterLimit(*m_ui->edtNIndic, *event, QStringLiteral("Long Indication"));
    return false;
}

// ---- Clinic

void THeaderPanel::cbxSiteChange() {
    if (m_ui->cbxSite->currentIndex() < 0 || !m_session.patient) {
        return;
    }
    PatientContext& patient = *m_session.patient;
    patient.clinicKey = CaretPiece(m_ui->cbxSite->currentLine(), 2);
    // Compared with the clinic at load, not the previous choice, so going back to the original
    // clinic makes this false again.
    m_session.record->clinicChanged = patient.clinicKey != patient.clinicKeyAtLoad;
    // The result is not used: the appointment lookup and the signal below follow even when the
    // clinic has no parameters. The key must be set before this, as both server calls send it.
    ApplyClinicConfiguration();
    patient.visitString = AnswerLine(
        m_session.call(QStringLiteral("TOLV APPTMTCH"), {patient.patientNumber, patient.clinicKey}),
        1);
    Q_EMIT clinicChosen();
}

void THeaderPanel::cbxSiteExit() {
    // Asked for every patient, while the goal and indication boxes insist on a text for new
    // patients alone.
    if (m_ui->cbxSite->currentText().isEmpty()) {
        WarnAndStay(m_ui->cbxSite, QStringLiteral("Must have a Clinic selected to proceed."),
                    QStringLiteral("Clinic Required"));
    }
}

// ---- Focus and clicks

void THeaderPanel::onFocusChanged(QWidget* old, QWidget* now) {
    // A null pointer means the focus came from or went to nothing in this application, for example
    // on switching programs. Another window, such as a message box, may also take the focus
    // freely.
    if (!old || !now || now->window() != window()) {
        return;
    }
    const std::pair<QWidget*, QWidget*> boxes[] = {{m_ui->gbxINRset, m_ui->edtMin},
                                                   {m_ui->gbxICD, m_ui->edtNIndic}};
    for (const auto& [box, first] : boxes) {
        // While an own box is open, the focus stays in it until OK or X closes it.
        if (box->isVisible() && box->isAncestorOf(old) && !box->isAncestorOf(now)) {
            // This raises the signal once more, but then the old widget lies outside the box, so
            // the condition above fails and the calls do not repeat.
            first->setFocus(Qt::OtherFocusReason);
        }
    }
}

bool THeaderPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        // The click is reported but not consumed, so the box still handles it as usual.
        Q_EMIT normalLevelWanted();
    } else if (watched == m_ui->edtNIndic && event->type() == QEvent::KeyPress) {
        onKeyInIndication(static_cast<QKeyEvent*>(event));
    }
    // The base class returns false, so a key goes on to the line edit after the length check has
    // run.
    return QFrame::eventFilter(watched, event);
}

} // namespace tolvane
