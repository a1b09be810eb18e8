// Visits completed, saved unfinished and Save/Exit in the running program against mondrel-sim's
// demo site: what each files is what the next start of the program shows, a refusal keeps the
// program open with everything entered, and a server that dies in the middle leaves the store
// as the filings before it left it and the user told so.
#include "broker/tests/qt_printers.h"
#include "common/alert_box.h"
#include "common/date_text.h"
#include "common/lookup_controls.h"
#include "documents/notes/note_editor.h"
#include "flowsheet/completion/visit_completion.h"
#include "flowsheet/model/history.h"
#include "flowsheet/model/next_draw.h"
#include "flowsheet_tab_driver.h"
#include "logged_procedures.h"
#include "modal_driver.h"
#include "program_test.h"
#include "report_test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::broker::testing::ModalDriver;
using tolvane::testing::SiteSession;

namespace {

// Drives the running program as a user would: a test starts it on a demo patient, fills in a visit
// through the widgets, presses one of the finishing buttons and then looks at the result from
// outside. The fixture supplies the widget lookup, the entry helpers and two independent readers,
// a second session signed on as another user and SQL on the site's store. Program ends are counted
// in m_ends and messages gathered in m_errors, both inherited. Modal boxes block the click that
// raises them, so their answers have to be scripted before that click.
const QString kBrandt = QStringLiteral("BRANDT1234;NURSING#1");

// The last entry of a history as the next load reads it.
struct LoadedEntry {
    EntryLine line;
    QStringList comments;
    QStringList complications;
    // Entries in the whole history, not lines in this one. It stays 0 when the patient has no
    // history, so counts taken before and after a filing can be compared without a special case.
    int entries = 0;
};

// Runs an action the moment a message box with the caption comes up, before it is answered.
class WhenBoxShown : public QObject {
public:
    WhenBoxShown(QString caption, std::function<void()> action)
        : m_caption(std::move(caption)), m_action(std::move(action)) {
        // Installed on the application object, the filter sees the events of all widgets, so the
        // box need not exist yet. It works only while this object lives: keep it in a named
        // variable, since a temporary would be uninstalled before the box comes up.
        qApp->installEventFilter(this);
    }
    ~WhenBoxShown() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (event->type() == QEvent::Show && box && box->windowTitle() == m_caption && m_action) {
            // The exchange empties m_action before the call, so the action runs once even if it
            // causes another show event or a second box with the same caption appears later.
            std::exchange(m_action, {})();
        }
        // Returning false passes the event on, so the box is shown and can be answered as usual.
        return false;
    }

private:
    QString m_caption;
    std::function<void()> m_action;
};

class CompletionProgramTest : public tolvane::testing::ProgramTest {
protected:
    // Looks in the current program's main window at each call, so the same name finds the new
    // window's widget after a second start(). A missing widget throws with its name, which gtest
    // reports as a failure of that test instead of a null dereference ending the whole run.
    template <typename T> T& child(const char* name) {
        T* found = m_program->mainWindow()->findChild<T*>(QString::fromLatin1(name));
        if (!found) {
            throw std::runtime_error(std::string("no ") + name);
        }
        return *found;
    }
    // Still readable after the program has ended: the tests take Filed() and VisitNow() from it
    // then, before they start the program again.
    VisitCompletion& completion() { return m_program->mainWindow()->Completion(); }
    const Visit& visit() { return m_program->mainWindow()->CurrentVisit(); }

    void comment(const QString& text) { child<QPlainTextEdit>("memNCom").setPlainText(text); }
    // The next draw a weekday about a month ahead, off the loaded appointment.
    QDate drawDate(int days = 30) {
        // CheckDrawDay may move the day, so callers must compare with the returned date and not
        // with today plus days.
        const QDate date = CheckDrawDay(QDate::currentDate().addDays(days), false, {}).date;
        child<QDateEdit>("dtpNextApp").setDate(date);
        return date;
    }
    void changeMonday(const QString& milligrams) {
        child<QPushButton>("btnDD").click();
        QLineEdit& box = child<QLineEdit>("edtCMMon");
        // Typing replaces a selection. Without it the keys would be added to the loaded dose: 7.5
        // typed after a 5 would read 57.5.
        box.selectAll();
        QTest::keyClicks(&box, milligrams);
        child<QPushButton>("btnDD").click();
    }
    void complete() { child<QPushButton>("btnComp").click(); }

