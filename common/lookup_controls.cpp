/*
 * Provides a combo box and a list box whose items are caret-delimited lines, plus the delegate
 * that paints an item in columns. Each item stores its whole line and its shown columns as roles;
 * the line is the source from which texts are rebuilt for sorting and searching. In the combo box,
 * showEntry sets entry, edit text and selection together, and the remembered text, index and typed
 * length let the next keystroke be told from a deletion. Its own signals report user actions,
 * while setting lines or text from code emits none of them.
 */
#include "lookup_controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace tolvane {

namespace {

// Fills an item's roles from its line: the first column is what the box and the edit show.
template <typename SetData>
void FillRoles(const CaretColumns& columns, const QString& line, SetData setData) {
    // The setter is passed in because the combo box stores roles by index and the list box on the
    // item itself. A line without columns gets an empty display text.
    const QStringList shown = columns.columnsOf(line);
    setData(Qt::DisplayRole, shown.value(0));
    setData(kCaretLineRole, line);
    setData(kCaretColumnsRole, shown);
}

} // namespace

// A popup, a switch to another window or the menu bar takes the focus only for a while, so these
// do not count as leaving.
bool LeavesForAnotherControl(Qt::FocusReason reason) {
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

CaretColumnsDelegate::CaretColumnsDelegate(const CaretColumns& columns, QObject* parent)
    : QStyledItemDelegate(parent), m_columns(columns) {}

void CaretColumnsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const QStringList columns = index.data(kCaretColumnsRole).toStringList();
    // A single column is already the display text, so the standard painting is enough.
    if (columns.size() < 2) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text emptied, the style draws just the background, selection and focus; the columns
    // are then painted on top.
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int charWidth = opt.fontMetrics.averageCharWidth();
    painter->save();
    painter->setFont(opt.font);
    const QPalette::ColorRole role =
        opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    painter->setPen(opt.palette.color(QPalette::Active, role));
    for (qsizetype c = 0; c < columns.size(); ++c) {
        // The first column starts at 0, so tabPositions holds the start of column c at c - 1. With
        // positions {15} the second column starts at 15 average widths; a third has no position
        // and falls back to 2 * 20 = 40.
        const int left = c == 0 ? 0 : m_columns.tabPositions.value(c - 1, int(c) * 20) * charWidth;
        const int right = c + 1 < columns.size()
                              ? m_columns.tabPositions.value(c, int(c + 1) * 20) * charWidth
                              : text.width();
        // Half a character is kept free as a gap to the next column. The lower bound of 0 covers
        // positions that are too close together or a cell too narrow for them.
        QRect cell(text.left() + left, text.top(), std::max(0, right - left - charWidth / 2),
                   text.height());
        const QString shown =
            opt.fontMetrics.elidedText(columns.at(c), Qt::ElideRight, cell.width());
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
    painter->restore();
}

QSize CaretColumnsDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QStringList columns = index.data(kCaretColumnsRole).toStringList();
    if (columns.size() >= 2) {
        const int charWidth = option.fontMetrics.averageCharWidth();
        const int lastTab =
            m_columns.tabPositions.value(columns.size() - 2, int(columns.size() - 1) * 20);
        // Wide enough for the last column's start, its full text and two spare characters: start
        // 15, width 7 and a text of 50 pixels give 105 + 50 + 14 = 169.
        size.setWidth(
            std::max(size.width(), lastTab * charWidth +
                                       option.fontMetrics.horizontalAdvance(columns.last()) +
                                       2 * charWidth));
    }
    return size;
}

// ---- LookupComboBox

LookupComboBox::LookupComboBox(QWidget* parent)
    : QComboBox(parent), m_delegate(new CaretColumnsDelegate(m_columns, this)) {
    setEditable(true);
    // Text typed by the user never becomes an item of its own.
    setInsertPolicy(QComboBox::NoInsert);
    // The box does its own completion; Qt's would fight it.
    setCompleter(nullptr);
    setItemDelegate(m_delegate);
    // textEdited and activated come from user actions only, so setText and setCurrentIndex called
    // from code do not run these handlers.
    connect(lineEdit(), &QLineEdit::textEdited, this, &LookupComboBox::onTextEdited);
    connect(this, qOverload<int>(&QComboBox::activated), this, &LookupComboBox::onActivated);
}

