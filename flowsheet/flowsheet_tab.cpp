#include "flowsheet/flowsheet_tab.h"

#include "broker/signon/error_report.h"
#include "common/alert_box.h"
#include "common/date_text.h"
#include "common/filed_text.h"
#include "common/window_scaling.h"
#include "flowsheet/memo_lines.h"
#include "flowsheet/model/patient_context.h"
#include "ui_flowsheet_tab.h"

#include <QAccessible>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>
#include <QTimer>
#include <QVarLengthArray>
#include <algorithm>
#include <vector>

namespace tolvane {

namespace {

const QString kHeading = QStringLiteral("Anticoagulation Activity (in order of INR entry)");
const QString kEditHeading = QStringLiteral("EDIT MODE");
const QString kEditCaption = QStringLiteral("EDIT MODE");
const QString kCommentsCaption = QStringLiteral("Comments:");
const QString kComplicationsCaption = QStringLiteral("Complications Noted:");
const QString kCompMark = QStringLiteral(" *");
const QString kEnteredBy = QStringLiteral("Entered by: ");

const char* const kCaptions[] = {"INR date", "INR", "Pt Notice", "TWD", "Comp"};
// Widths on the design font; they grow with the font and with what the cells hold.
constexpr int kDesignWidths[] = {66, 53, 53, 53, 42};
constexpr int kWidestNoticeChars = 28;
constexpr int kDesignButtonWidth = 75;
constexpr int kDesignEditButtonWidth = 95;

ScaleFactor DesignScale(const QWidget& widget) {
    return ScaleFactorsFor(MainWindowFont(nullptr), widget.font()).horizontal;
}

int DesignPixels(const QWidget& widget, int pixels) {
    return DesignScale(widget).apply(pixels);
}

// A cell of the history. It keeps its text itself, and a notice's tool tip, which shows it in
// full when the column cuts it, is made from the text when it is asked for: a long history
// fills thousands of cells at load, each of which would otherwise store both.
class HistoryCell : public QTableWidgetItem {
public:
    HistoryCell(const QString& text, bool notice)
        : QTableWidgetItem(QTableWidgetItem::UserType), m_text(text), m_notice(notice) {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }

    QVariant data(int role) const override {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_text;
        case Qt::ToolTipRole:
            // Tool tips take markup; a notice shows as typed.
            return m_notice && !m_text.isEmpty()
                       ? Qt::convertFromPlainText(m_text, Qt::WhiteSpaceNormal)
                       : QString();
        default:
            return QTableWidgetItem::data(role);
        }
    }
    void setData(int role, const QVariant& value) override {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            m_text = value.toString();
        }
        QTableWidgetItem::setData(role, value); // and the grid is told
    }
    QTableWidgetItem* clone() const override { return new HistoryCell(m_text, m_notice); }

private:
    QString m_text;
    bool m_notice;
};

const QString& CellText(const HistoryRow& row, int column) {
    switch (column) {
    case FlowsheetTab::colDate:
        return row.date;
    case FlowsheetTab::colINR:
        return row.inr;
    case FlowsheetTab::colNotice:
        return row.notice;
    case FlowsheetTab::colTWD:
        return row.weeklyDose;
    default:
        return row.comp;
    }
}

HistoryCell* NewCell(const HistoryRow& row, int column) {
    return new HistoryCell(CellText(row, column), column == FlowsheetTab::colNotice);
}

// The widest of a column's texts, each distinct text measured once: a long history repeats its
// values, notices and marks row after row, and measuring a text means shaping it. Where the
// font's digits are all as wide (tabular figures, as in most fonts), texts that differ only in
// their digits are as wide too, so a history's dates are measured once, not one by one.
class WidestText {
public:
    explicit WidestText(const QFont& font) : m_metrics(font) {
        const int zero = m_metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit) {
            m_tabularDigits =
                m_tabularDigits && m_metrics.horizontalAdvance(QLatin1Char(digit)) == zero;
        }
    }
    void add(const QString& text) {
        // Most often the form of the row before (a column of dates has only one): that is
        // seen without making the form.
        if (text.isEmpty() || hasLastForm(text)) {
            return;
        }
        // The form is looked up in place; only a new one is copied to be kept.
        QVarLengthArray<QChar, 64> form(text.begin(), text.end());
        for (QChar& c : form) {
            c = formOf(c);
        }
        const QString key = QString::fromRawData(form.constData(), form.size());
        auto found = m_measured.constFind(key);
        if (found == m_measured.cend()) {
            m_widest = std::max(m_widest, m_metrics.horizontalAdvance(key));
            found = m_measured.insert(QString(form.constData(), form.size()));
        }
        m_lastForm = *found;
    }
    int widest() const { return m_widest; }