    // What another user's load reads of the record and the history.
    QStringList record(const char* patient) {
        SiteSession brandt(m_site.port(), kBrandt);
        return brandt.call("TOLV1 ACDATA", {patient});
    }
    LoadedEntry lastEntry(const char* patient) {
        SiteSession brandt(m_site.port(), kBrandt);
        const History h =
            History::Load(brandt.call("TOLV1 FLOWTT", {patient}), QDate::currentDate());
        // A new patient has no last entry to index, so the empty default goes back, with entries
        // at 0.
        if (h.isEmpty()) {
            return {};
        }
        const int last = h.lastEntry();
        // The lines, comments and complications are parallel lists: one index picks the same entry
        // out of all three.
        return {h.entryLines().at(last), h.TCommArr().at(last), h.TCompArr().at(last),
                h.entryCount()};
    }
    // Takes any statement, not just queries: two tests plant triggers through it to make the
    // server change its data in the middle of a filing.
    std::string store(const std::string& sql) { return tolvane::testing::StoreText(m_site, sql); }

    // The entry the next load reads is the visit the completion filed, piece by piece.
    void expectFiledAsBuilt(const LoadedEntry& loaded, const VisitFiling& built) {
        const QStringList pieces = VisitLine(built).split(u'^');
        const EntryLine& line = loaded.line;
        // Compared as dates, so the two texts may write the same day differently.
        EXPECT_EQ(ReadShortDate(line.dateText(), QDate::currentDate()),
                  ReadShortDate(pieces.at(0), QDate::currentDate()));
        // Piece numbers count from 1 and the split list from 0, so piece 3 is compared with
        // pieces.at(2). Piece 1 is the date checked above; 2, 9 and 10 are not compared here.
        for (const int piece : {3, 4, 5, 6, 7, 8, 11, 12, 13}) {
            EXPECT_EQ(line.piece(piece), pieces.at(piece - 1)) << "piece " << piece;
        }
        EXPECT_EQ(line.enteredBy(), "NOVAK,ALICE");
        // Both sides stem from the program's own builders, so this proves that the filing survives
        // the trip through the server, not that the wording is right. The tests pin the wording
        // with literal texts of their own.
        EXPECT_EQ(loaded.comments, FiledComments(built));
    }
};

