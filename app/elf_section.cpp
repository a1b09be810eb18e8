/*
 * Looks up a section by name in an ELF image held in memory. FindElfSection checks the
 * identification bytes, picks the field offsets for the file's class, reads the header, loads the
 * section name table and then walks the section headers until a name matches. Every header field
 * goes through Reader, which handles byte order and bounds. The result is a view into the image,
 * so the image's bytes must outlive it.
 */
#include "app/elf_section.h"

#include <cstdint>

namespace tolvane {
namespace {

constexpr std::uint32_t kSectionNoBits = 8;        // SHT_NOBITS: occupies no space in the file
constexpr std::uint16_t kIndexInSection0 = 0xffff; // SHN_XINDEX: real index in section 0

// Reads fixed-size little- or big-endian fields, refusing anything beyond the image.
class Reader {
public:
    Reader(std::string_view image, bool bigEndian) : m_image(image), m_bigEndian(bigEndian) {}

    // Compares the width with the bytes left, since offset + width could wrap around. In a 64-byte
    // image, offset 62 with width 4 fails because only 2 bytes remain. On failure the value is
    // left untouched.
    bool read(std::uint64_t offset, unsigned width, std::uint64_t& value) const {
        if (offset > m_image.size() || width > m_image.size() - offset) {
            return false;
        }
        value = 0;
        // Takes the most significant byte first in either order: little-endian 34 12 is read from
        // index 1 down to 0 and gives 0x1234. Without the cast to unsigned char, a byte from 0x80
        // up could be sign-extended and spoil the higher bits.
        for (unsigned i = 0; i < width; ++i) {
            const unsigned index = m_bigEndian ? i : width - 1 - i;
            value = (value << 8) | static_cast<unsigned char>(m_image[offset + index]);
        }
        return true;
    }

private:
    std::string_view m_image;
    bool m_bigEndian;
};

// Filled by position in the two constants below, so members and initialisers must keep the same
// order.
struct Layout {
    unsigned word;       // size of an address or offset field: 4 or 8
    std::uint64_t shoff; // offsets of the header fields
    std::uint64_t shentsize;
    std::uint64_t shnum;
    std::uint64_t shstrndx;
    std::uint64_t entryType; // offsets inside one section header
    std::uint64_t entryOffset;
    std::uint64_t entrySize;
    std::uint64_t entryLink;
    std::uint64_t minEntrySize;
};

constexpr Layout kElf32{4, 0x20, 0x2e, 0x30, 0x32, 4, 16, 20, 24, 40};
constexpr Layout kElf64{8, 0x28, 0x3a, 0x3c, 0x3e, 4, 24, 32, 40, 64};

// Fields of both classes, widened to 64 bits. The name is an offset into the name table, not text.
struct Section {
    std::uint64_t name = 0;
    std::uint64_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t link = 0;
};

} // namespace

std::optional<std::string_view> FindElfSection(std::string_view image, std::string_view name) {
    // The literal is split because the hex escape would otherwise take the E of "ELF" as another
    // digit. Sixteen bytes cover the identification, so indexes 4 and 5 exist.
    if (image.size() < 16 || image.substr(0, 4) != std::string_view("\x7f"
                                                                    "ELF",
                                                                    4)) {
        return std::nullopt;
    }
    const auto elfClass = static_cast<unsigned char>(image[4]);
    const auto elfData = static_cast<unsigned char>(image[5]);
    if ((elfClass != 1 && elfClass != 2) || (elfData != 1 && elfData != 2)) {
        return std::nullopt;
    }
    const Layout& layout = elfClass == 1 ? kElf32 : kElf64;
    const Reader in(image, elfData == 2);

    std::uint64_t shoff = 0, shentsize = 0, shnum = 0, shstrndx = 0;
    if (!in.read(layout.shoff, layout.word, shoff) || !in.read(layout.shentsize, 2, shentsize) ||
        !in.read(layout.shnum, 2, shnum) || !in.read(layout.shstrndx, 2, shstrndx)) {
        return std::nullopt;
    }
    // An offset of 0 means there is no section table. The size check also rules out a zero entry
    // size, by which sectionAt divides. Larger entries are accepted, as the walk steps by the size
    // the file gives.
    if (shoff == 0 || shentsize < layout.minEntrySize) {
        return std::nullopt;
    }

    auto sectionAt = [&](std::uint64_t index) -> std::optional<Section> {
        // Both bounds keep the arithmetic below far from overflow; read() checks the rest.
        if (shoff > image.size() || index > image.size() / shentsize) {
            return std::nullopt;
        }
        // With a table at 1000 and 64-byte entries, header 3 starts at 1192.
        const std::uint64_t at = shoff + index * shentsize;
        Section s;
        if (!in.read(at, 4, s.name) || !in.read(at + layout.entryType, 4, s.type) ||
            !in.read(at + layout.entryOffset, layout.word, s.offset) ||
            !in.read(at + layout.entrySize, layout.word, s.size) ||
            !in.read(at + layout.entryLink, 4, s.link)) {
            return std::nullopt;
        }
        return s;
    };
    // The offset is checked first so that the subtraction cannot wrap. A section of size 0 yields
    // an empty view, which is still a result.
    auto contents = [&](const Section& s) -> std::optional<std::string_view> {
        if (s.type == kSectionNoBits || s.offset > image.size() ||
            s.size > image.size() - s.offset) {
            return std::nullopt;
        }
        return image.substr(s.offset, s.size);
    };

    // Very many sections keep their count and the name table's index in section 0.
    if (shnum == 0 || shstrndx == kIndexInSection0) {
        const auto first = sectionAt(0);
        if (!first) {
            return std::nullopt;
        }
        if (shnum == 0) {
            shnum = first->size;
        }
        if (shstrndx == kIndexInSection0) {
            shstrndx = first->link;
        }
    }
    if (shstrndx >= shnum) {
        return std::nullopt;
    }
    const auto nameSection = sectionAt(shstrndx);
    const auto names = nameSection ? contents(*nameSection) : std::nullopt;
    if (!names) {
        return std::nullopt;
    }

    // A count taken from section 0 can be huge, but the loop stops at the first header outside the
    // image. A bad name offset merely skips that section.
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const auto s = sectionAt(i);
        if (!s) {
            return std::nullopt;
        }
        if (s->name >= names->size()) {
            continue;
        }
        const std::string_view rest = names->substr(s->name);
        const auto end = rest.find('\0');
        // Compares the whole name up to its terminator, so ".text" does not match ".text.hot".
        if (end == std::string_view::npos || rest.substr(0, end) != name) {
            continue;
        }
        // The first match decides, even when it has no bytes in the file and the answer is
        // nothing.
        return contents(*s);
    }
    return std::nullopt;
}

} // namespace tolvane
