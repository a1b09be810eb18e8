/*
 * Takes a progress note from its opening button to a signed record on the server. Opening fills
 * the editor with generated text, or for a discharge asks for a reason first; submitting checks
 * the signature code and the text, creates the note and asks for a cosigner where one is required.
 * Signing happens later, in the finishing step or when the window closes, with the code kept from
 * submission. The note's title tells the kinds of note apart, and the captions of the two lower
 * buttons decide what a press does. The services have to be set before anything that calls the
 * server.
 */
#include "documents/notes/note_editor.h"

#include "common/alert_box.h"
#include "common/call_layer.h"
#include "common/filed_text.h"
#include "common/screen_reader.h"
#include "documents/notes/consult_panel.h"
#include "documents/notes/cosign_dialog.h"
#include "documents/notes/note_calls.h"
#include "documents/notes/note_lines.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace tolvane {

namespace {

// These captions are also state: btnDCClick and btnDCsignClick compare the button text with them
// to decide what to do. Set them through setCaptions, which keeps the spoken description in step.
const QString kCancel = QStringLiteral("&Cancel");
const QString kViewEdit = QStringLiteral("&View/Edit");
const QString kSignNote = QStringLiteral("&Sign Note");
const QString kSubmitNote = QStringLiteral("&Submit Note");
const QString kCancelDescription = QStringLiteral("Click to discard changes to Progress Note.");
const QString kViewEditDescription = QStringLiteral("Click to view and edit Progress Note.");
const QString kSignDescription =
    QStringLiteral("Click to apply your electronic signature to the Progress Note.");
const QString kSubmitDescription =
    QStringLiteral("Click to submit the changes to the Progress Note.");
const QString kIncompleteEncounter = QStringLiteral("Incomplete Encounter Information");
// How the text check names the editor.
const QString kNoteBoxName = QStringLiteral("Progress Note");
constexpr int kWholeTabEditorHeight = 290;
constexpr int kQuestion = kMbYesNo | kMbIconQuestion;

// Returns the widget it was given, so that creating, naming and storing fit in one expression.
template <class T> T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The signature box shows an asterisk for each character typed, whatever the platform's style.
class AsteriskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return u'*';
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

void Warn(const QString& text, const QString& caption) {
    AlertBox(text, caption, kMbIconWarning);
}

} // namespace

