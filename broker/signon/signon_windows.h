#pragma once

namespace tolvane::broker {

class TQZKBroker;

// Plugs the sign-on windows into broker: the sign-on window, the division window and the
// message box, and around them the broker's exception handler and the foreground window.
void InstallSignonWindows(TQZKBroker& broker);

} // namespace tolvane::broker
