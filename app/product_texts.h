#pragma once

#include <QString>

namespace tolvane {

// The organisation line of the splash window.
QString OrganisationLine();

// How Tolvane can be used with the keyboard, a screen reader and high contrast; shown on the
// splash window and in the About box.
QString AccessibilityStatement();

} // namespace tolvane