// Builds all rows once and hides the whole box; the opening methods later show the rows they need.
// Signals are connected last, so nothing done during set-up runs a handler.
TNoteEditor::TNoteEditor(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("gbxDC"));

    m_btnDCGClose = Named(new QPushButton(QStringLiteral("X"), this), "btnDCGClose");
    m_btnDCGClose->setAccessibleName(QStringLiteral("Close the discharge note"));
    m_btnDCGClose->setFixedWidth(m_btnDCGClose->fontMetrics().horizontalAdvance(u'X') * 4);
    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(m_btnDCGClose);

    // The discharge reasons: at most one checked at a time.
    m_pnlDCTop = Named(new QFrame(this), "pnlDCTop");
    m_ckbPMove = Named(new QCheckBox(QStringLiteral("Pt moved from service area; transferring "
                                                    "management to:"),
                                     m_pnlDCTop),
                       "ckbPMove");
    m_edtPMove = Named(new QLineEdit(m_pnlDCTop), "edtPMove");
    m_edtPMove->setAccessibleName(QStringLiteral("Transferring management to"));
    m_ckbPViol =
        Named(new QCheckBox(QStringLiteral("Pt violated Anticoagulation Treatment Agreement"),
                            m_pnlDCTop),
              "ckbPViol");
    m_ckbPtDC = Named(new QCheckBox(QStringLiteral("D/C'd by"), m_pnlDCTop), "ckbPtDC");
    m_edtPDC = Named(new QLineEdit(m_pnlDCTop), "edtPDC");
    m_edtPDC->setAccessibleName(QStringLiteral("Discontinued by"));
    auto* on = Named(new QLabel(QStringLiteral("on"), m_pnlDCTop), "lblDCon");
    m_dtpDC = Named(new QDateTimeEdit(m_pnlDCTop), "dtpDC");
    m_dtpDC->setCalendarPopup(true);
    m_dtpDC->setDisplayFormat(QStringLiteral("MM/dd/yyyy h:mm AP"));
    on->setBuddy(m_dtpDC);
    auto* forWhat = Named(new QLabel(QStringLiteral("for (specify)"), m_pnlDCTop), "lblDCfor");
    m_ckbOther =
        Named(new QCheckBox(QStringLiteral("other (Click View/Edit to specify)"), m_pnlDCTop),
              "ckbOther");
    auto* reasons = new QGridLayout(m_pnlDCTop);
    reasons->setContentsMargins(0, 0, 0, 0);
    reasons->addWidget(m_ckbPMove, 0, 0);
    reasons->addWidget(m_edtPMove, 0, 1, 1, 4);
    reasons->addWidget(m_ckbPViol, 1, 0, 1, 5);
    reasons->addWidget(m_ckbPtDC, 2, 0);
    auto* discontinued = new QHBoxLayout;
    discontinued->addWidget(m_edtPDC, 1);
    discontinued->addWidget(on);
    discontinued->addWidget(m_dtpDC);
    discontinued->addWidget(forWhat);
    reasons->addLayout(discontinued, 2, 1, 1, 4);
    reasons->addWidget(m_ckbOther, 3, 0, 1, 5);
    reasons->setColumnStretch(1, 1);
    m_memDC = Named(new QPlainTextEdit(this), "memDC");
    m_memDC->setAccessibleName(QStringLiteral("Reason for discontinuing"));
    m_memDC->setMaximumHeight(m_memDC->fontMetrics().lineSpacing() * 4);
    m_memDC->hide();

    // The note itself, wrapped where it is filed.
    m_pnlDCedt = Named(new QWidget(this), "pnlDCedt");
    m_lblNBox = Named(new QLabel(m_pnlDCedt), "lblNBox");
    m_memDCnote = Named(new QTextEdit(m_pnlDCedt), "memDCnote");
    m_memDCnote->setAcceptRichText(false);
    m_memDCnote->setFont(NoteFont());
    m_memDCnote->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The wrap width includes the document margin on both sides and is rounded up, because losing
    // a fraction of a pixel could break a full line early. A line width of 560.4 with a margin of
    // 4 gives 568.4, hence 569.
    const qreal margin = m_memDCnote->document()->documentMargin();
    const int wrapWidth = int(std::ceil(NoteLineWidth(m_memDCnote->font()) + 2 * margin));
    m_memDCnote->setLineWrapColumnOrWidth(wrapWidth);
    m_memDCnote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Leaves room for the frame and the scroll bar, which is always on, so the wrapped text fits
    // without scrolling sideways.
    m_memDCnote->setMinimumWidth(wrapWidth + 2 * m_memDCnote->frameWidth() +
                                 m_memDCnote->verticalScrollBar()->sizeHint().width());
    m_memDCnote->setTabChangesFocus(true);
    m_lblNBox->setBuddy(m_memDCnote);
    auto* editHere =
        Named(new QLabel(QStringLiteral("Edit Progress Note here"), m_pnlDCedt), "lblDCedit");
    editHere->setWordWrap(true);
    editHere->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    editHere->setFixedWidth(editHere->fontMetrics().horizontalAdvance(QStringLiteral("Progress "
                                                                                     "Note")) +
                            8);
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(m_memDCnote, 1);
    editRow->addWidget(editHere);
    auto* editor = new QVBoxLayout(m_pnlDCedt);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->addWidget(m_lblNBox);
    editor->addLayout(editRow, 1);

    m_pnlDCsign = Named(new QWidget(this), "pnlDCsign");
    m_lblSigDC = Named(new QLabel(QStringLiteral("Sign:"), m_pnlDCsign), "lblSigDC");
    m_edtSigDC = Named(new QLineEdit(m_pnlDCsign), "edtSigDC");
    m_edtSigDC->setEchoMode(QLineEdit::Password);
    auto* asterisks = new AsteriskStyle;
    // setStyle does not take ownership of the style, so the box is made its parent and deletes it.
    asterisks->setParent(m_edtSigDC);
    m_edtSigDC->setStyle(asterisks);
    m_edtSigDC->setAccessibleName(QStringLiteral("Electronic signature code"));
    m_lblSigDC->setBuddy(m_edtSigDC);
    m_btnDC = Named(new QPushButton(kViewEdit, m_pnlDCsign), "btnDC");
    m_btnDCsign = Named(new QPushButton(kSignNote, m_pnlDCsign), "btnDCsign");
    // In a dialog, an auto-default button would also be pressed by Enter. Enter in the signature
    // box is handled by edtSigDCEnter alone.
    for (QPushButton* button : {m_btnDC, m_btnDCsign, m_btnDCGClose}) {
        button->setAutoDefault(false);
    }
    auto* sign = new QHBoxLayout(m_pnlDCsign);
    sign->setContentsMargins(0, 0, 0, 0);
    sign->addWidget(m_lblSigDC);
    sign->addWidget(m_edtSigDC);
    sign->addStretch();
    sign->addWidget(m_btnDC);
    sign->addWidget(m_btnDCsign);
    setCaptions(kViewEdit, kSignNote);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pnlDCTop);
    layout->addWidget(m_memDC);
    layout->addWidget(m_pnlDCedt, 1);
    layout->addWidget(m_pnlDCsign);
    // While the note is hidden (choosing the discharge reason) the rows stay together on top.
    layout->addStretch();

    m_edtPDC->setEnabled(false);
    m_dtpDC->setEnabled(false);
    m_pnlDCedt->hide();
    showSignature(false);
    hide();

    connect(m_btnDC, &QPushButton::clicked, this, &TNoteEditor::btnDCClick);
    connect(m_btnDCsign, &QPushButton::clicked, this, &TNoteEditor::btnDCsignClick);
    connect(m_btnDCGClose, &QPushButton::clicked, this, &TNoteEditor::btnDCGCloseClick);
    connect(m_edtSigDC, &QLineEdit::returnPressed, this, &TNoteEditor::edtSigDCEnter);
    for (QCheckBox* reason : {m_ckbPMove, m_ckbPViol, m_ckbPtDC, m_ckbOther}) {
        connect(reason, &QCheckBox::toggled, this,
                [this, reason](bool checked) { reasonChecked(reason, checked); });
    }
}

