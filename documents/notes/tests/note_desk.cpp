/*
 * Puts the note editor into a real window signed on to a demo site, so that tests work it with
 * keys and mouse clicks. The constructor signs on, locks the record and connects the editor's
 * services to the desk's public fields. The editor reads those fields when it needs them and
 * reports back through flags and counters, so a test sets a field, acts, then looks at the result.
 * Steps for the modal picker have to be queued before the action that opens it. The store is read
 * over a separate connection, past the call layer.
 */
#include "note_desk.h"

#include "broker/qzk_broker.h"
#include "broker/registry_store.h"
#include "common/lookup_controls.h"
#include "common/pieces.h"
#include "logged_procedures.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tolvane::testing {

namespace {

// Values that agree with each other: seven days of one 5 mg tablet give 7 tablets and 35 mg.
// Fields not set keep their defaults, so the patient is a known one and the risks are included.
NoteInputs AndersenInputs() {
    NoteInputs in;
    in.clinicName = QStringLiteral("Main Anticoagulation Clinic");
    in.indication = QStringLiteral("Atrial fibrillation");
    in.inrGoal = QStringLiteral("2.0-3.0");
    in.lastInr = QStringLiteral("2.4");
    in.hctValue = QStringLiteral("41.2");
    in.hctDate = QStringLiteral("02/24/2026");
    in.startDate = QStringLiteral("03/02/2020");
    in.risks = {QStringLiteral("Hypertension")};
    in.pillStrength = QStringLiteral("5");
    in.tablets = {"1", "1", "1", "1", "1", "1", "1"};
    in.milligrams = {"5", "5", "5", "5", "5", "5", "5"};
    in.totalTablets = QStringLiteral("7");
    in.totalMilligrams = QStringLiteral("35");
    return in;
}

} // namespace

NoteDesk::NoteDesk(const DemoSite& site, const QString& codes) {
    // The store's folders are shared by the whole process, so they point into this desk's
    // temporary folder before the call layer is made.
    broker::RegistryStore::setFolders(registry.filePath("lm"), registry.filePath("cu"));
    calls = std::make_unique<CallLayer>(
        QStringList{"S=127.0.0.1", "P=" + QString::number(site.port())});
    calls->setBrokerSetup([codes](broker::TCCOWQZKBroker& b) { b.setSilentCodes(codes); });
    // callCount() serves tests as a position in this log, so the limit has to exceed the calls of
    // one test.
    calls->SetCallLogLimit(1000);
    // Throws, as gtest's fatal assertions cannot be used in a constructor.
    if (!calls->OpenServerSession(QStringLiteral("TOLV ANTICOAGULATION CONTEXT"))) {
        throw std::runtime_error("sign-on to the demo site failed");
    }
    const QString user = calls->CallRemoteLine(QStringLiteral("TOLV PROVIDER"));
    // The record open, as the main window's load leaves it.
    calls->CallRemote(QStringLiteral("TOLV1 LOCK"), {"101^" + Piece(user, u'^', 1)});
    inputs = AndersenInputs();
    settings = {QStringLiteral("1"),
                QStringLiteral("2"),
                QStringLiteral("3"),
                1,
                QStringLiteral("ANTICOAGULATION CONSULT"),
                QStringLiteral("3")};
    subject = {QStringLiteral("101"), Piece(user, u'^', 1), QStringLiteral("1;20260310.0900;A")};

    btnIntakeNote = new QPushButton(QStringLiteral("Inta&ke Note"), &window);
    btnInterimNote = new QPushButton(QStringLiteral("Inte&rim Note"), &window);
    btnDCstart = new QPushButton(QStringLiteral("D&/C Note"), &window);
    btnComp = new QPushButton(QStringLiteral("&Complete visit"), &window);
    editor = new TNoteEditor(&window);
    consults = new TConsultPanel(&window);
    btnIntakeNote->setObjectName(QStringLiteral("btnIntakeNote"));
    btnInterimNote->setObjectName(QStringLiteral("btnInterimNote"));
    btnDCstart->setObjectName(QStringLiteral("btnDCstart"));
    btnComp->setObjectName(QStringLiteral("btnComp"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnIntakeNote, btnInterimNote, btnDCstart, btnComp}) {
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(&window);
    layout->addLayout(buttons);
    layout->addWidget(editor, 1);
    layout->addWidget(consults);

    editor->setNoteButtons(btnIntakeNote, btnInterimNote, btnDCstart);
    editor->setConsultPanel(consults);
    NoteServices services;
    services.calls = calls.get();
    // Each getter returns the field as it stands at the call, so a change made after the editor
    // was opened is still seen.
    services.inputs = [this] { return inputs; };
    services.settings = [this] { return settings; };
    services.subject = [this] { return subject; };
    services.visitTypeCode = [this] { return visitType; };
    services.doNotFileData = [this] { return doNotFile; };
    services.encounter = [this] { return encounter; };
    // The letters follow every call, the visit groups only a call that includes them: a discharge
    // note hides the first and leaves the second shown.
    services.showExitPanels = [this](bool shown, bool visitGroups) {
        lettersShown = shown;
        if (visitGroups) {
            visitGroupsShown = shown;
        }
    };
    services.placeEditor = [this](NotePlacement where) { placement = where; };
    services.dischargeNoteCreated = [this] { ++dischargesFiled; };
    services.focusCompleteVisit = [this] { btnComp->setFocus(); };
    services.closeMainWindow = [this] { ++mainWindowCloses; };
    editor->setServices(std::move(services));
    QObject::connect(btnIntakeNote, &QPushButton::clicked, editor,
                     &TNoteEditor::btnIntakeNoteClick);
    QObject::connect(btnInterimNote, &QPushButton::clicked, editor,
                     &TNoteEditor::btnInterimNoteClick);
    QObject::connect(btnDCstart, &QPushButton::clicked, editor, &TNoteEditor::btnDCstartClick);

    window.resize(900, 700);
    // Child widgets report isVisible() only inside a shown window, and click() depends on that.
    window.show();
    QApplication::setActiveWindow(&window);
    if (!QTest::qWaitForWindowExposed(&window)) {
        throw std::runtime_error("the note window was not shown");
    }
}

NoteDesk::~NoteDesk() {
    // The call layer goes while the store still points at the temporary folder.
    calls.reset();
    broker::RegistryStore::setFolders({}, {});
}

void NoteDesk::type(const char* box, const QString& text) {
    QWidget* widget = window.findChild<QWidget*>(QString::fromLatin1(box));
    ASSERT_NE(widget, nullptr) << box;
    widget->setFocus();
    TypeInto(widget, text);
}

void TypeInto(QWidget* widget, const QString& text) {
    // A text "a\nb" gives the keys a, Enter, b; an empty text gives one empty line and no key at
    // all.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            QTest::keyClick(widget, Qt::Key_Return);
        }
        QTest::keyClicks(widget, lines[i]);
    }
}

