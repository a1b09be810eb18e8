#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane::server {

// Undoes the client's substitution encipherment of codes and option names with the shared
// code table. Nothing when the text cannot be an enciphered one.
std::optional<std::string> decipherCode(std::string_view text);

// The client's encipherment, for tests and tools that play the client.
std::string encipherCode(std::string_view text, int rowA, int rowB);

} // namespace tolvane::server
