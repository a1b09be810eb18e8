// Fuzzes the version block reader: the ELF section search must stay inside the image, and a
// block rebuilt from the entries read must read back the same entries.
#include "app/version_block.h"

#include "app/elf_section.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tolvane;

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void CheckBlock(std::string_view bytes) {
    const VersionEntries entries = ParseVersionBlock(bytes);
    std::string rebuilt("TOLVANE VERSION BLOCK 1\0", 24);
    for (const auto& [key, value] : entries) {
        Check(!key.empty());
        Check(key.find('\0') == std::string::npos && value.find('\0') == std::string::npos);
        rebuilt += key + '\0' + value + '\0';
    }
    rebuilt += '\0';
    Check(ParseVersionBlock(rebuilt) == entries);
    for (const char* field : {"ProductName", "FileVersion", "FileDescription"}) {
        (void)VersionBlockField(entries, field);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    if (const auto section = FindElfSection(image, kVersionSectionName)) {
        Check(section->data() >= image.data() &&
              section->data() + section->size() <= image.data() + image.size());
        CheckBlock(*section);
    }
    CheckBlock(image);
    return 0;
}
