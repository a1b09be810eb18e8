#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

// Name of the ELF section that carries the version block.
inline constexpr std::string_view kVersionSectionName = ".tolvane_version";

// The entries of a version block: keys shaped like the Windows version resource's paths
// ("\VarFileInfo\Translation", "\StringFileInfo\0409FDE9\ProductName"), values in UTF-8.
using VersionEntries = std::vector<std::pair<std::string, std::string>>;

// Reads the entries of a block (the section's bytes). Anything that is not a block gives no
// entries; a block cut short keeps the entries read before the cut.
VersionEntries ParseVersionBlock(std::string_view block);

// The value of a field in the string table of the first language and code page of the
// translation entry; empty when any of them is missing.
std::string VersionBlockField(const VersionEntries& entries, std::string_view field);

} // namespace tolvane