TEST_F(CompletionProgramTest, VisitOfAPatientInTheFileIsWhatTheNextStartShows) {
    TfrmTolvane& window = start("101");
    comment("Dose raised on Monday.\nRecheck in a month.");
    child<QLineEdit>("edtPtNote").setText("In clinic, told in person");
    changeMonday("7.5");
    // Read after the Monday change and before completing, so it is the total the user saw. The
    // filed line and the next start's grid must both repeat it.
    const QString weeklyDose = visit().newEntry.dosing.milligramTotal;
    const QDate draw = drawDate();
    child<QRadioButton>("rbSoffice").click();
    // An interim note, submitted with the signature code: the completion signs it.
    child<QTabWidget>("pcMain").setCurrentWidget(&child<QWidget>("tsExit"));
    child<QPushButton>("btnInterimNote").click();
    QTest::keyClicks(&child<QLineEdit>("edtSigDC"), "NOVAKSIGN1");
    child<QPushButton>("btnDCsign").click();
    const QString note = window.NoteEditor().Note().number();
    // The number is pasted into the SQL below, which would be malformed with an empty one.
    ASSERT_FALSE(note.isEmpty());
    const int before = lastEntry("101").entries;
    // Marks the place in the call log, so that only the calls made by the completion are compared.
    const int from = m_program->calls().CallLogCount();

    // The encounter questions of this patient: service connection (No) and combat veteran.
    ModalDriver driver;
    // Queued before complete(), because the click does not return until the dialog has been
    // closed. The check that nothing is pending afterwards proves the dialog really came up.
    driver.then([](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), "frmHarlo");
        tolvane::broker::testing::Child<QCheckBox>(dialog, "chkSCNo")->click();
        tolvane::broker::testing::Press(dialog, "btnOK");
    });
    complete();
    EXPECT_TRUE(driver.unexpected().isEmpty()) << driver.unexpected().join('\n').toStdString();
    EXPECT_EQ(driver.pending(), 0u);
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('\n').toStdString();
    EXPECT_EQ(m_ends, 1);
    EXPECT_FALSE(window.isVisible());
    // The list is in filing order. The refusal and lost connection tests rely on that order, since
    // whatever stands before the failing step stays filed.
    EXPECT_EQ(completion().Filed(), (QStringList{"the encounter", "the record", "the visit"}));
    // Through the call layer: the encounter's questions and filing and the team list; the
    // record, the visit and the orders go straight through the broker.
    EXPECT_EQ(tolvane::testing::LoggedProcedures(m_program->calls(), from),
              (QStringList{"QLWHARLO SCDIS", "QLWHARLO SCSEL", "TOLVX HARLOSET", "TOLV1 TERASE",
                           "QLWU HASKEY", "QLWU HASKEY", "QLWU HASKEY", "DNX SIGN RECORD"}));
    EXPECT_EQ(store("SELECT status || ' ' || coalesce(location_id, '-') FROM notes WHERE id = " +
                    note.toStdString()),
              "signed 1")
        << "signed in the clinic of the visit";
    // Taken now, while the ended program's window still exists; the second start() below brings up
    // another one.
    const VisitFiling built = completion().VisitNow();

    const LoadedEntry filed = lastEntry("101");
    EXPECT_EQ(filed.entries, before + 1);
    expectFiledAsBuilt(filed, built);
    // Pieces are separated by bars and counted from zero, so section 1 is Monday, the day that
    // changeMonday set to 7.5.
    EXPECT_EQ(filed.line.dailyMilligrams().section('|', 1, 1), "7.5");
    EXPECT_EQ(filed.line.weeklyDose(), weeklyDose);
    // The two lines typed come back as two comments, and the filing adds the trailer with the draw
    // date and the user as a third.
    EXPECT_EQ(filed.comments, (QStringList{"Dose raised on Monday.", "Recheck in a month.",
                                           "Next draw: " + ShortDateText(draw) + " -NOVAK,ALICE"}));
    EXPECT_EQ(record("101").at(3).section('^', 3, 3), ShortDateText(draw));
    EXPECT_EQ(store("SELECT count(*) FROM orders WHERE patient_id = 101"), "1");
    // Newest encounter first. SC~0 comes from the click on chkSCNo; CV~1 is there although the
    // script clicks nothing for it, and the questions not asked stay empty.
    EXPECT_EQ(store("SELECT answers FROM encounters WHERE patient_id = 101 ORDER BY id DESC"),
              "^SC~0^AO~^IR~^EC~^MST~^HNC~^CV~1^SHAD~");

    // The program ended without unlocking; the session's end released the record.
    TfrmTolvane& again = start("101");
    EXPECT_EQ(record("101").at(3).section('^', 18, 18), "1|NOVAK,ALICE");
    EXPECT_EQ(child<QLineEdit>("edtCMMon").text(), "7.5");
    EXPECT_EQ(child<QDateEdit>("dtpNextApp").date(), draw);
    again.findChild<QAction*>("mnuFlowSheet")->trigger();
    const tolvane::testing::FlowsheetTabDriver ui(again);
    // Entry n is found in grid row n, so the count of entries is also the row of the newest one.
    const int row = filed.entries;
    EXPECT_EQ(ui.cell(row, 2), "In clinic, told in person");
    EXPECT_EQ(ui.cell(row, 3), weeklyDose);
    ui.click(row, 0);
    EXPECT_EQ(ui.memo("memComm"), filed.comments.join('\n'));
}

