#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace tolvane {

// The help file the program names at start-up; its pages are the HTML files in help/.
inline const QString kTolvaneHelpFile = QStringLiteral("Anticoag_help_file.hlp");

// The folder of the installed help pages: "help" beside the program, the installed share
// folder, or the build tree's copy. Empty when none holds the contents page.
QString HelpFolder();

// The help viewer: the HTML help pages with Contents, Back and Forward.
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    explicit HelpWindow(const QString& folder, QWidget* parent = nullptr);

    // Shows the contents page; false when the folder has none.
    bool showContents();
    QTextBrowser* browser() const { return txtHelp; }
    const QString& folder() const { return m_folder; }

private:
    void updateTitle();

    QString m_folder;
    QTextBrowser* const txtHelp;
    QToolButton* const btnContents;
    QToolButton* const btnBack;
    QToolButton* const btnForward;
};

// Opens the contents page of a help file in the program's help window (one per run). Only
// Tolvane's own help file is shipped; for any other, and when the pages are missing, the user
// is told so plainly. Returns the window, or nullptr when nothing could be shown.
HelpWindow* ShowHelpContents(const QString& helpFile, QWidget* parent = nullptr);
HelpWindow* ShowHelpContents(const QString& helpFile, const QString& folder, QWidget* parent);

} // namespace tolvane