void NoteDesk::click(const char* button) {
    auto* b = find<QAbstractButton>(button);
    ASSERT_NE(b, nullptr) << button;
    // A press on a hidden or disabled button would do nothing and let the test fail later, far
    // from the cause.
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

QStringList NoteDesk::procedures(int from) const {
    return LoggedProcedures(*calls, from);
}

QString NoteDesk::callLog() const {
    QStringList all;
    for (int i = 0; i < calls->CallLogCount(); ++i) {
        QStringList entry;
        calls->LoadCallLogEntry(entry, i);
        all << entry;
    }
    return all.join(u'\n');
}

void NoteDesk::submitInterimNote(const QString& code) {
    click("btnInterimNote");
    type("edtSigDC", code);
    click("btnDCsign");
}

void NoteDesk::submitIntakeNote(const QString& code) {
    click("btnIntakeNote");
    type("edtSigDC", code);
    click("btnDCsign");
}

void WhenPickerOpens(std::function<void(TfrmCosign&)> step) {
    // The function holds a pointer to itself to schedule the next round. Emptying it at the end
    // breaks that cycle and frees its captures, so both paths return right after.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [step = std::move(step), poll](int tries) mutable {
        if (auto* picker = qobject_cast<TfrmCosign*>(QApplication::activeModalWidget())) {
            step(*picker);
            // A step that stopped early must not leave the test waiting in the modal loop.
            if (picker->isVisible()) {
                ADD_FAILURE() << "the picker was left open";
                picker->done(QDialog::Rejected);
            }
            *poll = nullptr;
            return;
        }
        if (tries == 0) {
            ADD_FAILURE() << "the picker did not open";
            *poll = nullptr;
            return;
        }
        // 500 further tries at 10 ms each give the picker about five seconds.
        QTimer::singleShot(10, qApp, [poll, tries] { (*poll)(tries - 1); });
    };
    QTimer::singleShot(0, qApp, [poll] { (*poll)(500); });
}

void ClickPerson(TfrmCosign& picker, const QString& name) {
    auto* list = picker.findChild<LookupListBox*>(QStringLiteral("lbCoSign"));
    ASSERT_NE(list, nullptr);
    for (int row = 0; row < list->count(); ++row) {
        if (Piece(list->lineAt(row), u'^', 2) == name) {
            // A row outside the visible part has its rectangle outside the viewport, where the
            // click would miss it.
            list->scrollToItem(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(row)).center());
            return;
        }
    }
    FAIL() << "no line for " << name.toStdString();
}

SiteStore::SiteStore(const DemoSite& site)
    : m_db(site.store(), server::Database::Mode::OpenExisting) {}

std::string SiteStore::text(const std::string& sql) {
    // Only the first column of the first row is read; null and no row give two different texts, so
    // a failed comparison tells which it was.
    auto stmt = m_db.prepare(sql);
    return stmt.step() ? (stmt.isNull(0) ? std::string("NULL") : stmt.text(0))
                       : std::string("(no row)");
}

int SiteStore::count(const std::string& sql) {
    auto stmt = m_db.prepare(sql);
    stmt.step();
    return static_cast<int>(stmt.integer(0));
}

} // namespace tolvane::testing
