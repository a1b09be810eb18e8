/*
 * Holds fixed texts for the windows, kept in one place so that those sharing a text show the same
 * wording.
 */
#include "app/product_texts.h"

namespace tolvane {

QString OrganisationLine() {
    return QStringLiteral("Anticoagulation management for the Mondrel hospital system");
}

QString AccessibilityStatement() {
    // The compiler joins these pieces without adding anything, so each needs its own blank at the
    // end.
    return QStringLiteral(
        "Accessibility: Tolvane can be used from the keyboard alone. Every window, tab, field "
        "and button can be reached with the Tab and arrow keys, menus open with the Alt key, and "
        "underlined letters are access keys. Controls carry names and descriptions that screen "
        "readers announce. Tolvane follows the colours, contrast and font size set for the "
        "desktop, so high-contrast "
        "themes and larger fonts apply to all of its windows. To report a barrier to access, "
        "please contact your site's clinical application coordinator.");
}

} // namespace tolvane