TNoteEditor::~TNoteEditor() = default;

// The picker holds its own copy of the error report and needs the new one. The consult panel gets
// pointers to this editor's members, so they are valid only as long as the editor lives. A picker
// that already exists keeps the call layer it was built with.
void TNoteEditor::setServices(NoteServices services) {
    m_services = std::move(services);
    if (m_picker) {
        m_picker->setErrorReport(m_services.reportError);
    }
    if (m_consultPanel) {
        m_consultPanel->setServices(&m_services, &m_note);
    }
}

void TNoteEditor::setNoteButtons(QAbstractButton* intake, QAbstractButton* interim,
                                 QAbstractButton* discharge) {
    m_btnIntakeNote = intake;
    m_btnInterimNote = interim;
    m_btnDCstart = discharge;
}

void TNoteEditor::setConsultPanel(TConsultPanel* panel) {
    m_consultPanel = panel;
    if (panel != nullptr) {
        panel->setServices(&m_services, &m_note);
    }
}

// Made on first use, because it needs the call layer, which arrives with the services.
TfrmCosign& TNoteEditor::Picker() {
    if (!m_picker) {
        m_picker = std::make_unique<TfrmCosign>(calls(), window());
        m_picker->setErrorReport(m_services.reportError);
    }
    return *m_picker;
}

// Precondition: the services carry a call layer. There is no test for null here.
CallLayer& TNoteEditor::calls() const {
    return *m_services.calls;
}

// Asked for anew at each call, with default values when no provider is set. Methods that compare
// titles take one copy and use it throughout.
NoteSettings TNoteEditor::settings() const {
    return m_services.settings ? m_services.settings() : NoteSettings();
}

void TNoteEditor::setCaptions(const QString& dcCaption, const QString& signCaption) {
    m_btnDC->setText(dcCaption);
    m_btnDC->setAccessibleDescription(dcCaption == kCancel ? kCancelDescription
                                                           : kViewEditDescription);
    m_btnDCsign->setText(signCaption);
    m_btnDCsign->setAccessibleDescription(signCaption == kSubmitNote ? kSubmitDescription
                                                                     : kSignDescription);
}

void TNoteEditor::showSignature(bool shown) {
    m_lblSigDC->setVisible(shown);
    m_edtSigDC->setVisible(shown);
}

void TNoteEditor::btnIntakeNoteClick() {
    openNote(Kind::start, m_btnIntakeNote);
}

void TNoteEditor::btnInterimNoteClick() {
    openNote(Kind::interim, m_btnInterimNote);
}

