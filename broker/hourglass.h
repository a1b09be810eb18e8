#pragma once

namespace tolvane::broker {

// Shows the busy cursor for its lifetime when the cursor is the default one; does nothing
// without a GUI application (command-line tools) or when another busy cursor is showing.
class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

private:
    bool m_shown = false;
};

} // namespace tolvane::broker
