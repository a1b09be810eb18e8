/*
 * Works the tab's widgets for tests: grid rows count from 1 below the header, so cell and click
 * subtract one for Qt, and loading a row for editing first answers the message that starts edit
 * mode.
 */
#include "flowsheet_tab_driver.h"

#include "common/alert_box.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace tolvane::testing {

QTableWidget& FlowsheetTabDriver::grid() const {
    return child<QTableWidget>("stgAC");
}

QString FlowsheetTabDriver::cell(int row, int column) const {
    // A cell without an item reads as empty text, so callers see no difference between the two.
    const QTableWidgetItem* item = grid().item(row - 1, column);
    return item ? item->text() : QString();
}

void FlowsheetTabDriver::click(int row, int column) const {
    QTableWidget& table = grid();
    const QModelIndex index = table.model()->index(row - 1, column);
    table.scrollTo(index);
    const QRect rect = table.visualRect(index);
    EXPECT_TRUE(table.viewport()->rect().contains(rect.center())) << "row " << row;
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rect.center());
}

void FlowsheetTabDriver::enterEditMode() const {
    AlertScript script;
    script.answer(kIdOk);
    child<QPushButton>("btnEdit").click();
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].caption, "Select Row");
}

void FlowsheetTabDriver::editRow(int row) const {
    enterEditMode();
    click(row, 0);
    EXPECT_TRUE(child<QWidget>("gbxEdit").isVisible()) << "row " << row << " not loaded";
}

QString FlowsheetTabDriver::memo(const char* name) const {
    return child<QPlainTextEdit>(name).toPlainText();
}

} // namespace tolvane::testing