// Opens an intake or interim note over the whole tab. Without a visit type it refuses, unless data
// is not to be filed, and it does so before anything changes, so a note already open stays as it
// was.
void TNoteEditor::openNote(Kind kind, QAbstractButton* opener) {
    const QString visitType = m_services.visitTypeCode ? m_services.visitTypeCode() : QString();
    const bool doNotFile = m_services.doNotFileData && m_services.doNotFileData();
    if (visitType.isEmpty() && !doNotFile) {
        Warn(QStringLiteral("Please complete Harlo Data before entering note."),
             kIncompleteEncounter);
        return;
    }
    m_opener = opener;
    m_memDCnote->clear();
    m_pnlDCTop->hide();
    m_memDC->hide();
    m_btnDCGClose->hide();
    generate(kind);
    m_memDCnote->setMinimumHeight(kWholeTabEditorHeight);
    setTitle(kind == Kind::start ? kStartNoteCaption : kInterimNoteCaption);
    showIn(NotePlacement::wholeTab);
    m_pnlDCedt->show();
    m_btnDC->show();
    showSignature(true);
    m_btnDCsign->setEnabled(true);
    setCaptions(kCancel, kSubmitNote);
    const bool newPatient = m_services.inputs && m_services.inputs().newPatient;
    // An intake note for a patient who is not new goes straight to the signature box. For a new
    // patient, and for interim notes, the cursor goes to the text.
    if (kind == Kind::start && !newPatient) {
        m_edtSigDC->setFocus();
    } else {
        m_memDCnote->setFocus();
        if (ScreenReaderActive()) {
            m_memDCnote->moveCursor(QTextCursor::Start);
        }
    }
    // Remembers which panels were hidden, so that showAgainWhatOpeningHid passes the same flag
    // back.
    m_openingHidVisitGroups = true;
    if (m_services.showExitPanels) {
        m_services.showExitPanels(false, true);
    }
}

// Sets the title, which later decides how the note is treated, and writes the text for that kind.
void TNoteEditor::generate(Kind kind) {
    const NoteInputs inputs = m_services.inputs ? m_services.inputs() : NoteInputs();
    const NoteSettings s = settings();
    const bool start = kind == Kind::start;
    m_note.title = start ? s.startTitle : s.interimTitle;
    m_lblNBox->setText(start ? kStartNoteHeading : kInterimNoteHeading);
    m_memDCnote->setPlainText(
        (start ? StartNoteLines(inputs) : InterimNoteLines(inputs)).join(u'\n'));
    // Read back from the editor rather than taken from the lines above, so that ExitTabShown
    // compares two texts that went through the same conversion.
    m_generatedText = m_memDCnote->toPlainText();
}

// Starts a discharge with the reasons only; the note box stays hidden until dischargeReasonStep
// has placed a text. The title set here is what submit later recognises as a discharge.
void TNoteEditor::btnDCstartClick() {
    m_opener = m_btnDCstart;
    m_pnlDCTop->show();
    m_btnDCGClose->show();
    // Drops the height that openNote demands for the whole tab, as this note is shown in the
    // dialog area.
    m_memDCnote->setMinimumHeight(0);
    m_pnlDCedt->hide();
    showSignature(false);
    const NoteInputs inputs = m_services.inputs ? m_services.inputs() : NoteInputs();
    setTitle(DischargeNoteCaption(inputs.clinicName));
    m_note.title = settings().dischargeTitle;
    m_btnDCsign->setEnabled(true);
    m_dtpDC->setDateTime(QDateTime::currentDateTime());
    setCaptions(kViewEdit, m_btnDCsign->text());
    showIn(NotePlacement::dialogArea);
    m_openingHidVisitGroups = false;
    if (m_services.showExitPanels) {
        m_services.showExitPanels(false, false);
    }
    m_ckbPMove->setFocus();
}

void TNoteEditor::showAgainWhatOpeningHid() {
    if (m_services.showExitPanels) {
        m_services.showExitPanels(true, m_openingHidVisitGroups);
    }
}

void TNoteEditor::showIn(NotePlacement placement) {
    // Placement comes before show(), so the box does not first appear where it was last used.
    if (m_services.placeEditor) {
        m_services.placeEditor(placement);
    }
    show();
}

void TNoteEditor::hideEditor() {
    if (m_services.hideEditor) {
        m_services.hideEditor();
    }
    hide();
}

// Focus moves last, after the editor is hidden and the exit panels have been asked back.
void TNoteEditor::closeEditor() {
    hideEditor();
    showAgainWhatOpeningHid();
    if (m_opener) {
        m_opener->setFocus();
    }
}

// One button with two roles: under the cancel caption it discards the text and closes, otherwise
// it moves from the reasons to the note. The signature row is hidden first, and
// dischargeReasonStep shows it again only when a text was placed.
void TNoteEditor::btnDCClick() {
    showSignature(false);
    if (m_btnDC->text() == kCancel) {
        m_memDCnote->clear();
        // With the text gone the reason no longer counts as placed, so the next discharge has to
        // pass the reason step again.
        m_dischargeTextPlaced = false;
        m_pnlDCedt->hide();
        setCaptions(kViewEdit, kSignNote);
        closeEditor();
    } else {
        dischargeReasonStep();
    }
}

