#pragma once

#include <QFrame>
#include <QStringList>

class QPushButton;

namespace tolvane {

class LookupListBox;
class ProgressNote;
struct NoteServices;

// The consult panel of the Exit tab (pnlConsult): the patient's pending anticoagulation
// consults, one of which the signed start note resolves. Either button ends the program.
class TConsultPanel : public QFrame {
    Q_OBJECT

public:
    explicit TConsultPanel(QWidget* parent = nullptr);
    // The services and the note it completes consults with; both outlive the panel.
    void setServices(const NoteServices* services, const ProgressNote* note);

    // The pending consults (lines of "TOLVX CONSULT"); empty at start.
    QStringList Consults() const;
    void setConsults(const QStringList& lines);

    void btnConsultClick();
    void btnCanConClick();

private:
    void closeMainWindow();

    const NoteServices* m_services = nullptr;
    const ProgressNote* m_note = nullptr;
    LookupListBox* m_lbxConsult;
    QPushButton* m_btnConsult;
    QPushButton* m_btnCanCon;
};

} // namespace tolvane
