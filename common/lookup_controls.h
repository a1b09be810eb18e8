#pragma once

#include "caret_items.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QStyledItemDelegate>

// The lookup combo box and list box: items are caret-delimited lines that show one piece, or
// several pieces in columns, keep the whole line as their value, stay sorted by the shown text
// when asked, and are found by typing the beginning of their shown text.
namespace tolvane {

// Item data the lookup controls keep besides the shown first column (the display role).
inline constexpr int kCaretLineRole = Qt::UserRole + 1;    // the whole line
inline constexpr int kCaretColumnsRole = Qt::UserRole + 2; // QStringList of the shown columns

// Focus that moves to a control's own drop-down, a menu or another window is not leaving the
// control: its exit event does not run.
bool LeavesForAnotherControl(Qt::FocusReason reason);

// Paints an item's columns at the tab positions, in average character widths of the font.
class CaretColumnsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    CaretColumnsDelegate(const CaretColumns& columns, QObject* parent);
    void setColumns(const CaretColumns& columns) { m_columns = columns; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CaretColumns m_columns;
};

// A combo box over caret-delimited lines. Its text can be typed: each letter typed at the end
// selects the first entry whose shown text begins with the text (letter case ignored) and
// completes the rest, selected. Limited to the list, it refuses a letter that no entry
// continues with and, when left, completes a partial text or goes back to the last entry.
class LookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget* parent = nullptr);

    void setColumns(const CaretColumns& columns);
    const CaretColumns& columns() const { return m_columns; }
    // Kept sorted by the shown text (letter case ignored); otherwise in the order added.
    void setSorted(bool sorted);
    bool isSorted() const { return m_sorted; }
    void setListOnly(bool listOnly) { m_listOnly = listOnly; }
    bool isListOnly() const { return m_listOnly; }

    // Replaces the entries; the text is kept, and the entry it names, if any, selected.
    void setLines(const QStringList& lines);
    // Adds one entry at its sorted place (or at the end); returns its index.
    int addLine(const QString& line);
    void clearLines();
    QStringList lines() const;
    QString lineAt(int index) const;
    // The whole line of the selected entry; empty when none is selected.
    QString currentLine() const;
    // The first entry whose piece n is text; -1 when none.
    int indexOfPiece(int piece, const QString& text) const;

    // Puts text into the box and selects the first entry whose shown text begins with it,
    // letter case ignored; returns that entry, or -1 when none does (the text stays as given).
    int setTextMatching(const QString& text);
    // Puts text into the box as it is; selects the entry whose shown text it is, if any.
    void setFreeText(const QString& text);
    // Selects the entry (or none, with -1) without any of the user signals.
    void selectIndex(int index);

    void hidePopup() override;

Q_SIGNALS:
    // The user typed or chose, and the text changed (or a list entry was chosen again).
    void changedByUser();
    // The user typed or chose, and the entry at index ended up selected.
    void entryChosen(int index);
    // The drop-down list closed.
    void closedUp();
    // The focus left the box for another control of the window.
    void exited();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextEdited(const QString& text);
    void onActivated(int index);
    void completeOnExit();
    void showEntry(int index, const QString& text, int selectFrom);
    QStringList shownTexts() const;
    int exactIndex(const QString& text) const;
    void fillItem(int index, const QString& line);

    CaretColumns m_columns;
    CaretColumnsDelegate* m_delegate;
    bool m_sorted = false;
    bool m_listOnly = false;
    int m_typedLength = 0;
    QString m_lastText;
    int m_lastIndex = -1;
};

// A list box over caret-delimited lines. Typing selects the first item whose shown text begins
// with the letters typed in quick succession, letter case ignored.
class LookupListBox : public QListWidget {
    Q_OBJECT
public:
    explicit LookupListBox(QWidget* parent = nullptr);

    void setColumns(const CaretColumns& columns);
    const CaretColumns& columns() const { return m_columns; }
    void setSorted(bool sorted);
    bool isSorted() const { return m_sorted; }

    void setLines(const QStringList& lines);
    int addLine(const QString& line);
    QStringList lines() const;
    QString lineAt(int row) const;
    QString currentLine() const;

    void keyboardSearch(const QString& search) override;
    // The letters typed so far in the current search.
    const QString& searchText() const { return m_search; }

private:
    QStringList shownTexts() const;

    CaretColumns m_columns;
    CaretColumnsDelegate* m_delegate;
    bool m_sorted = false;
    QString m_search;
    QElapsedTimer m_lastKey;
};

} // namespace tolvane