void TNoteEditor::btnDCGCloseClick() {
    m_btnDC->setEnabled(true);
    // Unchecking would run reasonChecked for a box that was on. The flag mutes those calls, and a
    // single call afterwards tidies the fields; it must follow the reset of the flag, or it would
    // return at once.
    m_settingReasons = true;
    for (QCheckBox* reason : {m_ckbPMove, m_ckbPViol, m_ckbPtDC, m_ckbOther}) {
        reason->setChecked(false);
    }
    m_settingReasons = false;
    reasonChecked(m_ckbPtDC, false);
    m_memDCnote->clear();
    m_dischargeTextPlaced = false;
    closeEditor();
}

// Keeps at most one reason checked and its fields in step. Unchecking another box re-enters this
// method for that box: checking ckbPViol while ckbPtDC is on first runs the unchecked branch for
// ckbPtDC, which disables and clears its fields and shows ckbOther again, and then the outer call
// goes on.
void TNoteEditor::reasonChecked(QCheckBox* reason, bool checked) {
    if (m_settingReasons) {
        return;
    }
    if (!checked) {
        if (reason == m_ckbPtDC) {
            m_edtPDC->setEnabled(false);
            m_dtpDC->setEnabled(false);
            m_memDC->hide();
            m_memDC->clear();
            m_ckbOther->show();
            m_pnlDCedt->hide();
        }
        return;
    }
    for (QCheckBox* other : {m_ckbPMove, m_ckbPViol, m_ckbPtDC, m_ckbOther}) {
        if (other != reason) {
            other->setChecked(false);
        }
    }
    if (reason != m_ckbPMove) {
        m_edtPMove->clear();
    }
    if (reason == m_ckbPtDC) {
        m_memDC->show();
        m_edtPDC->setEnabled(true);
        m_dtpDC->setEnabled(true);
        m_ckbOther->hide();
        return;
    }
    m_edtPDC->clear();
    m_memDC->clear();
    m_memDC->hide();
}

// Turns the checked reason into the note's opening text. A refusal leaves the reasons on screen.
// The "other" choice places a text too but answers placedToComplete, because the user still has to
// write the reason.
TNoteEditor::ReasonStep TNoteEditor::dischargeReasonStep() {
    QString text;
    ReasonStep step = ReasonStep::placed;
    const QString clinicName = m_services.inputs ? m_services.inputs().clinicName : QString();
    if (m_ckbPMove->isChecked()) {
        if (m_edtPMove->text().isEmpty()) {
            Warn(QStringLiteral("Please indicate where anticoagulation management will be "
                                "transferred to."),
                 QStringLiteral("Destination Needed"));
            m_edtPMove->setFocus();
            return ReasonStep::refused;
        }
        text = MovedReasonText(clinicName, m_edtPMove->text());
    } else if (m_ckbPViol->isChecked()) {
        text = ViolatedAgreementReasonText();
    } else if (m_ckbPtDC->isChecked()) {
        const QStringList reasons = EditorLines(m_memDC->toPlainText());
        if (m_edtPDC->text().isEmpty() || reasons.isEmpty()) {
            Warn(QStringLiteral("Please add required information"),
                 QStringLiteral("Required Information Needed"));
            return ReasonStep::refused;
        }
        text = DiscontinuedReasonText(m_dtpDC->date(), m_edtPDC->text(), reasons);
    } else if (m_ckbOther->isChecked()) {
        Warn(QStringLiteral("Please add discharge reason to note."),
             QStringLiteral("Discharge Reason Needed"));
        text = OtherReasonText();
        step = ReasonStep::placedToComplete;
    } else {
        Warn(QStringLiteral("Must check one of the options."),
             QStringLiteral("Information Required"));
        setCaptions(kViewEdit, kSignNote);
        showSignature(false);
        return ReasonStep::refused;
    }
    m_lblNBox->setText(kDischargeNoteHeading);
    m_pnlDCedt->show();
    m_pnlDCTop->hide();
    m_memDC->hide();
    m_btnDCGClose->hide();
    showSignature(true);
    // Only the cancel side changes here; the sign button keeps the caption it has, so a submission
    // already begun can go on.
    setCaptions(kCancel, m_btnDCsign->text());
    m_btnDCsign->setEnabled(true);
    // The reason takes the place of the editor's first line (the editor is normally empty).
    QStringList rest = EditorLines(m_memDCnote->toPlainText()).mid(1);
    // An editor holding lines A, B and C ends up with the reason, B and C; with one line or none,
    // only the reason remains.
    m_memDCnote->setPlainText(rest.isEmpty() ? text : text + u'\n' + rest.join(u'\n'));
    m_memDCnote->moveCursor(QTextCursor::End);
    m_memDCnote->setFocus();
    // Tells submit that the reason step is done and need not run again.
    m_dischargeTextPlaced = true;
    return step;
}