private:
    QChar formOf(QChar c) const {
        return m_tabularDigits && c >= QLatin1Char('1') && c <= QLatin1Char('9') ? QLatin1Char('0')
                                                                                 : c;
    }
    bool hasLastForm(const QString& text) const {
        if (text.size() != m_lastForm.size()) {
            return false;
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (formOf(text[i]) != m_lastForm[i]) {
                return false;
            }
        }
        return true;
    }

    QFontMetrics m_metrics;
    bool m_tabularDigits = true;
    QSet<QString> m_measured;
    QString m_lastForm;
    int m_widest = 0;
};

} // namespace

FlowsheetTab::FlowsheetTab(QWidget* parent) : QWidget(parent), m_ui(new Ui::FlowsheetTab) {
    m_ui->setupUi(this);
    Ui::FlowsheetTab& ui = *m_ui;
    // Giving the tab the focus puts it in the history.
    setFocusProxy(ui.stgAC);

    QStringList captions;
    for (const char* caption : kCaptions) {
        captions.append(QString::fromLatin1(caption));
    }
    ui.stgAC->setHorizontalHeaderLabels(captions);
    ui.stgAC->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui.stgAC->horizontalHeader()->setStretchLastSection(true);
    for (int column = 0; column < kColumnCount; ++column) {
        ui.stgAC->setColumnWidth(column, DesignPixels(*this, kDesignWidths[column]));
    }
    fitGridWidth();
    ui.stgAC->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui.stgAC->verticalHeader()->setDefaultSectionSize(ui.stgAC->fontMetrics().height() + 6);

    QFont heading = ui.lblACAct->font();
    heading.setBold(true);
    ui.lblACAct->setFont(heading);
    const int shortField = fontMetrics().averageCharWidth() * 9;
    ui.edtEditINR->setMinimumWidth(shortField);
    ui.edtTWD->setMinimumWidth(shortField);
    // Read-only: it follows the daily dosing, so it looks unlike the boxes that can be typed in.
    QPalette fixed = ui.edtTWD->palette();
    fixed.setColor(QPalette::Base, fixed.color(QPalette::Window));
    ui.edtTWD->setPalette(fixed);
    ui.gbxEdit->setVisible(false);
    // An entry date that cannot be read shows blank (the picker's lowest date) until picked.
    ui.dtpEdit->setSpecialValueText(QStringLiteral(" "));
    setEditMode(false);

    connect(ui.stgAC, &QTableWidget::currentCellChanged, this,
            [this](int row, int column, int, int) {
                if (row >= 0) {
                    stgACSelectCell(row + 1, column);
                }
            });
    // The scroll range follows the rows only after the grid's delayed layout.
    connect(ui.stgAC->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { scrollToTopRow(); });
    connect(ui.btnEdit, &QPushButton::clicked, this, &FlowsheetTab::btnEditClick);
    connect(ui.btnEditOK, &QPushButton::clicked, this, &FlowsheetTab::btnEditOKClick);
    connect(ui.btnEditCan, &QPushButton::clicked, this, &FlowsheetTab::btnEditCanClick);
    // Either box runs the deletion handler; it acts only while "Delete Entire Entry" is checked.
    connect(ui.ckbEditDel, &QCheckBox::clicked, this, &FlowsheetTab::ckbEditDelClick);
    connect(ui.ckbEditCompR, &QCheckBox::clicked, this, &FlowsheetTab::ckbEditDelClick);
    connect(ui.dtpEdit, &QDateEdit::userDateChanged, this, [this] { m_editDateUnread = false; });
}

FlowsheetTab::~FlowsheetTab() = default;

void FlowsheetTab::setServices(FlowsheetServices services) {
    m_services = std::move(services);
}

void FlowsheetTab::showHistory(History* history) {
    if (m_edit) {
        closeEdit();
    }
    m_history = history;
    fillGrid();
}

