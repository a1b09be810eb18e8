#pragma once

#include <QString>

class QWidget;

// The application's current help file. The broker has no help viewer: the file is kept as the
// application property "helpFile", which the program's help viewer reads.
namespace tolvane::broker {

QString CurrentHelpFile();
void SetCurrentHelpFile(const QString& file);

// The client agent's help file: the folder "BrokerDr" (local machine) + "pordix.hlp".
QString AgentHelpFile();

// Switches the application's help file for its lifetime and puts the previous one back.
class HelpFileSwitch {
public:
    explicit HelpFileSwitch(const QString& file);
    ~HelpFileSwitch();
    HelpFileSwitch(const HelpFileSwitch&) = delete;
    HelpFileSwitch& operator=(const HelpFileSwitch&) = delete;

private:
    QString m_previous;
};

// A help topic of the current help file. The agent's help file is not shipped with this program,
// so this says plainly that it cannot be shown.
void ShowHelpTopic(QWidget* parent, int topic);

} // namespace tolvane::broker
