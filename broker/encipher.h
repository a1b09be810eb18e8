#pragma once

#include <string>
#include <string_view>

// The substitution encipherment of sign-on codes, option names and signature codes, over the
// shared code table. It hides the codes from a casual look at the wire; it is not cryptography.
namespace tolvane::broker {

// Character a+32, the text with each character of row a replaced by the one at the same position
// of row b, then character b+32; a and b are two different rows drawn at random.
std::string EncipherCode(std::string_view text);

// The same with the rows given; a and b must be different rows from 0 to 19.
std::string EncipherWithRows(std::string_view text, int a, int b);

// The inverse of EncipherCode; a text that cannot be enciphered output is returned as empty.
std::string DecipherCode(std::string_view enciphered);

} // namespace tolvane::broker