void LookupComboBox::setColumns(const CaretColumns& columns) {
    m_columns = columns;
    m_delegate->setColumns(columns);
    // The stored roles were made with the old columns, so the items are filled again from their
    // own lines, after both the box and the delegate have the new columns.
    setLines(lines());
}

void LookupComboBox::setSorted(bool sorted) {
    m_sorted = sorted;
    // Switching sorting off leaves the items in their present order.
    if (sorted) {
        setLines(lines());
    }
}

void LookupComboBox::fillItem(int index, const QString& line) {
    FillRoles(m_columns, line,
              [this, index](int role, const QVariant& value) { setItemData(index, value, role); });
}

void LookupComboBox::setLines(const QStringList& lines) {
    const QString text = currentText();
    const QStringList ordered = m_sorted ? SortedByShownText(lines, m_columns) : lines;
    {
        // Clearing and refilling moves the current index, which is no choice by anyone, so the
        // box's signals are held back. setFreeText afterwards finds the entry for the kept text
        // anew, as old indexes no longer apply.
        const QSignalBlocker blocker(this);
        clear();
        for (const QString& line : ordered) {
            addItem(QString());
            fillItem(count() - 1, line);
        }
    }
    setFreeText(text);
}

int LookupComboBox::addLine(const QString& line) {
    const QString text = currentText();
    // The search for the place relies on the items being sorted already, which setLines and
    // earlier calls of this method see to.
    const int index =
        m_sorted ? int(SortedInsertPosition(shownTexts(), m_columns.shownText(line))) : count();
    {
        const QSignalBlocker blocker(this);
        insertItem(index, QString());
        fillItem(index, line);
    }
    setFreeText(text);
    return index;
}

void LookupComboBox::clearLines() {
    const QString text = currentText();
    {
        const QSignalBlocker blocker(this);
        clear();
    }
    setFreeText(text);
}

QStringList LookupComboBox::lines() const {
    QStringList result;
    for (int i = 0; i < count(); ++i) {
        result.append(lineAt(i));
    }
    return result;
}

QString LookupComboBox::lineAt(int index) const {
    return itemData(index, kCaretLineRole).toString();
}

QString LookupComboBox::currentLine() const {
    return currentIndex() < 0 ? QString() : lineAt(currentIndex());
}

int LookupComboBox::indexOfPiece(int piece, const QString& text) const {
    for (int i = 0; i < count(); ++i) {
        // A column set of one piece makes the shown text just that piece. The comparison respects
        // letter case, unlike exactIndex and the prefix search.
        if (CaretColumns{{piece}, {}}.shownText(lineAt(i)) == text) {
            return i;
        }
    }
    return -1;
}

// Position i belongs to item i, so a position found in this list can be used directly as an item
// index.
QStringList LookupComboBox::shownTexts() const {
    QStringList texts;
    for (int i = 0; i < count(); ++i) {
        texts.append(m_columns.shownText(lineAt(i)));
    }
    return texts;
}