TEST_F(CompletionProgramTest, NewPatientIsEnteredBeforeTheRecordAndOpensAsOneInTheFile) {
    {
        AlertScript add;
        // The question comes up during start(), so its answer must be waiting before the program
        // is started. The inner scope ends this script before the next one is made.
        add.answer(kIdYes);
        start("105");
        ASSERT_EQ(add.shown().size(), 1);
        EXPECT_EQ(add.shown().at(0).caption, "New Anticoagulation Patient");
    }
    child<QComboBox>("cbxINRGoal").setCurrentText("2.0-3.0");
    LookupComboBox& indication = child<LookupComboBox>("cbxIndic");
    indication.setFocus();
    // Six letters are enough for the lookup to complete the entry: the header read back further
    // down holds the full text with its code.
    QTest::keyClicks(indication.lineEdit(), "atrial");
    comment("Intake visit.");
    const QDate draw = drawDate(14);
    // Ticked here where other tests click rbSoffice. No encounter is then among what is filed: the
    // list below goes from the new patient straight to the record.
    child<QCheckBox>("ckbNone").setChecked(true);
    AlertScript boxes;
    complete();
    EXPECT_EQ(boxes.shown().size(), 0);
    EXPECT_EQ(m_ends, 1) << m_errors.join('\n').toStdString();
    EXPECT_EQ(completion().Filed(), (QStringList{"the new patient", "the record", "the visit"}));
    // The inner query sorts by id before the names are joined, so the text shows the order of the
    // steps. Lock and unlock are left out, as they belong to opening and closing the record and
    // not to the filing.
    EXPECT_EQ(store("SELECT group_concat(action, ', ') FROM (SELECT action FROM audit WHERE "
                    "patient_id = 105 AND action NOT IN ('lock', 'unlock') ORDER BY id)"),
              "patient entered, record filed, visit filed, order placed");
    const LoadedEntry filed = lastEntry("105");
    EXPECT_EQ(filed.entries, 1);
    expectFiledAsBuilt(filed, completion().VisitNow());
    const QStringList acdata = record("105");
    // section() with 1 to 3 returns the three pieces still joined by '^', so goal, indication and
    // draw date are checked in one comparison.
    EXPECT_EQ(acdata.at(3).section('^', 1, 3),
              "2.0-3.0^Atrial fibrillation=427.31^" + ShortDateText(draw));

    // In the file now: no new patient's question, the first entry to start from.
    AlertScript none;
    start("105");
    EXPECT_FALSE(m_program->mainWindow()->Patient().newPatient);
    EXPECT_EQ(child<QDateEdit>("dtpNextApp").date(), draw);
}

TEST_F(CompletionProgramTest, MissedAppointmentIsAskedForThenFiledWithItsTrailer) {
    start("114"); // missed her last draw: the loaded appointment lies in the past
    comment("Did not come; left a message.");
    child<QCheckBox>("ckbNone").setChecked(true);
    {
        AlertScript flag;
        flag.answer(kIdOk);
        child<QPushButton>("btnMissedAppt").click();
        EXPECT_EQ(flag.shown().at(0).caption, "Flag Set");
    }
    {
        AlertScript boxes;
        // Answers are used in the order the boxes appear: Yes to the possible no show, then OK to
        // the date that lies in the past. The second box stops the completion, so nothing is
        // filed.
        boxes.answer(kIdYes).answer(kIdOk);
        complete();
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown().at(0).caption, "Possible No Show");
        EXPECT_EQ(boxes.shown().at(1).caption, "Invalid Date");
        EXPECT_TRUE(boxes.shown().at(1).text.endsWith(
            " is NOT a future date.\r\nPlease adjust it to complete the update."));
    }
    EXPECT_EQ(m_ends, 0);
    EXPECT_TRUE(completion().Filed().isEmpty());
    // The code stays on the visit after the stopped attempt. The second completion needs only a
    // future date, and the filed line still carries 3.
    EXPECT_EQ(visit().visitCode, 3);

    const QDate draw = drawDate(7);
    AlertScript none;
    complete();
    EXPECT_EQ(m_ends, 1) << m_errors.join('\n').toStdString();
    const LoadedEntry filed = lastEntry("114");
    EXPECT_EQ(filed.line.visitCode(), "3");
    // The patient did not come, so the entry has no INR; the piece is empty rather than zero.
    EXPECT_EQ(filed.line.inr(), "");
    EXPECT_EQ(filed.comments.last(),
              "Missed Appt; return: " + ShortDateText(draw) + " -NOVAK,ALICE");
}

