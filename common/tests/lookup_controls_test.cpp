/*
 * Drives a combo box and a list box whose entries are whole caret-delimited lines, of which the
 * user sees chosen pieces. Typed keys search for the first entry that begins with the text,
 * ignoring case; the combo box also completes the text and keeps the added part selected, so that
 * the next key replaces it. Signals report what the user does, and selections made by the program
 * stay silent. The tests compare text, selection, index and signal counts after keys are sent.
 */
#include "common/lookup_controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Two entries begin with "main " in different case, so a search has to go past the fifth character
// to tell them apart.
const QStringList kClinics{"Main Anticoagulation Clinic^1;Main",
                           "East Anticoagulation Clinic^2;East", "main street satellite^3;Sat"};

// Types into the box's text as a user would, one key at a time.
void Type(LookupComboBox& box, const QString& keys) {
    QTest::keyClicks(box.lineEdit(), keys);
}

} // namespace

TEST(LookupComboBox, SortedEntriesKeepTheirWholeLines) {
    LookupComboBox box;
    box.setSorted(true);
    box.setLines(kClinics);
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(0), "East Anticoagulation Clinic");
    EXPECT_EQ(box.itemText(1), "Main Anticoagulation Clinic");
    EXPECT_EQ(box.itemText(2), "main street satellite");
    EXPECT_EQ(box.lineAt(1), "Main Anticoagulation Clinic^1;Main");
    EXPECT_EQ(box.indexOfPiece(2, "3;Sat"), 2);
    EXPECT_EQ(box.indexOfPiece(1, "Nowhere"), -1);
    // The return value is the place in sorted order, here ahead of "East", not the end of the
    // list.
    EXPECT_EQ(box.addLine("Cardiology Warfarin Clinic^4;Card"), 0);
    EXPECT_EQ(box.currentLine(), "");
}

TEST(LookupComboBox, TypingSelectsTheFirstEntryThatBeginsWithTheTextAndCompletesIt) {
    LookupComboBox box;
    box.setSorted(true);
    box.setLines(kClinics);
    QSignalSpy chosen(&box, &LookupComboBox::entryChosen);

    // M already finds entry 1 and selects the completed rest; A then replaces that rest and the
    // same entry is completed again, so two typed letters leave the text from the third on
    // selected.
    Type(box, "MA");
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(box.currentText(), "Main Anticoagulation Clinic");
    EXPECT_EQ(box.lineEdit()->selectedText(), "in Anticoagulation Clinic");
    // Chosen once: the second letter kept the same entry.
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);

    // The text grows to "Main s". Up to the blank it still fits entry 1, and the s moves the
    // choice to entry 2, which makes the second signal.
    Type(box, "in s");
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.currentLine(), "main street satellite^3;Sat");
    EXPECT_EQ(chosen.size(), 2);
}

