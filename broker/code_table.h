#pragma once

#include <array>
#include <string_view>

namespace tolvane::broker {

// The substitution table shared by the client's code encipherment and the server's
// decipherment: each row is an ordering of the 94 printable characters 32-126 without "^".
inline constexpr int kCodeTableRows = 20;
inline constexpr int kCodeTableWidth = 94;
extern const std::array<std::string_view, kCodeTableRows> kCodeTable;

} // namespace tolvane::broker
