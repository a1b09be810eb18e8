#pragma once

namespace tolvane::broker {

// Shows the busy cursor for its lifetime when the cursor is the default one (also the normal
// cursor a message put back); does nothing without a GUI application (command-line tools) or
// when another busy cursor is showing.
class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

private:
    bool m_shown = false;
};

// Puts the normal cursor back for its lifetime while the busy cursor shows, so that a message
// or window shown in the middle of a call is not under the hourglass; the hourglass returns
// when it ends. Every message and window of the broker and the call layer is shown under one.
class MessageCursor {
public:
    MessageCursor();
    ~MessageCursor();
    MessageCursor(const MessageCursor&) = delete;
    MessageCursor& operator=(const MessageCursor&) = delete;

private:
    bool m_shown = false;
};

} // namespace tolvane::broker