TEST_F(CompletionProgramTest, DischargedPatientHasNoNextDrawAndLeavesTheTeamList) {
    // Discharged five months ago, and one discharged in this visit (whose next draw is still
    // the loaded appointment: a discharge has none to confirm, so nothing is asked).
    for (const char* patient : {"107", "101"}) {
        start(patient);
        // Made a QString first, since comparing two char pointers would compare addresses and not
        // the text. Patient 107 is discharged already and skips this step.
        if (QString(patient) == "101") {
            child<QTabWidget>("pcMain").setCurrentWidget(&child<QWidget>("tsUp"));
            child<QCheckBox>("ckbDC").click();
            child<QTabWidget>("pcMain").setCurrentWidget(&child<QWidget>("tsInfo"));
        }
        comment("Leaves the clinic.");
        child<QCheckBox>("ckbNone").setChecked(true);
        const int from = m_program->calls().CallLogCount();
        // m_ends runs on through both rounds, so each round compares with its own starting value:
        // 0 to 1, then 1 to 2.
        const int ends = m_ends;
        AlertScript boxes;
        complete();
        EXPECT_EQ(m_ends, ends + 1) << patient << m_errors.join('\n').toStdString();
        // The whole list is compared, so this also shows that no encounter call was made: erasing
        // from the team list is the single logged call.
        EXPECT_EQ(tolvane::testing::LoggedProcedures(m_program->calls(), from),
                  QStringList{"TOLV1 TERASE"})
            << patient;
        // Piece 3, the next draw, must be empty, and piece 9 must read 2 for both patients,
        // whether the discharge is old or was made in this visit.
        const QStringList header = record(patient).at(3).split('^');
        EXPECT_EQ(header.at(3), "") << patient;
        EXPECT_EQ(header.at(9), "2") << patient;
        EXPECT_EQ(lastEntry(patient).comments.last(), "Patient d/c'd from clinic - NOVAK,ALICE");
        // No lab orders for a patient who left the clinic.
        EXPECT_EQ(store(std::string("SELECT count(*) FROM orders WHERE patient_id = ") + patient),
                  "0");
    }
}

