// The main menu of the real main window, loaded on demo patients: every View command shows its
// tab, the commands work from the keyboard, and the Edit menu follows the focused control.
#include "common/alert_box.h"
#include "record_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::testing;

namespace {

class MainMenuTest : public ::testing::Test {
protected:
    static void activate(RecordWindow& w) {
        w.window->show();
        QApplication::setActiveWindow(w.window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    }
    // Alt pressed and let go, then the menu's letter: the way to a menu that works whatever
    // the tab's own Alt letters are.
    static void open(RecordWindow& w, char menu) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w.window.get();
        QTest::keyPress(focus, Qt::Key_Alt);
        QTest::keyRelease(focus, Qt::Key_Alt);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), menu);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "no menu " << menu;
    }
    // The menu opened, then the item's letters.
    static void choose(RecordWindow& w, char menu, std::initializer_list<char> items) {
        open(w, menu);
        for (const char item : items) {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << "no menu open for " << item;
            QTest::keyClick(popup, item);
        }
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    static QWidget* mainTab(RecordWindow& w) {
        return w.find<QTabWidget>("pcMain")->currentWidget();
    }
    static QWidget* subTab(RecordWindow& w) {
        return w.find<QTabWidget>("pcInfo")->currentWidget();
    }

    DemoSite site;
};

TEST_F(MainMenuTest, ViewCommandsShowTheirTabsFromTheKeyboard) {
    RecordWindow w(site, "101");
    activate(w);
    const struct {
        std::initializer_list<char> keys;
        const char* tab;
        const char* page; // the Enter Information page, when the command names one
        bool focused;     // the focus moved into the tab
    } cases[] = {
        {{'u'}, "tsSTAT", nullptr, true}, {{'p'}, "tsUp", nullptr, true},
        {{'f'}, "tsFlow", nullptr, true}, {{'i'}, "tsExit", nullptr, true},
        {{'d'}, "tsDem", nullptr, true},  {{'e', 'e'}, "tsInfo", nullptr, true},
    };
    for (const auto& c : cases) {
        choose(w, 'v', c.keys);
        EXPECT_EQ(mainTab(w), w.find<QWidget>(c.tab)) << c.tab;
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == w.find<QWidget>(c.tab) || w.find<QWidget>(c.tab)->isAncestorOf(focus))
            << c.tab;
    }
    // The sub-tab items show their page without moving the focus.
    const struct {
        const char* action;
        const char* page;
    } pages[] = {
        {"mnuEnterOutsideLab", "tsOLD"},
        {"mnuNewFlowSheetEntry", "tsNewFSEntry"},
        {"Complications1", "tsComplications"},
    };
    for (const auto& p : pages) {
        // The focus in the header, which stays in view whatever the tab.
        QWidget* focus = w.find<QWidget>("cbxSite");
        focus->setFocus();
        w.find<QAction>(p.action)->trigger();
        EXPECT_EQ(mainTab(w), w.find<QWidget>("tsInfo")) << p.action;
        EXPECT_EQ(subTab(w), w.find<QWidget>(p.page)) << p.action;
        EXPECT_EQ(QApplication::focusWidget(), focus) << p.action;
    }
}

TEST_F(MainMenuTest, NoTabButTheFirstWithoutAClinic) {
    AlertScript noParameters;
    noParameters.answer(kIdOk);
    RecordWindow w(site, "109");
    activate(w);
    ASSERT_EQ(w.header->clinicText(), "");
    for (const char* action :
         {"mnuPtPreferences", "mnuFlowSheet", "mnuEnterInformationTab", "mnuEnterOutsideLab",
          "mnuNewFlowSheetEntry", "Complications1", "mnuExitTab", "mnuUtilities"}) {
        AlertScript boxes;
        boxes.answer(kIdOk);
        w.find<QAction>(action)->trigger();
        ASSERT_EQ(boxes.shown().size(), 1) << action;
        EXPECT_EQ(boxes.shown()[0].caption, "Clinic Required") << action;
        EXPECT_EQ(mainTab(w), w.find<QWidget>("tsDem")) << action;
        // The box closed leaves the offscreen window inactive: its own focus is what counts.
        EXPECT_EQ(w.window->focusWidget(), w.find<QWidget>("cbxSite")) << action;
    }
}

TEST_F(MainMenuTest, ExitTabOfANewPatientKeepsTheFocus) {
    AlertScript newPatient;
    newPatient.answer(kIdYes);
    RecordWindow w(site, "105");
    activate(w);
    QWidget* focus = QApplication::focusWidget();
    // The tab shown meets the intake note, which first wants the encounter's visit type.
    AlertScript intake;
    intake.answer(kIdOk);
    w.find<QAction>("mnuExitTab")->trigger();
    EXPECT_EQ(intake.shown().value(0).caption, "Incomplete Encounter Information");
    EXPECT_EQ(mainTab(w), w.find<QWidget>("tsExit"));
    EXPECT_FALSE(w.find<QWidget>("tsExit")->isAncestorOf(focus));
}

TEST_F(MainMenuTest, EditMenuFollowsTheFocusedControl) {
    RecordWindow w(site, "110");
    activate(w);
    choose(w, 'v', {'f'});
    // The Flowsheet's comments pane is read-only: its text can be copied, nothing pasted.
    auto* comments = w.find<QPlainTextEdit>("memComm");
    ASSERT_TRUE(comments->isReadOnly());
    comments->setPlainText("Next draw: 03/24/2026 -NOVAK,ALICE");
    comments->setFocus();
    comments->selectAll();
    QApplication::clipboard()->setText("2.5");
    open(w, 'e');
    EXPECT_TRUE(w.find<QAction>("mnuCopy")->isEnabled());
    EXPECT_TRUE(w.find<QAction>("mnuCut")->isEnabled());
    EXPECT_FALSE(w.find<QAction>("mnuPaste")->isEnabled());
    EXPECT_FALSE(w.find<QAction>("mnuUndo")->isEnabled());
    QTest::keyClick(QApplication::activePopupWidget(), 'c');
    EXPECT_EQ(QApplication::clipboard()->text(), "Next draw: 03/24/2026 -NOVAK,ALICE");

    // With a button focused every Edit command is off.
    QWidget* button = w.find<QWidget>("btnDD");
    choose(w, 'v', {'e', 'e'});
    w.find<QAction>("mnuNewFlowSheetEntry")->trigger();
    button->setFocus();
    open(w, 'e');
    for (const char* item : {"mnuUndo", "mnuCut", "mnuCopy", "mnuPaste"}) {
        EXPECT_FALSE(w.find<QAction>(item)->isEnabled()) << item;
    }
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

} // namespace