void TNoteEditor::edtSigDCEnter() {
    // The cancel button keeps its caption: an intake or interim note stays cancellable.
    setCaptions(m_btnDC->text(), kSubmitNote);
    // Skips the first step of the sign button: a code is already being typed, so there is nothing
    // left to reveal.
    submit();
}

// The first press, under the sign caption, only reveals the code box and changes the caption. The
// second press submits.
void TNoteEditor::btnDCsignClick() {
    if (m_btnDCsign->text() == kSignNote) {
        showSignature(true);
        setCaptions(m_btnDC->text(), kSubmitNote);
        m_edtSigDC->setFocus();
        return;
    }
    submit();
}

// All questions and checks come before createNote, so each early return leaves the note unfiled
// and the text in the editor.
void TNoteEditor::submit() {
    const bool valid = calls().CallRemoteLine(QStringLiteral("TOLV SIGCHECK"),
                                              {m_edtSigDC->text()}) == QLatin1String("1");
    // An empty box is not a wrong code: it leads to the question below about saving without a
    // signature.
    if (!valid && !m_edtSigDC->text().isEmpty()) {
        Warn(QStringLiteral("Please retype your signature code"),
             QStringLiteral("Invalid Signature Code"));
        m_edtSigDC->clear();
        m_edtSigDC->setFocus();
        return;
    }
    if (m_edtSigDC->text().isEmpty() &&
        AlertBox(QStringLiteral("Would you like to save your note without signing?"),
                 QStringLiteral("Save Without Signature?"), kQuestion) != kIdYes) {
        m_edtSigDC->setFocus();
        return;
    }
    const NoteSettings s = settings();
    // The title must not be empty, since it would otherwise equal a discharge title left empty in
    // the settings and turn the note into a discharge.
    const bool discharge = !m_note.title.isEmpty() && m_note.title == s.dischargeTitle;
    if (discharge) {
        if (AlertBox(QStringLiteral("Sending a Discharge note will also inactivate patient from "
                                    "anticoagulation clinic.  Send Note?"),
                     QStringLiteral("Confirm Discharge"), kQuestion) != kIdYes) {
            return;
        }
        // Only placed goes on. With "other" the first submission places the text and stops so the
        // user can complete it; the flag is then set, and the next submission passes.
        if (!m_dischargeTextPlaced && dischargeReasonStep() != ReasonStep::placed) {
            return;
        }
    }
    // Checked before the call, so text that cannot be filed is reported while the user can still
    // correct it.
    if (const auto problem =
            FiledTextProblem(m_memDCnote->toPlainText(), kNoteBoxName, FiledTextKind::value)) {
        Warn(*problem, kFiledTextCaption);
        m_memDCnote->setFocus();
        return;
    }
    // Hides the code box but keeps its content, which createNote still needs. It is shown again if
    // the creation fails.
    showSignature(false);
    bool created = false;
    // The flag stays false both on a refusal and on a lost link. Either way the user has been
    // told, and the note can be submitted again.
    RunFiling(m_services.reportError, [&] { created = createNote(); });
    if (!created) {
        showSignature(true);
        return;
    }
    // Run as a step of its own: the note exists by now, so a link lost here is reported and the
    // closing steps below still run.
    RunFiling(m_services.reportError, [&] { cosignerRules(m_note.title); });
    if (discharge && m_services.dischargeNoteCreated) {
        m_services.dischargeNoteCreated();
    }
    hideEditor();
    // With a note filed, the buttons that open another one are switched off. Buttons that were not
    // supplied are null and skipped.
    for (QAbstractButton* button : {m_btnIntakeNote, m_btnInterimNote, m_btnDCstart}) {
        if (button != nullptr) {
            button->setEnabled(false);
        }
    }
    showAgainWhatOpeningHid();
    if (m_services.focusCompleteVisit) {
        m_services.focusCompleteVisit();
    }
}