void FlowsheetTab::fillGrid() {
    QTableWidget& grid = *m_ui->stgAC;
    const QSignalBlocker quiet(grid);
    grid.clearContents();
    grid.setCurrentCell(-1, -1);
    if (m_history == nullptr) {
        grid.setRowCount(0);
        m_pendingTopRow = 0;
        return;
    }
    // The grid counts its header row; the table widget keeps it apart.
    grid.setRowCount(m_history->gridRowCount() - 1);
    std::vector<WidestText> widest(kColumnCount, WidestText(grid.font()));
    {
        // The view is told once, below, rather than once for every cell of a long history.
        const QSignalBlocker quietModel(grid.model());
        for (int entry = 0; entry < m_history->entryCount(); ++entry) {
            const HistoryRow row = m_history->row(entry);
            // The grid was emptied above: each cell is new.
            for (int column = 0; column < kColumnCount; ++column) {
                grid.setItem(entry, column, NewCell(row, column));
                widest[column].add(CellText(row, column));
            }
        }
    }
    grid.viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent filled(&grid,
                                                QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&filled);
    }
    // Fit the dates and most notices; longer notices are cut and can be widened by the user.
    const QFontMetrics metrics(grid.font());
    const ScaleFactor design = DesignScale(*this); // measuring the fonts takes a while
    for (int column = 0; column < kColumnCount; ++column) {
        int width = design.apply(kDesignWidths[column]);
        width = std::max(width, grid.horizontalHeader()->sectionSizeHint(column) + 8);
        if (widest[column].widest() > 0) {
            width = std::max(width, widest[column].widest() + 12);
        }
        if (column == colNotice) {
            width = std::min(width, metrics.averageCharWidth() * kWidestNoticeChars);
        }
        grid.setColumnWidth(column, width);
    }
    fitGridWidth();
    m_pendingTopRow = m_history->gridTopRow();
    scrollToTopRow();
}

void FlowsheetTab::fitGridWidth() {
    QTableWidget& grid = *m_ui->stgAC;
    int width = 2 * grid.frameWidth() + grid.verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < kColumnCount; ++column) {
        width += grid.columnWidth(column);
    }
    grid.setMinimumWidth(width);
}

void FlowsheetTab::setRow(int entry, const HistoryRow& row) {
    QTableWidget& grid = *m_ui->stgAC;
    for (int column = 0; column < kColumnCount; ++column) {
        if (QTableWidgetItem* item = grid.item(entry, column)) {
            item->setText(CellText(row, column));
        } else {
            grid.setItem(entry, column, NewCell(row, column));
        }
    }
}

void FlowsheetTab::scrollToTopRow() {
    if (m_pendingTopRow < 1) {
        return;
    }
    // Scrolling is per row, so the scroll bar's value is the top data row less one.
    QScrollBar& bar = *m_ui->stgAC->verticalScrollBar();
    bar.setValue(m_pendingTopRow - 1);
    if (bar.value() == m_pendingTopRow - 1) {
        m_pendingTopRow = 0;
    }
}

void FlowsheetTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_pendingTopRow > 0) {
        // Once the grid has its size, the nearest reachable row is as good as it gets.
        QTimer::singleShot(0, this, [this] {
            scrollToTopRow();
            m_pendingTopRow = 0;
        });
    }
}

void FlowsheetTab::tsFlowShow() {
    const QTableWidgetItem* first = m_ui->stgAC->item(0, colDate);
    if (first == nullptr || first->text().isEmpty()) {
        m_ui->btnEdit->setEnabled(false);
        AlertBox(QStringLiteral("This tab is designed for editing existing flowsheet entries,\r\n"
                                "but none are yet available for this patient.\r\n\r\n"
                                "Please use the Enter Information tab to create an initial "
                                "entry."),
                 QStringLiteral("No Flowsheet Entries"), kMbIconWarning);
    }
}

bool FlowsheetTab::tsFlowExit(bool dailyDosingOpen) {
    if (!dailyDosingOpen) {
        return true;
    }
    AlertBox(QStringLiteral("Please ACCEPT or CANCEL changes to daily dosing"),
             QStringLiteral("Accept Changes"), kMbIconWarning);
    return false;
}

void FlowsheetTab::stgACSelectCell(int row, int column) {
    Ui::FlowsheetTab& ui = *m_ui;
    const int entry = m_history != nullptr ? m_history->entryOfRow(row) : -1;
    const QTableWidgetItem* comp = ui.stgAC->item(row - 1, colComp);
    if (entry >= 0 && column == colComp && comp != nullptr && comp->text() == kCompMark) {
        ui.lblFS->setText(kComplicationsCaption);
        SetMemoLines(*ui.memComm, m_history->TCompArr().at(entry));
    } else {
        ui.lblFS->setText(kCommentsCaption);
        SetMemoLines(*ui.memComm, entry >= 0 ? m_history->TCommArr().at(entry) : QStringList());
    }
    if (entry < 0) {
        AlertBox(QStringLiteral("No results for this entry"), QStringLiteral("No Results"),
                 kMbIconWarning);
        return;
    }
    if (m_editMode) {
        loadEditRow(row);
    }
}

