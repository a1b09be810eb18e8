/*
 * Shows a modal message box described by a word of flags and returns the id of the button that
 * closed it. The flags are split by masks into buttons, icon and default button, and a table
 * translates between Qt's buttons and the ids. While an AlertScript is alive, AlertBox records
 * what the box looked like, takes the answer from the script and clicks that button itself. A box
 * that cannot be shown or answered ends the program through Refuse instead of returning a made-up
 * answer.
 */
#include "alert_box.h"

#include "broker/hourglass.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace tolvane {

namespace {

// The innermost living script, or null when there is none. Each script puts back the one it found,
// so scripts must be destroyed in the reverse order of their creation.
AlertScript* g_script = nullptr;

constexpr int kButtonMask = 0x0F;
constexpr int kIconMask = 0xF0;
// Holds the position of the default button, counted from 0: 0x100 means the second button.
constexpr int kDefaultMask = 0xF00;

// Read in both directions, so each button and each id may appear only once.
const std::pair<QMessageBox::StandardButton, int> kAnswers[] = {
    {QMessageBox::Ok, kIdOk},         {QMessageBox::Cancel, kIdCancel},
    {QMessageBox::Abort, kIdAbort},   {QMessageBox::Retry, kIdRetry},
    {QMessageBox::Ignore, kIdIgnore}, {QMessageBox::Yes, kIdYes},
    {QMessageBox::No, kIdNo},
};

// Returns 0 for a button that is not in the table.
int AnswerOf(int standardButton) {
    for (const auto& [button, id] : kAnswers) {
        if (button == standardButton) {
            return id;
        }
    }
    return 0;
}

QMessageBox::StandardButton ButtonOf(int id) {
    for (const auto& [button, answer] : kAnswers) {
        if (answer == id) {
            return button;
        }
    }
    return QMessageBox::NoButton;
}

// The order matters: the default button is picked by its position in this list. Unknown button
// bits give a lone OK.
QList<QMessageBox::StandardButton> ButtonsFor(int flags) {
    switch (flags & kButtonMask) {
    case kMbOkCancel:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case kMbAbortRetryIgnore:
        return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case kMbYesNoCancel:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case kMbYesNo:
        return {QMessageBox::Yes, QMessageBox::No};
    case kMbRetryCancel:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    default:
        return {QMessageBox::Ok};
    }
}

QMessageBox::Icon IconFor(int flags) {
    switch (flags & kIconMask) {
    case kMbIconError:
        return QMessageBox::Critical;
    case kMbIconQuestion:
        return QMessageBox::Question;
    case kMbIconWarning:
        return QMessageBox::Warning;
    case kMbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Nobody can see a box on these platforms, so nobody can answer it.
bool Unattended() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// qFatal logs the message and ends the process, so callers need no return after it.
[[noreturn]] void Refuse(const char* why, const QString& caption, const QString& text) {
    qFatal("AlertBox: %s: caption \"%s\", text \"%s\"", why, qUtf8Printable(caption),
           qUtf8Printable(text));
}

} // namespace

AlertScript::AlertScript() : m_outer(g_script) {
    g_script = this;
}

AlertScript::~AlertScript() {
    // Leftover answers mean that fewer boxes appeared than were scripted; this is only a warning,
    // unlike a box without an answer.
    if (!m_answers.empty()) {
        qWarning("AlertScript: %d scripted answer(s) never used",
                 static_cast<int>(m_answers.size()));
    }
    g_script = m_outer;
}

AlertScript& AlertScript::answer(int id) {
    m_answers.push_back(id);
    return *this;
}

// Takes effect once the queued answers are used up. From then on a box gets preferred if it has
// that button, otherwise its default button.
AlertScript& AlertScript::answerRest(int preferred) {
    m_answerRest = true;
    m_restPreferred = preferred;
    return *this;
}

int AlertBox(const QString& text, const QString& caption, int flags) {
    // A QMessageBox is a widget and needs a QApplication; a plain QCoreApplication fails this
    // cast, as does having no application at all.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        Refuse("no application to show the box", caption, text);
    }
    // Set in flags itself, so the script's record shows it even when the caller did not pass it.
    flags |= kMbTopMost;
    // Not under the hourglass of a call that shows the box.
    const broker::MessageCursor normal;

    // No parent: the box belongs to the application, and the window it would otherwise
    // hang on may be closed while the box is open.
    QMessageBox box;
    box.setWindowTitle(caption);
    // Texts come from the program and the server: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(IconFor(flags));
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // Kept beside the set built below, since a set of flags has no order to count the default
    // position in.
    const QList<QMessageBox::StandardButton> buttons = ButtonsFor(flags);
    QMessageBox::StandardButtons set;
    for (const auto button : buttons) {
        set |= button;
    }
    box.setStandardButtons(set);
    // Clipped to the last button: 0x200 asks for position 2, which on a Yes/No box becomes 1, the
    // No button.
    const qsizetype defaultIndex =
        std::min<qsizetype>((flags & kDefaultMask) >> 8, buttons.size() - 1);
    box.setDefaultButton(buttons[defaultIndex]);

    AlertScript* const script = g_script;
    if (script == nullptr) {
        // Without this, exec would wait forever for a click that cannot come.
        if (Unattended()) {
            Refuse("a box with no one to answer it and no AlertScript", caption, text);
        }
        return AnswerOf(box.exec());
    }

    AlertShown shown;
    shown.caption = caption;
    shown.text = text;
    shown.flags = flags;
    // Icon, window flags, modality and text format are read back from the box, so the record shows
    // what was really set on it.
    shown.icon = box.icon();
    for (const auto button : buttons) {
        shown.buttons.append(AnswerOf(button));
    }
    shown.defaultButton = AnswerOf(buttons[defaultIndex]);
    shown.topMost = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    shown.modality = box.windowModality();
    shown.textFormat = box.textFormat();
    if (script->m_answers.empty()) {
        if (!script->m_answerRest) {
            Refuse("no scripted answer left for this box", caption, text);
        }
        shown.answer = shown.buttons.contains(script->m_restPreferred) ? script->m_restPreferred
                                                                        : shown.defaultButton;
    } else {
        shown.answer = script->m_answers.front();
        script->m_answers.pop_front();
    }
    // Only a queued answer can fail here; the one chosen by answerRest is a button of the box by
    // construction.
    if (!shown.buttons.contains(shown.answer)) {
        Refuse("the scripted answer is not one of this box's buttons", caption, text);
    }
    script->m_shown.append(shown);

    // Press the button from inside the box's own event loop, as a person would.
    QAbstractButton* const press = box.button(ButtonOf(shown.answer));
    // The timer fires only once exec below is running its loop, so it has to be started first.
    // With the button as context, the click is dropped if the button is gone by then.
    QTimer::singleShot(0, press, [press] { press->click(); });
    return AnswerOf(box.exec());
}

} // namespace tolvane