TEST_F(CompletionProgramTest, HistoricalEntryFilesThePastInrWithItsOutsideLab) {
    start("110"); // last INR 2.8 a week ago
    child<QTabWidget>("pcInfo").setCurrentWidget(&child<QWidget>("tsOLD"));
    child<QLineEdit>("edtLoc").setText("Valley Lab");
    child<QLineEdit>("edtLPhone").setText("555-0170");
    child<QLineEdit>("edtNewInr").setText("2.1");
    // Ten days back lies before the last INR of a week ago. The entry is still read back as the
    // last one below, so the history keeps the order of filing and not of the dates.
    const QDate past = QDate::currentDate().addDays(-10);
    child<QDateEdit>("dtpINR").setDate(past);
    child<QPushButton>("btnINRClose").click();
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        child<QPushButton>("btnYHx").click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().at(0).caption, "Past INR");
    }
    EXPECT_TRUE(visit().outsideLab.historical);
    // A historical entry can be completed but not saved for later, so the button goes off with the
    // flag.
    EXPECT_FALSE(child<QPushButton>("btnTempSave").isEnabled());
    comment("Outside result from last week.");
    drawDate(14);
    const int from = m_program->calls().CallLogCount();
    AlertScript boxes;
    complete();
    EXPECT_EQ(m_ends, 1) << m_errors.join('\n').toStdString();
    // No encounter for a historical entry.
    EXPECT_FALSE(
        tolvane::testing::LoggedProcedures(m_program->calls(), from).contains("TOLVX HARLOSET"));
    const LoadedEntry filed = lastEntry("110");
    EXPECT_EQ(filed.line.dateText(), ShortDateText(past));
    EXPECT_EQ(filed.line.inr(), "2.1");
    // Name and phone, each closed by a bar; the part after the second bar is empty.
    EXPECT_EQ(filed.line.lab(), "Valley Lab|555-0170|");
    expectFiledAsBuilt(filed, completion().VisitNow());
}

TEST_F(CompletionProgramTest, TemporarySaveIsResumedAtTheNextStartAndReplacedWhenCompleted) {
    start("110");
    comment("Waiting for the lab.");
    child<QLineEdit>("edtPtNote").setText("Phone");
    drawDate(7);
    {
        AlertScript boxes;
        boxes.answer(kIdOk);
        child<QPushButton>("btnTempSave").click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().at(0).caption, "Next Appointment Date");
    }
    EXPECT_EQ(m_ends, 1) << m_errors.join('\n').toStdString();
    // Nothing for the encounter, no team list, no orders on a temporary save.
    EXPECT_EQ(completion().Filed(), (QStringList{"the record", "the visit"}));
    const LoadedEntry saved = lastEntry("110");
    // A temporary save ends with this trailer in place of the next draw line, although a draw date
    // was entered. The next start strips it again and shows just the text the user typed.
    EXPECT_EQ(saved.comments,
              (QStringList{"Waiting for the lab.", "ENTRY IN PROGRESS - novak,alice"}));
    EXPECT_EQ(record("110").at(3).section('^', 12, 12), "TEMPSAVE");
    EXPECT_EQ(store("SELECT count(*) FROM orders WHERE patient_id = 110"), "0");

    start("110");
    EXPECT_EQ(child<QTabWidget>("pcMain").currentWidget()->objectName(), "tsInfo");
    EXPECT_EQ(child<QLabel>("lblFSentry").text(), "Flow Sheet Entry in Progress:");
    EXPECT_EQ(child<QTabWidget>("pcInfo").currentWidget()->objectName(), "tsNewFSEntry");
    EXPECT_TRUE(child<QLabel>("lblTemp").isVisible());
    EXPECT_TRUE(child<QPushButton>("btnNEntry").isVisible());
    // The newline at the end comes from the reloaded comment; the trailer of the temporary save
    // must not show up in the memo.
    EXPECT_EQ(child<QPlainTextEdit>("memNCom").toPlainText(), "Waiting for the lab.\n");
    EXPECT_EQ(child<QLineEdit>("edtPtNote").text(), "Phone");

    comment("Lab in; dose kept.");
    const QDate draw = drawDate(14);
    child<QRadioButton>("rbSoffice").click();
    AlertScript boxes;
    complete();
    EXPECT_EQ(m_ends, 2) << m_errors.join('\n').toStdString();
    const LoadedEntry completed = lastEntry("110");
    // Completing replaces the saved entry: the count stays what the temporary save made it and the
    // entry number is the same. A second entry would raise the count by one.
    EXPECT_EQ(completed.entries, saved.entries);
    EXPECT_EQ(completed.line.entryNumber(), saved.line.entryNumber());
    EXPECT_EQ(
        completed.comments,
        (QStringList{"Lab in; dose kept.", "Next draw: " + ShortDateText(draw) + " -NOVAK,ALICE"}));
    // The mark must be cleared by the completion, or the next start would take the visit for
    // unfinished once more.
    EXPECT_EQ(record("110").at(3).section('^', 12, 12), "");
    start("110");
    EXPECT_EQ(child<QLabel>("lblFSentry").text(), "New Flow Sheet Entry:");
    EXPECT_FALSE(child<QLabel>("lblTemp").isVisible());
}