void FlowsheetTab::btnEditClick() {
    setEditMode(!m_editMode);
    if (m_editMode) {
        // The row read before is chosen again by a click, which must count as a selection.
        const QSignalBlocker quiet(m_ui->stgAC);
        m_ui->stgAC->setCurrentCell(-1, -1);
        AlertBox(QStringLiteral("Select row to edit any or all contents (including COMMENTS)."),
                 QStringLiteral("Select Row"), kMbIconWarning);
    }
}

void FlowsheetTab::setEditMode(bool on) {
    Ui::FlowsheetTab& ui = *m_ui;
    m_editMode = on;
    QPalette heading = palette();
    QPalette grid = palette();
    if (on) {
        ui.btnEdit->setText(QStringLiteral("Edit &Complete"));
        ui.btnEdit->setToolTip(QStringLiteral("Edit Complete"));
        ui.btnEdit->setMinimumWidth(DesignPixels(*this, kDesignEditButtonWidth));
        ui.lblACAct->setText(kEditHeading);
        heading.setColor(QPalette::Window, Qt::black);
        heading.setColor(QPalette::WindowText, Qt::yellow);
        grid.setColor(QPalette::Base, Qt::yellow);
        grid.setColor(QPalette::Text, Qt::black);
    } else {
        ui.btnEdit->setText(QStringLiteral("&Edit"));
        ui.btnEdit->setToolTip(QString());
        ui.btnEdit->setMinimumWidth(DesignPixels(*this, kDesignButtonWidth));
        ui.lblACAct->setText(kHeading);
        heading.setColor(QPalette::Window, palette().color(QPalette::Midlight));
        heading.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    }
    ui.lblACAct->setPalette(heading);
    ui.stgAC->setPalette(grid);
}

void FlowsheetTab::loadEditRow(int row) {
    Ui::FlowsheetTab& ui = *m_ui;
    const EntryEditState state = m_history->beginEdit(m_history->entryOfRow(row));
    if (state.entry < 0) {
        return;
    }
    m_edit = state;
    ui.stgAC->setEnabled(false);

    const auto cell = [&](int column) {
        const QTableWidgetItem* item = ui.stgAC->item(row - 1, column);
        return item != nullptr ? item->text() : QString();
    };
    const QString date = cell(colDate);
    ui.gbxEdit->setTitle(kEditCaption + QStringLiteral(" - ") + date);
    const QDate loaded = ReadShortDate(date, today());
    {
        const QSignalBlocker quiet(ui.dtpEdit);
        ui.dtpEdit->setDate(loaded.isValid() ? loaded : ui.dtpEdit->minimumDate());
    }
    // Unless the user picks a date, an unreadable one stays as the server has it.
    m_editDateUnread = !loaded.isValid();
    ui.edtEditINR->setText(cell(colINR));
    ui.edtPN->setText(cell(colNotice));
    ui.edtTWD->setText(cell(colTWD));
    ui.ckbEditCompR->setVisible(state.hasComplications);
    SetMemoLines(*ui.memEDIT, state.memo);
    ui.lblEditDuz->setText(state.enteredBy);
    ui.gbxEdit->setVisible(true);
    ui.dtpEdit->setFocus();
}

void FlowsheetTab::btnEditOKClick() {
    applyEdit();
}

bool FlowsheetTab::applyEdit() {
    Ui::FlowsheetTab& ui = *m_ui;
    if (!m_edit || m_history == nullptr || !editTextsCanBeFiled()) {
        return false;
    }
    if (AlertBox(QStringLiteral("This will change the file NOW.  OK?"),
                 QStringLiteral("Apply Changes"), kMbYesNo | kMbIconQuestion) != kIdYes) {
        return false;
    }
    if (m_services.context == nullptr || !m_services.now || !m_services.sendLog) {
        reportError(QStringLiteral("The flowsheet is not connected to the server; nothing was "
                                   "changed."));
        return false;
    }
    EntryEditValues values;
    values.date = m_editDateUnread ? QDate() : ui.dtpEdit->date();
    values.inr = ui.edtEditINR->text();
    values.notice = ui.edtPN->text();
    values.weeklyDose = ui.edtTWD->text();
    values.memo = MemoLines(*ui.memEDIT);
    values.removeComplications = ui.ckbEditCompR->isChecked();
    values.deleteEntry = ui.ckbEditDel->isChecked();
    const LogCall call = BuildLogCall(*m_edit, values, *m_services.context, m_services.now());
    FilingAnswer answer;
    try {
        answer = m_services.sendLog(call);
    } catch (const std::exception& e) {
        // The server has not taken the change: the row and the open edit stay as they are.
        reportError(QString::fromUtf8(e.what()));
        return false;
    }
    if (answer.refused) {
        AlertBox(FilingRefusedText(values.deleteEntry ? QStringLiteral("The deletion")
                                                      : QStringLiteral("The correction"),
                                   answer.reason, {}),
                 kFilingRefusedCaption, kMbIconError);
        return false;
    }
    const int entry = m_edit->entry;
    m_history->applyLogged(entry, call);
    setRow(entry, m_history->row(entry));
    ui.lblFS->setText(kCommentsCaption);
    SetMemoLines(*ui.memComm, m_history->TCommArr().at(entry));
    closeEdit();
    return true;
}

