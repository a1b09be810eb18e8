#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tolvane {

class CallLayer;
class LookupListBox;
class ProgressNote;

// What the picker names a person for: the cosigner of the note, or the provider of lab orders.
enum class CosignMode { none, note, order };

// The lab orders the picker places with the chosen provider (the Exit tab's order boxes and
// its way of placing one order).
struct LabOrders {
    bool inr = false; // "Order Local &INR draw"
    bool cbc = false; // "Order Local C&BC"
    // Places one order ("INR" or "CBC") with the provider's user number.
    std::function<void(const QString& test, const QString& provider)> place;
};

// The cosigner picker: a person chosen by name from the server's list, named as the note's
// cosigner or as the provider of the lab orders. Modal over its owner.
class TfrmCosign : public QDialog {
    Q_OBJECT

public:
    TfrmCosign(CallLayer& calls, QWidget* parent = nullptr);

    // Mode note: names the cosigner of the note; "&Cancel Note" deletes it.
    void ChooseCosigner(ProgressNote& note, const QString& userNumber);
    // Mode order: places the orders with the provider chosen; "&Cancel Order" places none.
    void ChooseProvider(const LabOrders& orders);

    // Where a failure of the link while the picker files is reported (an error box without).
    void setErrorReport(std::function<void(const QString& message)> report) {
        m_report = std::move(report);
    }

    CosignMode Mode() const { return m_mode; }
    // The number of the person chosen; emptied when the picker opens.
    const QString& ChosenNumber() const { return m_chosenNumber; }

    // Handlers.
    void edtCoSignChange(const QString& text);
    void edtCoSignEnter();
    void lbCoSignClick();
    void butCoSignClick();
    void butXCoSignClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void open(CosignMode mode);
    void fillList(const QString& startText);
    void choose(int row);
    // The selection checks of "&OK"; true when a valid person is chosen.
    bool checkChoice(const QString& noSelection, const QString& noSelectionCaption,
                     const QString& badSelection, const QString& badSelectionCaption);

    CallLayer& m_calls;
    std::function<void(const QString& message)> m_report;
    QLabel* m_pnlTop;
    QLineEdit* m_edtCoSign;
    LookupListBox* m_lbCoSign;
    QPushButton* m_butCoSign;
    QPushButton* m_butXCoSign;

    CosignMode m_mode = CosignMode::none;
    ProgressNote* m_note = nullptr;
    QString m_userNumber;
    LabOrders m_orders;
    QString m_chosenNumber;
    QString m_chosenLine;
    bool m_filling = false;
};

} // namespace tolvane
