/*
 * Shows a modal list of people fetched from the server by name, and files the chosen one as a
 * note's cosigner or as the provider of lab orders. Both entry points store their subject, block
 * in one shared opening routine and drop the subject afterwards, so it is set only while the
 * dialog is up. Typing refills the list, choosing a row records that person's number and enables
 * OK, and OK checks the number before it files. Cancelling in note mode deletes the note, while in
 * order mode it files nothing.
 */
#include "documents/notes/cosign_dialog.h"

#include "common/alert_box.h"
#include "common/call_layer.h"
#include "common/lookup_controls.h"
#include "common/pieces.h"
#include "documents/notes/note_calls.h"
#include "documents/notes/progress_note.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// How many characters of the typed name the list is not asked to start at: the list starts a
// little before the name, so that the name's neighbours show while it is being typed.
constexpr int kStartTextShortening = 2;

// Works on the text alone: an empty string (no line, or a line without a number), "0" and "-1" are
// turned down, and other text passes.
bool ValidPerson(const QString& number) {
    return !number.isEmpty() && number != QLatin1String("0") && number != QLatin1String("-1");
}

QPushButton* PlainButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Enter belongs to the name box, which chooses or confirms.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

TfrmCosign::TfrmCosign(CallLayer& calls, QWidget* parent) : QDialog(parent), m_calls(calls) {
    setObjectName(QStringLiteral("frmCosign"));
    setModal(true);
    m_pnlTop = new QLabel(this);
    m_pnlTop->setObjectName(QStringLiteral("pnlTop"));
    m_pnlTop->setWordWrap(true);
    m_edtCoSign = new QLineEdit(this);
    m_edtCoSign->setObjectName(QStringLiteral("edtCoSign"));
    m_edtCoSign->setAccessibleName(QStringLiteral("Name"));
    m_lbCoSign = new LookupListBox(this);
    m_lbCoSign->setObjectName(QStringLiteral("lbCoSign"));
    m_lbCoSign->setColumns(CaretColumns{{2, 3}, {28}});
    m_lbCoSign->setAccessibleName(QStringLiteral("People"));
    m_butCoSign = PlainButton(QStringLiteral("butCoSign"), QStringLiteral("&OK"), this);
    m_butXCoSign = PlainButton(QStringLiteral("butXCoSign"), QStringLiteral("&Cancel Note"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_butCoSign);
    buttons->addWidget(m_butXCoSign);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pnlTop);
    layout->addWidget(m_edtCoSign);
    layout->addWidget(m_lbCoSign, 1);
    layout->addLayout(buttons);
    setMinimumSize(360, 300);

    connect(m_edtCoSign, &QLineEdit::textEdited, this, &TfrmCosign::edtCoSignChange);
    connect(m_edtCoSign, &QLineEdit::returnPressed, this, &TfrmCosign::edtCoSignEnter);
    m_edtCoSign->installEventFilter(this);
    connect(m_lbCoSign, &QListWidget::itemClicked, this, &TfrmCosign::lbCoSignClick);
    // A line reached with the arrow keys is chosen as a clicked one is.
    connect(m_lbCoSign, &QListWidget::currentRowChanged, this, [this](int row) {
        // The signal also comes when the code refills the list or moves to a row itself. The
        // m_filling flag and the focus test keep those moves from counting as the user's choice.
        if (!m_filling && row >= 0 && m_lbCoSign->hasFocus()) {
            choose(row);
        }
    });
    connect(m_butCoSign, &QPushButton::clicked, this, &TfrmCosign::butCoSignClick);
    connect(m_butXCoSign, &QPushButton::clicked, this, &TfrmCosign::butXCoSignClick);
}

// The note is borrowed for the blocking open() only. Setting the pointer back to null keeps a
// later run from touching a note that may be gone.
void TfrmCosign::ChooseCosigner(ProgressNote& note, const QString& userNumber) {
    m_note = &note;
    m_userNumber = userNumber;
    open(CosignMode::note);
    m_note = nullptr;
}

void TfrmCosign::ChooseProvider(const LabOrders& orders) {
    m_orders = orders;
    open(CosignMode::order);
    // Drops the copied orders together with whatever their place function has captured.
    m_orders = LabOrders();
}

// Clears what an earlier run left before asking for the default person. The default is only
// proposed: OK stays disabled until a row is chosen, so the user still has to confirm.
void TfrmCosign::open(CosignMode mode) {
    m_mode = mode;
    m_chosenNumber.clear();
    m_chosenLine.clear();
    m_edtCoSign->clear();
    m_filling = true;
    m_lbCoSign->setLines({});
    m_filling = false;
    const QString byDefault = m_calls.CallRemoteLine(QStringLiteral("QLWTPP GETDCOS"));
    if (!byDefault.isEmpty()) {
        const QString name = Piece(byDefault, u'^', 2);
        // The whole default name is the starting point here, without the shortening used for
        // typing. The setText below does not emit textEdited, so the list is not fetched a second
        // time.
        fillList(name.toUpper());
        m_edtCoSign->setText(name);
    }
    const bool note = mode == CosignMode::note;
    setWindowTitle(note ? QStringLiteral("Choose a Co-signer:")
                        : QStringLiteral("Choose a Provider for the Order(s)."));
    m_pnlTop->setText(note ? QStringLiteral("You must choose a co-signer before signing this "
                                            "document.")
                           : QStringLiteral("You must choose a Provider before placing order(s)."));
    m_butXCoSign->setText(note ? QStringLiteral("&Cancel Note") : QStringLiteral("&Cancel Order"));
    m_butCoSign->setEnabled(false);
    m_edtCoSign->setFocus();
    // Typing replaces the default name rather than adding to it.
    m_edtCoSign->selectAll();
    exec();
    // Only the mode is reset. The chosen number stays readable for the caller until the next
    // opening.
    m_mode = CosignMode::none;
}

