#pragma once

#include <optional>
#include <string_view>

namespace tolvane {

// Finds a named section in an ELF file image (32 or 64 bit, either byte order) by its section
// headers. Returns the section's bytes, or nothing when the image is not ELF, is malformed, or
// has no such section with contents in the file. Reads only inside the image.
std::optional<std::string_view> FindElfSection(std::string_view image, std::string_view name);

} // namespace tolvane