TEST(LookupComboBox, DeletingDoesNotCompleteAgain) {
    LookupComboBox box;
    box.setLines(kClinics);
    Type(box, "Ea");
    ASSERT_EQ(box.currentText(), "East Anticoagulation Clinic");
    // The first Backspace removes the completed part, the second a typed letter.
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(box.currentText(), "Ea");
    QTest::keyClick(box.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(box.currentText(), "E");
    EXPECT_EQ(box.currentIndex(), -1);
}

TEST(LookupComboBox, FreeTextOrListOnly) {
    LookupComboBox free;
    free.setLines({"1.5-2.5", "2.0-3.0", "2.5-3.5", "other"});
    QSignalSpy changed(&free, &LookupComboBox::changedByUser);
    // "1." is still completed to "1.5-2.5"; from the 8 on no entry fits, so the text stays as
    // typed without an index. Each of the seven keys sends changedByUser once.
    Type(free, "1.8-2.8");
    EXPECT_EQ(free.currentText(), "1.8-2.8");
    EXPECT_EQ(free.currentIndex(), -1);
    EXPECT_EQ(changed.size(), 7);

    LookupComboBox limited;
    limited.setListOnly(true);
    limited.setLines(kClinics);
    Type(limited, "Eax");
    // The x continues no entry: refused, the completion stays as it was.
    EXPECT_EQ(limited.currentText(), "East Anticoagulation Clinic");
    EXPECT_EQ(limited.lineEdit()->selectedText(), "st Anticoagulation Clinic");
    EXPECT_EQ(limited.currentIndex(), 1);
}

TEST(LookupComboBox, ProgramSelectionsSendNoUserSignals) {
    LookupComboBox box;
    box.setLines({"Atrial fibrillation^427.31", "Deep vein thrombosis^453.40", "Other"});
    QSignalSpy chosen(&box, &LookupComboBox::entryChosen);
    QSignalSpy changed(&box, &LookupComboBox::changedByUser);

    // A match on the beginning selects the entry and shows its own spelling, whereas setFreeText
    // below keeps the caller's.
    EXPECT_EQ(box.setTextMatching("deep VEIN"), 1);
    EXPECT_EQ(box.currentText(), "Deep vein thrombosis");
    EXPECT_EQ(box.setTextMatching("Heart failure"), -1);
    EXPECT_EQ(box.currentText(), "Heart failure");
    box.setFreeText("other");
    EXPECT_EQ(box.currentIndex(), 2);
    EXPECT_EQ(box.currentText(), "other");
    box.selectIndex(0);
    EXPECT_EQ(box.currentLine(), "Atrial fibrillation^427.31");
    // Replacing the entries keeps the text and finds it again.
    box.setLines({"Other", "Atrial fibrillation^427.31"});
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
}

TEST(LookupComboBox, ChoosingFromTheListAndLeavingTheBox) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new LookupComboBox(&window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(next);
    box->setListOnly(true);
    box->setLines(kClinics);
    window.show();
    // Focus events reach a widget in the active window, and the exit handling below depends on
    // them.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QSignalSpy chosen(box, &LookupComboBox::entryChosen);
    QSignalSpy exited(box, &LookupComboBox::exited);
    QSignalSpy closed(box, &LookupComboBox::closedUp);
    box->showPopup();
    box->hidePopup();
    QApplication::processEvents();
    EXPECT_EQ(closed.size(), 1);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Q_EMIT box->activated(0);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(box->currentLine(), kClinics.at(0));

    // A partial text left behind is completed to its entry when the box is left.
    box->setFocus();
    QTest::keyClick(box->lineEdit(), Qt::Key_End);
    // The entry has 27 characters; 20 deletions leave the 7 of "Main An", with no completion and
    // no index.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    }
    ASSERT_EQ(box->currentText(), "Main An");
    ASSERT_EQ(box->currentIndex(), -1);
    next->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(box->currentText(), "Main Anticoagulation Clinic");
    EXPECT_TRUE(exited.isEmpty()); // it comes once the focus has settled
    QApplication::processEvents();
    EXPECT_EQ(exited.size(), 1);
}

TEST(LookupComboBox, TwoColumnsShowThePiecesAtTheTabPosition) {
    LookupComboBox box;
    // Piece 2 comes first and piece 1 second, set off at 12 average character widths, so the line
    // "Atrial fibrillation^427.31" shows 427.31 and then the name.
    box.setColumns({{2, 1}, {12}});
    box.setSorted(true);
    box.setLines({"Stroke or TIA prevention^434.91", "Atrial fibrillation^427.31"});
    EXPECT_EQ(box.itemText(0), "427.31");
    EXPECT_EQ(box.itemData(0, kCaretColumnsRole).toStringList(),
              (QStringList{"427.31", "Atrial fibrillation"}));
    const QSize hint = box.view()->sizeHintForIndex(box.model()->index(0, 0));
    const QFontMetrics metrics(box.view()->font());
    EXPECT_GE(hint.width(),
              12 * metrics.averageCharWidth() + metrics.horizontalAdvance("Atrial fibrillation"));
}

TEST(LookupListBox, TypingInQuickSuccessionFindsTheFirstItem) {
    LookupListBox list;
    list.setSorted(true);
    list.setLines({"SMITH,JOHN^11", "brandt,marcus^2", "BELL,MARGARET^102", "Smith,Anna^12"});
    EXPECT_EQ(list.lineAt(0), "BELL,MARGARET^102");
    EXPECT_EQ(list.lineAt(1), "brandt,marcus^2");
    // The keys add up to one search text. Up to the comma "Smith,Anna" comes first; the j moves
    // the selection on to "SMITH,JOHN".
    QTest::keyClicks(&list, "smith,j");
    EXPECT_EQ(list.searchText(), "smith,j");
    EXPECT_EQ(list.currentLine(), "SMITH,JOHN^11");
    // Letters that no item begins with leave the selection where it was.
    QTest::keyClicks(&list, "q");
    EXPECT_EQ(list.currentLine(), "SMITH,JOHN^11");
    EXPECT_EQ(list.addLine("Adams,Ruth^7"), 0);
}