void TfrmCosign::fillList(const QString& startText) {
    m_calls.CallRemote(QStringLiteral("QLWTPP GETCOS"),
                       {startText, QStringLiteral("1"), QString()});
    m_filling = true;
    m_lbCoSign->setLines(m_calls.Results());
    m_filling = false;
}

// Typing "smith" asks for the list from "SMI". With one or two characters nothing is left after
// the chop, and the list is asked for with an empty start.
void TfrmCosign::edtCoSignChange(const QString& text) {
    QString start = text.toUpper();
    start.chop(kStartTextShortening);
    fillList(start);
}

// A key other than Enter in the name box makes the earlier choice unconfirmed, so the next Enter
// picks a row instead of filing. The event is passed on, so the box still receives the key.
bool TfrmCosign::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edtCoSign && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            m_butCoSign->setEnabled(false);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Enter works in two steps: the first takes the top row and enables OK, the second files. With an
// empty list and OK disabled it does nothing.
void TfrmCosign::edtCoSignEnter() {
    if (m_butCoSign->isEnabled()) {
        butCoSignClick();
    } else if (m_lbCoSign->count() > 0) {
        // The guard silences currentRowChanged, and choose(0) is called directly because that
        // signal does not come when row 0 is already current.
        m_filling = true;
        m_lbCoSign->setCurrentRow(0);
        m_filling = false;
        choose(0);
    }
}

// Needed beside currentRowChanged for a click on the row that is already current. When both run
// for one click, the second merely records the same row again.
void TfrmCosign::lbCoSignClick() {
    choose(m_lbCoSign->currentRow());
}

// A line "57^NAME^TITLE" gives number 57 and puts NAME in the box. Setting the text from code does
// not refill the list, so the row stays where it was.
void TfrmCosign::choose(int row) {
    if (row < 0 || row >= m_lbCoSign->count()) {
        return;
    }
    m_chosenLine = m_lbCoSign->lineAt(row);
    m_chosenNumber = Piece(m_chosenLine, u'^', 1);
    m_edtCoSign->setText(Piece(m_chosenLine, u'^', 2));
    m_butCoSign->setEnabled(true);
}

// An empty name box gets the first message even if a number is still recorded. With a name but no
// valid number, the list's current line is tried before the second message is shown.
bool TfrmCosign::checkChoice(const QString& noSelection, const QString& noSelectionCaption,
                             const QString& badSelection, const QString& badSelectionCaption) {
    if (ValidPerson(m_chosenNumber) && !m_edtCoSign->text().isEmpty()) {
        return true;
    }
    if (m_edtCoSign->text().isEmpty()) {
        AlertBox(noSelection, noSelectionCaption, kMbIconWarning);
        return false;
    }
    m_chosenLine = m_lbCoSign->currentLine();
    m_chosenNumber = Piece(m_chosenLine, u'^', 1);
    if (!ValidPerson(m_chosenNumber)) {
        AlertBox(badSelection, badSelectionCaption, kMbIconWarning);
        return false;
    }
    return true;
}

void TfrmCosign::butCoSignClick() {
    if (m_mode == CosignMode::note) {
        if (!checkChoice(QStringLiteral("No cosigner is selected."),
                         QStringLiteral("Select Cosigner"),
                         QStringLiteral("Unrecognized selection.\r\nPlease click on the provider "
                                        "who will cosign your note."),
                         QStringLiteral("Select Cosigner"))) {
            return;
        }
        bool named = false;
        // The two results are kept apart: a lost link makes sent false and has already been
        // reported by RunFiling, while an update the server turned down leaves sent true and named
        // false.
        const bool sent = RunFiling(m_report, [&] {
            named = m_note != nullptr &&
                    UpdateNoteCosigner(m_calls, m_note->number(), m_userNumber, m_chosenNumber);
        });
        if (sent && !named) {
            AlertBox(QStringLiteral("Unrecognized co-signer.\r\nPlease check in Zantrel for the "
                                    "status of this note."),
                     QStringLiteral("Problem Identifying Cosigner"), kMbIconWarning);
        }
    } else if (m_mode == CosignMode::order) {
        if (!checkChoice(QStringLiteral("No Pharmacist selected."),
                         QStringLiteral("Need Pharmacist"),
                         QStringLiteral("Unrecognized selection.\r\nPlease click on the "
                                        "pharmacist who will sign the lab order."),
                         QStringLiteral("Select Pharmacist"))) {
            return;
        }
        // Calling an empty std::function would throw an exception that RunFiling does not catch.
        // INR goes first, and a link failure there skips CBC.
        if (m_orders.place) {
            RunFiling(m_report, [this] {
                if (m_orders.inr) {
                    m_orders.place(QStringLiteral("INR"), m_chosenNumber);
                }
                if (m_orders.cbc) {
                    m_orders.place(QStringLiteral("CBC"), m_chosenNumber);
                }
            });
        }
    }
    accept();
}

void TfrmCosign::butXCoSignClick() {
    if (m_mode == CosignMode::note && m_note != nullptr) {
        RunFiling(m_report, [this] { DeleteNote(m_calls, *m_note); });
    }
    // The base class is named explicitly because this class's own reject() calls this handler, and
    // an unqualified call would recurse without end.
    QDialog::reject();
}

void TfrmCosign::reject() {
    // Escape and the close box cancel as the cancel button does.
    butXCoSignClick();
}

} // namespace tolvane