TEST_F(CompletionProgramTest, SaveExitFilesTheRecordAloneAndEnds) {
    start("101");
    child<QComboBox>("cbxINRGoal").setCurrentText("2.5-3.5");
    const int before = lastEntry("101").entries;
    {
        AlertScript boxes;
        // No leaves the program running and the stored goal as it was, though the box on screen
        // already shows the new one. Only the Yes further down files it.
        boxes.answer(kIdNo);
        child<QPushButton>("btnSExit").click();
        EXPECT_EQ(boxes.shown().at(0).caption, "Update Preferences & Exit");
    }
    EXPECT_EQ(m_ends, 0);
    EXPECT_EQ(record("101").at(3).section('^', 1, 1), "2.0-3.0");
    AlertScript boxes;
    boxes.answer(kIdYes);
    child<QPushButton>("btnSExit").click();
    EXPECT_EQ(m_ends, 1) << m_errors.join('\n').toStdString();
    EXPECT_EQ(completion().Filed(), QStringList{"the record"});
    EXPECT_EQ(record("101").at(3).section('^', 1, 1), "2.5-3.5");
    // The record is filed without a visit, so the history must not grow.
    EXPECT_EQ(lastEntry("101").entries, before);
    start("101");
    EXPECT_EQ(child<QComboBox>("cbxINRGoal").currentText(), "2.5-3.5");
}

TEST_F(CompletionProgramTest, RefusedVisitKeepsTheProgramOpenWithTheEntries) {
    // Somebody releases the record while the visit is filed: the record goes in, the visit is
    // refused for want of the lock.
    store("CREATE TRIGGER lock_gone AFTER UPDATE OF updated_at ON ac_records WHEN "
          "NEW.patient_id = 110 BEGIN DELETE FROM record_locks WHERE patient_id = 110; END");
    // The load is not disturbed by the trigger, which waits for an update of the record. That
    // update comes in the completion, after the encounter and before the visit.
    start("110");
    comment("Dose kept.");
    drawDate(14);
    child<QRadioButton>("rbSoffice").click();
    const int before = lastEntry("110").entries;
    AlertScript boxes;
    boxes.answer(kIdOk);
    complete();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).caption, "Filing Refused");
    EXPECT_EQ(boxes.shown().at(0).text,
              "The visit was not filed.\r\n\r\nThe server answered: Nobody holds the lock on this "
              "record; open the patient again before filing.\r\n\r\nAlready "
              "filed: the encounter, the record.\r\nEverything you entered is kept.");
    EXPECT_EQ(m_ends, 0);
    EXPECT_TRUE(m_program->mainWindow()->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>("memNCom").toPlainText(), "Dose kept.");
    // The button must work again, so that the user can retry after a refusal with the entries
    // still in place.
    EXPECT_TRUE(child<QPushButton>("btnComp").isEnabled());
    EXPECT_EQ(lastEntry("110").entries, before);
    EXPECT_FALSE(completion().VisitFiled());
}

