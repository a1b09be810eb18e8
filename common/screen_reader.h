#pragma once

#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// The link to a screen reader: whether one is listening, speaking a text, and the text it
// speaks for a control. Everything goes through Qt accessibility.
namespace tolvane {

// True while an assistive technology (a screen reader) is attached to the program.
bool ScreenReaderActive();

// Has the screen reader speak text now, on behalf of source (the control the text is about).
// Does nothing while no screen reader is active.
void SpeakText(QObject* source, const QString& text);

// The name and, when given, the description a screen reader speaks for the control.
void SetSpokenText(QWidget* control, const QString& name, const QString& description = {});

// A control that only a screen reader user reaches with Tab (a label with facts to read).
void SetReaderTabStop(QWidget* control, bool tabStop);

// While one exists, the program sees a screen reader as active (or not) as the script says,
// and every text spoken is recorded instead of only being sent to the platform. Scripts nest;
// the newest one holds.
class ScreenReaderScript {
public:
    explicit ScreenReaderScript(bool active = true);
    ~ScreenReaderScript();
    ScreenReaderScript(const ScreenReaderScript&) = delete;
    ScreenReaderScript& operator=(const ScreenReaderScript&) = delete;

    const QStringList& spoken() const { return m_spoken; }
    void clear() { m_spoken.clear(); }

private:
    friend bool ScreenReaderActive();
    friend void SpeakText(QObject*, const QString&);

    bool m_active;
    QStringList m_spoken;
    ScreenReaderScript* m_outer = nullptr;
};

} // namespace tolvane
