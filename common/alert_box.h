#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <deque>

namespace tolvane {

// Message box flags and answers, numbered as the platform's standard message box numbers
// them (callers pass the numbers the handlers were written with).
inline constexpr int kMbOk = 0;
inline constexpr int kMbOkCancel = 1;
inline constexpr int kMbAbortRetryIgnore = 2;
inline constexpr int kMbYesNoCancel = 3;
inline constexpr int kMbYesNo = 4;
inline constexpr int kMbRetryCancel = 5;
inline constexpr int kMbIconError = 16;
inline constexpr int kMbIconQuestion = 32;
inline constexpr int kMbIconWarning = 48;
inline constexpr int kMbIconInformation = 64;
inline constexpr int kMbDefButton2 = 0x100;
inline constexpr int kMbDefButton3 = 0x200;
inline constexpr int kMbTopMost = 0x40000;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The program's message box: application-modal, always on top, icon and buttons from the
// flags (16 error, 32 question, 48 warning, 64 information; 0 OK, 4 Yes and No, ...).
// Returns the answer (kIdOk, kIdYes, ...). Where no person can answer (an offscreen run)
// and no AlertScript is active, it aborts with the box's text instead of waiting forever.
int AlertBox(const QString& text, const QString& caption, int flags);

// One box as it was shown.
struct AlertShown {
    QString caption;
    QString text;
    int flags = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<int> buttons; // answers in the order the buttons appear
    int defaultButton = 0;
    bool topMost = false;
    Qt::WindowModality modality = Qt::NonModal;
    Qt::TextFormat textFormat = Qt::AutoText;
    int answer = 0;
};

// While one exists, every AlertBox is answered from its queue and recorded: the real box is
// built and shown, and the queued answer's button is clicked. A box with no answer left, or
// whose buttons do not include the queued one, aborts the program with a message naming it,
// so that a test never hangs on a box nobody expected. Scripts nest; the newest one answers.
class AlertScript {
public:
    AlertScript();
    ~AlertScript();
    AlertScript(const AlertScript&) = delete;
    AlertScript& operator=(const AlertScript&) = delete;

    // Queues the answer for the next box; returns *this to queue several in a row.
    AlertScript& answer(int id);
    // Boxes beyond the queued answers are answered instead of aborting: with preferred when
    // they have that button, else with their default button. For runs that count what was
    // shown rather than script it (fault and bad-input sweeps).
    AlertScript& answerRest(int preferred = 0);
    const QList<AlertShown>& shown() const { return m_shown; }
    qsizetype pending() const { return static_cast<qsizetype>(m_answers.size()); }

private:
    friend int AlertBox(const QString&, const QString&, int);

    std::deque<int> m_answers;
    bool m_answerRest = false;
    int m_restPreferred = 0;
    QList<AlertShown> m_shown;
    AlertScript* m_outer = nullptr;
};

} // namespace tolvane