TEST_F(CompletionProgramTest, ServerGoneInTheMiddleIsAnErrorAndTheStoreKeepsWhatWasFiled) {
    // The team list cannot be erased once the encounter is in: its warning is where the server
    // goes away.
    store("CREATE TRIGGER clinic_gone AFTER INSERT ON encounters WHEN NEW.patient_id = 110 "
          "BEGIN UPDATE clinics SET has_parameters = 0 WHERE id = 1; END");
    start("110");
    comment("Dose kept.");
    drawDate(14);
    child<QRadioButton>("rbSoffice").click();
    // updated_at is part of the text, so the comparison would notice a record filed again with
    // unchanged values.
    const std::string recordBefore =
        store("SELECT goal || next_appointment || status || updated_at FROM ac_records "
              "WHERE patient_id = 110");
    const int before = lastEntry("110").entries;
    AlertScript boxes;
    // One OK for the clinic warning during which the server stops, one for the failure message
    // that follows it.
    boxes.answer(kIdOk).answer(kIdOk);
    const WhenBoxShown stop("Clinic Parameter Undefined", [this] { m_site.stop(); });
    complete();
    ASSERT_EQ(boxes.shown().size(), 2);
    // Caption and text are joined so that one check covers both, and a failing test prints the
    // whole message.
    const QString failure = boxes.shown().at(1).caption + " | " + boxes.shown().at(1).text;
    EXPECT_TRUE(failure.startsWith("Filing Failed | The connection to the server was lost; "
                                   "nothing was filed"))
        << failure.toStdString();
    EXPECT_TRUE(failure.contains("Already filed: the encounter.")) << failure.toStdString();
    EXPECT_EQ(m_ends, 0);
    EXPECT_FALSE(completion().VisitFiled());
    // In the store: the encounter, and nothing of the record or the visit.
    EXPECT_EQ(store("SELECT count(*) FROM encounters WHERE patient_id = 110"), "1");
    EXPECT_EQ(store("SELECT goal || next_appointment || status || updated_at FROM ac_records "
                    "WHERE patient_id = 110"),
              recordBefore);
    // Counted by SQL because the server is stopped: lastEntry() would have to sign on to it.
    EXPECT_EQ(store("SELECT count(*) FROM flowsheet_entries WHERE patient_id = 110"),
              std::to_string(before));
}

TEST_F(CompletionProgramTest, LetterIsFiledWithTheVisitAndAScheduleChangedSinceIsAskedAbout) {
    start("110");
    drawDate(14);
    comment("Dose kept.");
    child<QRadioButton>("rbSoffice").click();
    child<QTabWidget>("pcMain").setCurrentWidget(&child<QWidget>("tsExit"));
    child<QPushButton>("btnCV").click();
    child<QRadioButton>("rbNoMC").click();
    QTemporaryDir pdfs;
    const QString pdf = pdfs.filePath("jones.pdf");
    tolvane::testing::ChooseDestination(ReportDestination::pdfFile);
    // This and the destination are set up before the click on btnCVL, which opens the dialogs and
    // does not return until they are closed.
    tolvane::testing::WhenModal<QFileDialog>([pdf](QFileDialog& dialog) {
        dialog.selectFile(pdf);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    child<QPushButton>("btnCVL").click();
    ASSERT_TRUE(visit().letter.instructionText.has_value());
    // A copy of the letter as it went out. After the dose change and the Yes below, the filed
    // letter must still be this text and not one made anew from the changed schedule.
    const QString letter = *visit().letter.instructionText;

    // The dosing changed after the letter went out: asked, and No files nothing.
    child<QTabWidget>("pcMain").setCurrentWidget(&child<QWidget>("tsInfo"));
    changeMonday("10");
    {
        AlertScript boxes;
        // No has to stop the completion before its first step, so even the encounter is missing
        // from Filed().
        boxes.answer(kIdNo);
        complete();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().at(0).caption, "Letter Out of Date");
    }
    EXPECT_TRUE(completion().Filed().isEmpty());
    AlertScript boxes;
    boxes.answer(kIdYes);
    complete();
    EXPECT_EQ(m_ends, 1) << m_errors.join('\n').toStdString();
    const LoadedEntry filed = lastEntry("110");
    // The entry number read back from the history ties the letter to this visit.
    EXPECT_EQ(store("SELECT text FROM letters WHERE entry_id = " +
                    filed.line.entryNumber().toStdString()),
              letter.toStdString());
}

} // namespace