// Returns the text as it is wrapped on screen, one entry for each visual line. A paragraph of 100
// characters broken after 80 gives two entries, one starting at 0 and one at 80. A paragraph
// without a layout yet is returned whole.
QStringList TNoteEditor::ShownLines() const {
    QStringList lines;
    for (QTextBlock block = m_memDCnote->document()->begin(); block.isValid();
         block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (layout == nullptr || layout->lineCount() == 0) {
            lines << block.text();
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

// Creates the record from the plain text, broken into lines by the editor's font. True means the
// server gave a number; a lost link leaves as an exception for the caller's RunFiling.
bool TNoteEditor::createNote() {
    const NoteSubject subject = m_services.subject ? m_services.subject() : NoteSubject();
    const NoteClinic encounter = m_services.encounter ? m_services.encounter() : NoteClinic();
    NoteCreation creation;
    creation.patientNumber = subject.patientNumber;
    creation.title = m_note.title;
    creation.lines = NoteLinesOf(m_memDCnote->toPlainText(), m_memDCnote->font());
    // Both separators are sent even when a part is empty, so the parts keep their positions.
    creation.visit =
        encounter.clinic + u';' + subject.visitString + u';' + encounter.serviceCategory;
    const QString answer = CreateNoteRecord(calls(), creation);
    const QString number = NoteNumberOf(answer);
    if (number.isEmpty()) {
        // Refused: nothing was created, so the note is kept in the editor to submit again.
        Warn(FilingRefusedText(QStringLiteral("The progress note"), CreationRefusalReason(answer),
                               {}),
             kFilingRefusedCaption);
        return false;
    }
    m_note.setNumber(number);
    m_note.markCreated();
    // The code is taken over only once the note exists, so a refused creation leaves the box
    // untouched for the next try.
    m_note.signature.takeFrom(*m_edtSigDC);
    return true;
}

// Answers whether a cosigner is required, not whether one was named. ChooseCosigner blocks until
// the picker closes, and cancelling there deletes the note.
bool TNoteEditor::cosignerRules(const QString& title) {
    if (title.isEmpty()) {
        return false;
    }
    const QString userNumber = m_services.subject ? m_services.subject().userNumber : QString();
    const bool required =
        calls().CallRemoteLine(QStringLiteral("DNX REQUIRES COSIGNATURE"),
                               {title, QStringLiteral("0"), userNumber}) == QLatin1String("1");
    if (required) {
        Picker().ChooseCosigner(m_note, userNumber);
    }
    return required;
}

// Brings the note up to date with the data entered on other tabs. It opens an intake note by
// itself for a new patient, rebuilds a visible note the user has not touched, and leaves edited,
// discharge and already created notes alone.
void TNoteEditor::ExitTabShown() {
    if (m_note.created()) {
        return;
    }
    // A hidden editor does not count as untouched, so for a patient who is not new nothing is
    // opened or rebuilt here.
    const bool untouched = !isHidden() && m_memDCnote->toPlainText() == m_generatedText;
    const bool newPatient = m_services.inputs && m_services.inputs().newPatient;
    if (newPatient && isHidden()) {
        btnIntakeNoteClick();
        return;
    }
    if (!untouched) {
        return;
    }
    const NoteSettings s = settings();
    // A discharge note being written is the user's, whatever its text.
    if (!m_note.title.isEmpty() && m_note.title == s.dischargeTitle) {
        return;
    }
    m_memDCnote->clear();
    // For a new patient the start text is used whatever the title was, and generate sets the title
    // to match.
    if (newPatient || (!m_note.title.isEmpty() && m_note.title == s.startTitle)) {
        generate(Kind::start);
    } else if (!m_note.title.isEmpty() && m_note.title == s.interimTitle) {
        generate(Kind::interim);
    }
}

// True means the consult panel is open and waits for the user, so the caller is not done yet.
bool TNoteEditor::FinishNote(const QString& encounterClinic) {
    return finish(encounterClinic, true);
}

bool TNoteEditor::finish(const QString& encounterClinic, bool offerConsults) {
    // Stays false if the link fails midway, so a failure does not leave the caller waiting for a
    // panel that was not opened.
    bool pending = false;
    RunFiling(m_services.reportError,
              [&] { pending = finishSteps(encounterClinic, offerConsults); });
    // Whatever happened, the code typed at submission is gone.
    m_note.signature.clear();
    return pending;
}

// Sets the clinic first and signs second, so a failed clinic update leaves the note unsigned.
// Without a note waiting to be filed it does nothing, which makes a second call harmless.
bool TNoteEditor::finishSteps(const QString& encounterClinic, bool offerConsults) {
    if (!m_note.unfiled()) {
        return false;
    }
    const NoteSettings s = settings();
    // Whatever happens now, the note is not offered again at close.
    m_note.markFinished();
    // With no encounter clinic, the one from the settings takes its place.
    const QString clinic = encounterClinic.isEmpty() ? s.noEncounterClinic : encounterClinic;
    if (!UpdateNoteClinic(calls(), m_note.number(), clinic)) {
        m_note.signature.clear();
        Warn(QStringLiteral("Problem encountered assigning a cosigner.\r\nPlease check in Zantrel "
                            "for the status of this note."),
             QStringLiteral("Problem Assigning Cosigner"));
        return false;
    }
    // Has to be read before the signature is cleared two lines below, because the answer check
    // still needs to know whether a code was given.
    const bool signing = !m_note.signature.isEmpty();
    QString enciphered = m_note.signature.enciphered();
    m_note.signature.clear();
    const QStringList answer = SignNoteRecord(calls(), m_note.number(), enciphered);
    // The enciphered copy is wiped as soon as the call returns, as the typed code was dropped once
    // it had been enciphered.
    WipeText(enciphered);
    // A note saved without a code stays unsigned on purpose; a refused code is reported.
    if (const FilingAnswer filed = ReadFilingAnswer(answer); signing && filed.refused) {
        Warn(FilingRefusedText(QStringLiteral("The signature of the progress note"), filed.reason,
                               {QStringLiteral("the progress note, unsigned")}),
             kFilingRefusedCaption);
        return false;
    }
    // Only a start note can resolve consults, and not while the window is closing.
    if (offerConsults && m_note.title == s.startTitle) {
        return consultCheck();
    }
    return false;
}

// Setting 0 turns the check off, 1 asks for the configured service only, and other values ask for
// every service. True means the panel was shown.
bool TNoteEditor::consultCheck() {
    const NoteSettings s = settings();
    if (s.consultSetting == 0 || !m_consultPanel) {
        return false;
    }
    const NoteSubject subject = m_services.subject ? m_services.subject() : NoteSubject();
    const QStringList pending = PendingConsults(
        calls(), subject.patientNumber, s.consultSetting == 1 ? s.consultService : QString());
    // An empty answer does not replace the list, so consults the panel already holds are still
    // offered.
    if (!pending.isEmpty()) {
        m_consultPanel->setConsults(pending);
    }
    if (m_consultPanel->Consults().isEmpty()) {
        return false;
    }
    if (AlertBox(QStringLiteral("There are pending anticoagulation consults.\r\nDo you want to "
                                "resolve with the same note?"),
                 QStringLiteral("Pending Consult(s)"), kQuestion) == kIdNo) {
        // Declined: nothing keeps the program open for a choice that will not be made.
        m_consultPanel->setConsults({});
        return false;
    }
    // The owner makes room for the panel before the panel itself is shown.
    if (m_services.showConsultPanel) {
        m_services.showConsultPanel();
    }
    m_consultPanel->show();
    return true;
}

// Asks only about a note that was created but not finished. A yes signs and files it; another
// answer deletes it from the server.
void TNoteEditor::CloseQuestion(const QString& encounterClinic) {
    if (!m_note.unfiled()) {
        return;
    }
    if (AlertBox(QStringLiteral("You have a progress note, do you want to file it?"),
                 QStringLiteral("File Progress Note?"), kQuestion) == kIdYes) {
        // The window is closing: there is no panel left to resolve consults in.
        finish(encounterClinic, false);
        return;
    }
    // Wrapped so that a lost link is shown as a message and does not escape while the window is
    // closing.
    RunFiling(m_services.reportError, [this] { DeleteNote(calls(), m_note); });
}

// Three keys decide whether a provider must be named. QLES alone is enough to go without one, and
// so are QLELSE and PROVIDER together; QLELSE or PROVIDER alone opens the picker. True means the
// picker was shown, even if the user cancelled it, and false means no order was placed here.
bool CheckOrderingPermission(CallLayer& calls, TfrmCosign& picker, const LabOrders& orders) {
    const bool qles = calls.UserHasKey(QStringLiteral("QLES"));
    const bool qlelse = calls.UserHasKey(QStringLiteral("QLELSE"));
    const bool provider = calls.UserHasKey(QStringLiteral("PROVIDER"));
    if (qles || (qlelse && provider)) {
        return false;
    }
    picker.ChooseProvider(orders);
    return true;
}

} // namespace tolvane
