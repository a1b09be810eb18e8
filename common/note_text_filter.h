#pragma once

#include <QString>

namespace tolvane {

// Makes free text printable for one progress note line: tabs expanded to the tab width,
// line breaks and no-break spaces turned into blanks, characters that have no printable
// Windows-1252 form shown as "?", other control codes (code 0 among them) dropped, trailing
// blanks cut to one. A tab width below 1 counts as 1.
QString CleanNoteText(const QString& text, int tabWidth);

} // namespace tolvane