bool FlowsheetTab::editTextsCanBeFiled() {
    Ui::FlowsheetTab& ui = *m_ui;
    // The notice comes back as a piece of the entry line; the comments as lines of their own.
    const struct {
        QWidget* box;
        QString text;
        QString name;
        FiledTextKind kind;
    } texts[] = {
        {ui.edtPN, ui.edtPN->text(), QStringLiteral("Pt Notice"), FiledTextKind::piece},
        {ui.memEDIT, ui.memEDIT->toPlainText(), QStringLiteral("Comments"), FiledTextKind::value},
    };
    for (const auto& t : texts) {
        if (const auto problem = FiledTextProblem(t.text, t.name, t.kind)) {
            AlertBox(*problem, kFiledTextCaption, kMbIconWarning);
            t.box->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

void FlowsheetTab::ckbEditDelClick() {
    Ui::FlowsheetTab& ui = *m_ui;
    if (!ui.ckbEditDel->isChecked() || !m_edit) {
        return;
    }
    if (AlertBox(QStringLiteral("This will delete the flow sheet entry associated with this "
                                "specific date.  OK?"),
                 QStringLiteral("Delete Flowsheet Entry"), kMbYesNo | kMbIconQuestion) != kIdYes) {
        ui.ckbEditDel->setChecked(false);
        return;
    }
    const EditFields before = editFields();
    EditFields cleared;
    cleared.date = ReadShortDate(m_edit->loadedDate, today());
    setEditFields(cleared);
    // The boxes show what a deletion sends; declined or failed, the edit is given back.
    if (!applyEdit()) {
        setEditFields(before);
    }
    ui.ckbEditDel->setChecked(false);
}

void FlowsheetTab::btnEditCanClick() {
    closeEdit();
}

void FlowsheetTab::closeEdit() {
    Ui::FlowsheetTab& ui = *m_ui;
    if (m_editMode) {
        setEditMode(false);
    }
    ui.stgAC->setEnabled(true);
    ui.gbxEdit->setTitle(kEditCaption);
    ui.edtEditINR->clear();
    ui.edtPN->clear();
    ui.edtTWD->clear();
    ui.memEDIT->clear();
    ui.gbxEdit->setVisible(false);
    ui.ckbEditCompR->setChecked(false);
    ui.ckbEditDel->setChecked(false);
    m_edit.reset();
    m_editDateUnread = false;
}

FlowsheetTab::EditFields FlowsheetTab::editFields() const {
    const Ui::FlowsheetTab& ui = *m_ui;
    return {m_editDateUnread ? QDate() : ui.dtpEdit->date(), ui.edtEditINR->text(),
            ui.edtPN->text(), ui.edtTWD->text(), ui.memEDIT->toPlainText()};
}

void FlowsheetTab::setEditFields(const EditFields& fields) {
    Ui::FlowsheetTab& ui = *m_ui;
    {
        const QSignalBlocker quiet(ui.dtpEdit);
        ui.dtpEdit->setDate(fields.date.isValid() ? fields.date : ui.dtpEdit->minimumDate());
    }
    m_editDateUnread = !fields.date.isValid();
    ui.edtEditINR->setText(fields.inr);
    ui.edtPN->setText(fields.notice);
    ui.edtTWD->setText(fields.weeklyDose);
    ui.memEDIT->setPlainText(fields.memo);
}

void FlowsheetTab::reportError(const QString& message) const {
    if (m_services.reportError) {
        m_services.reportError(message);
    } else {
        broker::ReportException(message);
    }
}

QDate FlowsheetTab::today() const {
    return m_services.now ? m_services.now().date() : QDate::currentDate();
}

} // namespace tolvane