int LookupComboBox::exactIndex(const QString& text) const {
    // An empty box stands for no entry, even when an item shows an empty first column.
    if (text.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// Callers set m_typedLength themselves, as only they know how much of the text was typed. An index
// of -1 shows the given text without an entry; otherwise the entry's own text wins.
void LookupComboBox::showEntry(int index, const QString& text, int selectFrom) {
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
    // The text follows the index, because changing the index rewrites the edit.
    lineEdit()->setText(index >= 0 ? itemText(index) : text);
    const int length = int(lineEdit()->text().size());
    if (selectFrom >= 0 && selectFrom < length) {
        // The negative length selects backwards and leaves the cursor behind the typed part. For
        // "Sm" completed to "Smith" this is setSelection(5, -3): "ith" is selected, the cursor
        // stands at 2, and the next letter replaces the tail.
        lineEdit()->setSelection(length, selectFrom - length);
    } else {
        lineEdit()->setCursorPosition(length);
    }
    m_lastText = lineEdit()->text();
    m_lastIndex = index;
}

// Completes to the first entry that begins with the text; without one the text stays as given and
// -1 is returned.
int LookupComboBox::setTextMatching(const QString& text) {
    const int found = FindShownPrefix(shownTexts(), text);
    showEntry(found, text, -1);
    m_typedLength = int(currentText().size());
    return found;
}

void LookupComboBox::setFreeText(const QString& text) {
    // For the text "smith" and an entry "Smith", the entry becomes current but the edit shows
    // "smith" again.
    showEntry(exactIndex(text), text, -1);
    // The entry's own spelling of a text matched without regard to case is not forced on it.
    if (currentText() != text) {
        const QSignalBlocker blocker(this);
        lineEdit()->setText(text);
        m_lastText = text;
    }
    m_typedLength = int(text.size());
}

void LookupComboBox::selectIndex(int index) {
    // An index out of range empties the box.
    showEntry(index >= 0 && index < count() ? index : -1, QString(), -1);
    m_typedLength = int(currentText().size());
}

void LookupComboBox::onTextEdited(const QString& text) {
    // Taken before showEntry overwrites it, to tell whether the entry really changes.
    const int before = m_lastIndex;
    // Completion runs only when text was added at the end. After "Sm" was completed to "Smith",
    // Backspace removes the selected tail and leaves "Sm", no longer than the typed length of 2,
    // so the tail does not come straight back.
    const bool typedAtEnd = lineEdit()->cursorPosition() == text.size() &&
                            text.size() > m_typedLength && !text.isEmpty();
    if (typedAtEnd) {
        const int found = FindShownPrefix(shownTexts(), text);
        if (found >= 0) {
            showEntry(found, text, int(text.size()));
            m_typedLength = int(text.size());
            Q_EMIT changedByUser();
            // Typing on within the same entry reports a change but not a new choice.
            if (found != before) {
                Q_EMIT entryChosen(found);
            }
            return;
        }
        if (m_listOnly) {
            // No entry goes on like this: the letter is refused.
            const QString previous = m_lastText;
            // Both are copied first, since showEntry assigns m_lastText while reading its text
            // argument. The old typed length selects the completed tail again, and no signal is
            // sent.
            const int typed = m_typedLength;
            showEntry(before, previous, typed);
            QApplication::beep();
            return;
        }
    }
    m_typedLength = int(text.size());
    const int exact = exactIndex(text);
    const int cursor = lineEdit()->cursorPosition();
    {
        const QSignalBlocker blocker(this);
        // Setting the index rewrites the text, and setting the text moves the cursor to the end;
        // hence index, text and cursor are restored in this order.
        setCurrentIndex(exact);
        lineEdit()->setText(text);
        lineEdit()->setCursorPosition(cursor);
    }
    m_lastText = text;
    m_lastIndex = exact;
    Q_EMIT changedByUser();
    if (exact >= 0 && exact != before) {
        Q_EMIT entryChosen(exact);
    }
}

// Picking the entry that is already current is reported as a choice too, unlike in onTextEdited.
void LookupComboBox::onActivated(int index) {
    showEntry(index, QString(), -1);
    m_typedLength = int(currentText().size());
    Q_EMIT changedByUser();
    if (index >= 0) {
        Q_EMIT entryChosen(index);
    }
}

void LookupComboBox::completeOnExit() {
    // Only a list-only box with text that belongs to no entry needs settling; deletions and edits
    // in the middle can leave such text.
    if (!m_listOnly || currentIndex() >= 0 || currentText().isEmpty()) {
        return;
    }
    const int found = FindShownPrefix(shownTexts(), currentText());
    // The text either grows into the first entry that begins with it or is cleared, so a list-only
    // box is not left with text outside its list.
    if (found >= 0) {
        showEntry(found, QString(), -1);
        Q_EMIT changedByUser();
        Q_EMIT entryChosen(found);
    } else {
        showEntry(-1, QString(), -1);
        Q_EMIT changedByUser();
    }
    m_typedLength = int(currentText().size());
}

void LookupComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    m_typedLength = int(currentText().size());
}

void LookupComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // Opening the drop-down list moves the focus into it, which is not leaving the box.
    const QWidget* now = QApplication::focusWidget();
    const QWidget* popup = view()->window();
    const bool intoPopup = now && (now == popup || popup->isAncestorOf(now));
    if (intoPopup || !LeavesForAnotherControl(event->reason())) {
        return;
    }
    // Runs at once, so a choice made by completion is reported before exited.
    completeOnExit();
    // After the focus has settled, so that a handler may show a box and take the focus back.
    QTimer::singleShot(0, this, [this] { Q_EMIT exited(); });
}

