#pragma once

#include "common/call_layer.h"
#include "demo_site.h"
#include "documents/notes/consult_panel.h"
#include "documents/notes/cosign_dialog.h"
#include "documents/notes/note_editor.h"
#include "store/database.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

namespace tolvane::testing {

// The note editor on a stand-in Exit tab in a real window, signed on to a demo site: the three
// note buttons, the consult panel, and what the Exit tab would show and hide.
class NoteDesk {
public:
    explicit NoteDesk(const DemoSite& site, const QString& codes = kNovakCodes);
    ~NoteDesk();

    template <typename T> T* find(const char* name) const {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    // Types into a box as a user does, key by key.
    void type(const char* box, const QString& text);
    void click(const char* button);
    // The procedures called through the call layer, from the n-th on.
    QStringList procedures(int from = 0) const;
    int callCount() const { return calls->CallLogCount(); }
    // Every line of every logged call.
    QString callLog() const;

    // Opens the interim (intake) note and submits it with the code.
    void submitInterimNote(const QString& code);
    void submitIntakeNote(const QString& code);

    QTemporaryDir registry;
    std::unique_ptr<CallLayer> calls;
    QWidget window;
    QPushButton* btnIntakeNote;
    QPushButton* btnInterimNote;
    QPushButton* btnDCstart;
    QPushButton* btnComp;
    TNoteEditor* editor;
    TConsultPanel* consults;

    // What the other tabs and the clinic configuration give the note.
    NoteInputs inputs;
    NoteSettings settings;
    NoteSubject subject;
    QString visitType = QStringLiteral("99212");
    bool doNotFile = false;
    NoteClinic encounter{QStringLiteral("1"), QStringLiteral("A")};

    // What the editor did to the Exit tab.
    bool lettersShown = true;
    bool visitGroupsShown = true;
    NotePlacement placement = NotePlacement::dialogArea;
    int dischargesFiled = 0;
    int mainWindowCloses = 0;
};

// Types a text key by key, line breaks as Enter.
void TypeInto(QWidget* widget, const QString& text);

// Runs step on the picker once it is open (inside its modal loop), then makes sure it closes.
void WhenPickerOpens(std::function<void(TfrmCosign&)> step);
// Clicks the list line whose piece 2 is name.
void ClickPerson(TfrmCosign& picker, const QString& name);

// The store of a demo site, read while the server runs.
class SiteStore {
public:
    explicit SiteStore(const DemoSite& site);
    std::string text(const std::string& sql);
    int count(const std::string& sql);

private:
    server::Database m_db;
};

} // namespace tolvane::testing
