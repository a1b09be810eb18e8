#pragma once

#include <QString>
#include <optional>

// Numbers read from answer pieces. Blanks around the digits are ignored; anything else that is
// not part of the number makes the text "not a number".
namespace tolvane {

// A whole decimal number ("12", "-1"); nothing for an empty text, a fraction or an overflow.
std::optional<int> ReadWholeNumber(QStringView text);
// A finite decimal number with "." as separator ("2.5", "7"); nothing otherwise.
std::optional<double> ReadDecimalNumber(QStringView text);

} // namespace tolvane