// This also runs when the list closes without a choice, so closedUp does not mean that one was
// made.
void LookupComboBox::hidePopup() {
    QComboBox::hidePopup();
    // After the choice made in the list has reached the box.
    QTimer::singleShot(0, this, [this] { Q_EMIT closedUp(); });
}

// ---- LookupListBox

LookupListBox::LookupListBox(QWidget* parent)
    : QListWidget(parent), m_delegate(new CaretColumnsDelegate(m_columns, this)) {
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void LookupListBox::setColumns(const CaretColumns& columns) {
    m_columns = columns;
    m_delegate->setColumns(columns);
    setLines(lines());
}

void LookupListBox::setSorted(bool sorted) {
    m_sorted = sorted;
    if (sorted) {
        setLines(lines());
    }
}

void LookupListBox::setLines(const QStringList& lines) {
    // The current item is remembered by its line, because its row may differ after sorting or a
    // refill. If the line is gone, or was empty, no row is restored.
    const QString current = currentLine();
    clear();
    const QStringList ordered = m_sorted ? SortedByShownText(lines, m_columns) : lines;
    for (const QString& line : ordered) {
        // Giving the list as parent appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(this);
        FillRoles(m_columns, line,
                  [item](int role, const QVariant& value) { item->setData(role, value); });
    }
    const qsizetype keep = ordered.indexOf(current);
    if (keep >= 0 && !current.isEmpty()) {
        setCurrentRow(int(keep));
    }
}

int LookupListBox::addLine(const QString& line) {
    const int row =
        m_sorted ? int(SortedInsertPosition(shownTexts(), m_columns.shownText(line))) : count();
    // Made without a parent: with one, the item would be appended at the end before it could go to
    // its row. insertItem hands it to the list.
    auto* item = new QListWidgetItem;
    FillRoles(m_columns, line,
              [item](int role, const QVariant& value) { item->setData(role, value); });
    insertItem(row, item);
    return row;
}

QStringList LookupListBox::lines() const {
    QStringList result;
    for (int i = 0; i < count(); ++i) {
        result.append(lineAt(i));
    }
    return result;
}

QString LookupListBox::lineAt(int row) const {
    const QListWidgetItem* it = item(row);
    // A row without an item, such as -1 when nothing is current, gives an empty line; currentLine
    // relies on this.
    return it ? it->data(kCaretLineRole).toString() : QString();
}

QString LookupListBox::currentLine() const {
    return lineAt(currentRow());
}

QStringList LookupListBox::shownTexts() const {
    QStringList texts;
    for (int i = 0; i < count(); ++i) {
        texts.append(m_columns.shownText(lineAt(i)));
    }
    return texts;
}

void LookupListBox::keyboardSearch(const QString& search) {
    if (search.isEmpty()) {
        return;
    }
    // The interval runs from the previous key, not from the first, since the timer restarts with
    // each one.
    const bool goesOn =
        m_lastKey.isValid() && m_lastKey.elapsed() < QApplication::keyboardInputInterval();
    // "s" and a quick "m" search for "sm", and a second quick "s" searches for "ss" instead of
    // moving to the next item with "s". After a pause the search starts over.
    m_search = goesOn ? m_search + search : search;
    m_lastKey.start();
    const int found = FindShownPrefix(shownTexts(), m_search);
    // A miss leaves the current row alone but keeps the search text, so quick further keys still
    // extend it.
    if (found >= 0) {
        setCurrentRow(found);
        scrollToItem(item(found));
    }
}

} // namespace tolvane
