// The version block: the ELF section reader, the block format and the lookup on real programs.
#include "app/elf_section.h"
#include "app/program_version.h"
#include "app/version_block.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using namespace std::string_literals;

// A minimal ELF image: the given sections after the header, then the section headers.
struct SectionShape {
    // One section to write into the test image. The image writer adds the null section and the
    // name table itself, so neither is listed here.
    std::string name;
    std::string data;
    std::uint32_t type = 1; // SHT_PROGBITS
};

struct ImageShape {
    bool is64 = true;
    bool bigEndian = false;
    std::vector<SectionShape> sections;
};

// Turns an ImageShape into the bytes of an ELF file. It holds a reference, so the shape must
// outlive the writer. The tests also call put() on finished images to damage a single header
// field.
class ImageWriter {
public:
    explicit ImageWriter(const ImageShape& shape) : m_shape(shape) {}

    // Writes the low width bytes of value at offset at in the shape's byte order, and grows the
    // string with zero bytes when it is too short.
    void put(std::string& out, std::uint64_t at, unsigned width, std::uint64_t value) const {
        if (out.size() < at + width) {
            out.resize(at + width, '\0');
        }
        for (unsigned i = 0; i < width; ++i) {
            // For value 0x0102 and width 2, big-endian shifts by 8 and then 0, giving 01 02;
            // little-endian shifts by 0 and then 8, giving 02 01.
            const unsigned shift = 8 * (m_shape.bigEndian ? width - 1 - i : i);
            out[at + i] = static_cast<char>((value >> shift) & 0xff);
        }
    }

    // Lays the file out as header, section data, name table and section header table. Offsets are
    // noted while the parts are appended, because the headers that need them are written last.
    std::string build() const {
        const unsigned word = m_shape.is64 ? 8 : 4;
        const unsigned headerSize = m_shape.is64 ? 64 : 52;
        const unsigned entrySize = m_shape.is64 ? 64 : 40;

        // Section 0 is the null section; the last one holds the names.
        std::string names("\0"s);
        // Offsets into the name table. They start at 1, after the leading NUL: .text is at 1, a
        // following .tolvane_version at 7.
        std::vector<std::uint64_t> nameAt;
        for (const auto& s : m_shape.sections) {
            nameAt.push_back(names.size());
            names += s.name + '\0';
        }
        const std::uint64_t namesName = names.size();
        // The s suffix keeps the NUL inside the literal, so this last name is terminated like the
        // others.
        names += ".shstrtab\0"s;

        std::string out(headerSize, '\0');
        // The literal is split because a hex escape takes every hex digit that follows: written in
        // one piece, the E of ELF would become part of the escape.
        out.replace(0, 4,
                    "\x7f"
                    "ELF");
        // Identification bytes: class (1 for 32-bit, 2 for 64-bit), byte order (1 for
        // little-endian, 2 for big-endian) and format version 1.
        out[4] = m_shape.is64 ? 2 : 1;
        out[5] = m_shape.bigEndian ? 2 : 1;
        out[6] = 1;
        std::vector<std::uint64_t> dataAt;
        for (const auto& s : m_shape.sections) {
            dataAt.push_back(out.size());
            out += s.data;
        }
        const std::uint64_t namesAt = out.size();
        out += names;
        const std::uint64_t shoff = out.size();
        // Two more than the given sections: the null section in front and the name table at the
        // end.
        const std::uint64_t count = m_shape.sections.size() + 2;

        // Header fields whose place depends on the class: offset of the section headers, size of
        // one, their number, and the index of the name table, which is the last.
        put(out, m_shape.is64 ? 0x28 : 0x20, word, shoff);
        put(out, m_shape.is64 ? 0x3a : 0x2e, 2, entrySize);
        put(out, m_shape.is64 ? 0x3c : 0x30, 2, count);
        put(out, m_shape.is64 ? 0x3e : 0x32, 2, count - 1);
        // Zero-fills the whole table. Entry 0 thereby becomes the null section, and the fields
        // that entry() does not write stay zero.
        out.resize(shoff + count * entrySize, '\0');

        // Fills one section header. Name and type are 4 bytes in both classes; offset and size are
        // 8 bytes in 64-bit images and 4 in 32-bit ones, which also moves them.
        auto entry = [&](std::uint64_t index, std::uint64_t name, std::uint32_t type,
                         std::uint64_t offset, std::uint64_t size) {
            const std::uint64_t at = shoff + index * entrySize;
            put(out, at, 4, name);
            put(out, at + 4, 4, type);
            put(out, at + (m_shape.is64 ? 24 : 16), word, offset);
            put(out, at + (m_shape.is64 ? 32 : 20), word, size);
        };
        for (std::size_t i = 0; i < m_shape.sections.size(); ++i) {
            const auto& s = m_shape.sections[i];
            entry(i + 1, nameAt[i], s.type, dataAt[i], s.data.size());
        }
        // Type 3 is SHT_STRTAB, a string table. Its size includes its own name, which was appended
        // before the size is taken here.
        entry(count - 1, namesName, 3, namesAt, names.size());
        return out;
    }

private:
    const ImageShape& m_shape;
};

std::string image(const ImageShape& shape) {
    return ImageWriter(shape).build();
}

// The wanted section stands between two others, so the reader must follow the header's index and
// offset. In the 64-bit image BLOCK starts at 68, after the 64-byte header and the 4 bytes of
// .text.
TEST(ElfSection, FindsTheNamedSectionInEveryClassAndByteOrder) {
    for (const bool is64 : {false, true}) {
        for (const bool bigEndian : {false, true}) {
            const ImageShape shape{
                is64,
                bigEndian,
                {{".text", "code"}, {".tolvane_version", "BLOCK"}, {".data", "d"}}};
            const auto found = FindElfSection(image(shape), ".tolvane_version");
            ASSERT_TRUE(found.has_value()) << "64-bit " << is64 << " big-endian " << bigEndian;
            EXPECT_EQ(*found, "BLOCK");
            EXPECT_FALSE(FindElfSection(image(shape), ".tolvane").has_value())
                << "a prefix of the name is not the name";
        }
    }
}

// Each case breaks one thing and expects no result. Most start from the 289-byte good image: 64
// header, 5 data, 28 names and three 64-byte section headers beginning at 97.
TEST(ElfSection, RefusesWhatIsNotThereOrNotWhole) {
    const ImageShape good{true, false, {{".tolvane_version", "BLOCK"}}};
    const std::string whole = image(good);

    // Type 8 is SHT_NOBITS, a section that occupies no bytes in the file, so its offset and size
    // must not be read as content.
    const ImageShape noBits{true, false, {{".tolvane_version", "BLOCK", 8}}};
    std::string pastEnd = whole;
    // Size minus 3 * 64 is the start of the section headers, plus 64 is entry 1, plus 24 its
    // offset field: byte 185. The value written, 290, lies beyond the 289 bytes.
    ImageWriter(good).put(pastEnd, whole.size() - 3 * 64 + 64 + 24, 8, whole.size() + 1);
    std::string badNameTable = whole;
    // Sets the name table index to 7 although there are just three section headers.
    ImageWriter(good).put(badNameTable, 0x3e, 2, 7);
    std::string hugeHeaderOffset = whole;
    // The value is 2^64 - 9. Adding one 64-byte entry wraps to 55, which would pass a bounds check
    // that compares the plain sum with the file size.
    ImageWriter(good).put(hugeHeaderOffset, 0x28, 8, ~std::uint64_t{0} - 8);

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not ELF", "MZ\x90\0 this is some other program file"s},
        {"unknown class", "\x7f"
                          "ELF\x03\x01" +
                              std::string(64, '\0')},
        {"header only", whole.substr(0, 64)},
        {"section headers cut", whole.substr(0, whole.size() - 2 * 64 + 20)},
        {"section without file data", image(noBits)},
        {"section running past the end", pastEnd},
        {"name table index out of range", badNameTable},
        {"header offset near the top of the address space", hugeHeaderOffset},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(FindElfSection(c.bytes, ".tolvane_version").has_value()) << c.what;
    }
}

// Builds a block: the magic line and a NUL, then key NUL value NUL for each pair, then one more
// NUL that closes the block.
std::string block(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out("TOLVANE VERSION BLOCK 1\0"s);
    for (const auto& [k, v] : entries) {
        out += k + '\0' + v + '\0';
    }
    return out + '\0';
}

TEST(VersionBlock, ReadsTheFirstTranslationsStringTable) {
    // In the wrong magic row the NUL before 0409FDE9 is written \000, since an octal escape takes
    // up to three digits; a bare \0 would swallow the 04. An expected empty text stands for both a
    // missing field and an unusable block.
    const struct {
        const char* what;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"the usual block",
         block({{"\\VarFileInfo\\Translation", "0409FDE9"},
                {"\\StringFileInfo\\0409FDE9\\ProductName", "Tolvane"}}),
         "Tolvane"},
        {"first of two translations",
         block({{"\\VarFileInfo\\Translation", "0407FDE9 0409FDE9"},
                {"\\StringFileInfo\\0409FDE9\\ProductName", "English"},
                {"\\StringFileInfo\\0407FDE9\\ProductName", "Deutsch"}}),
         "Deutsch"},
        {"table name in lower case",
         block({{"\\VarFileInfo\\Translation", "0409fde9"},
                {"\\StringFileInfo\\0409FDE9\\ProductName", "Tolvane"}}),
         "Tolvane"},
        {"no translation", block({{"\\StringFileInfo\\0409FDE9\\ProductName", "Tolvane"}}), ""},
        {"translation not hexadecimal",
         block({{"\\VarFileInfo\\Translation", "0409FDEX"},
                {"\\StringFileInfo\\0409FDEX\\ProductName", "Tolvane"}}),
         ""},
        {"field only in another table",
         block({{"\\VarFileInfo\\Translation", "0409FDE9"},
                {"\\StringFileInfo\\040904B0\\ProductName", "Tolvane"}}),
         ""},
        {"wrong magic", "TOLVANE VERSION BLOCK 2\0\\VarFileInfo\\Translation\0000409FDE9\0"s, ""},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionBlockField(ParseVersionBlock(c.bytes), "ProductName"), c.expected)
            << c.what;
    }
}

TEST(VersionBlock, ACutBlockKeepsTheEntriesBeforeTheCut) {
    const std::string whole = block({{"\\VarFileInfo\\Translation", "0409FDE9"},
                                     {"\\StringFileInfo\\0409FDE9\\ProductName", "Tolvane"},
                                     {"\\StringFileInfo\\0409FDE9\\FileVersion", "1.2.3.0"}});
    const auto entries = ParseVersionBlock(whole.substr(0, whole.size() - 6));
    EXPECT_EQ(VersionBlockField(entries, "ProductName"), "Tolvane");
    EXPECT_EQ(VersionBlockField(entries, "FileVersion"), "");
}

// The test program carries a block of its own, so this covers the path from the file on disk to
// the field. Two expectations use the file's current name, so a renamed executable fails them.
TEST(ProgramVersion, ReadsTheBlockBuiltIntoThisProgram) {
    const QString self = QCoreApplication::applicationFilePath();
    const ProgramVersionInfo info(self);
    EXPECT_EQ(info.field("ProductName"), "Tolvane");
    EXPECT_EQ(info.field("FileVersion"), EXPECTED_FILE_VERSION);
    EXPECT_EQ(info.field("InternalName"), QFileInfo(self).completeBaseName());
    EXPECT_EQ(info.field("OriginalFilename"), QFileInfo(self).fileName());
    // Only the form of the date is checked, as in 2001-02-03, so the test does not depend on its
    // value.
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$")
                    .match(info.field("FileDescription"))
                    .hasMatch())
        << info.field("FileDescription").toStdString();
    EXPECT_FALSE(info.field("CompanyName").isEmpty());
    EXPECT_FALSE(info.field("Comments").isEmpty());
    EXPECT_TRUE(info.field("LegalCopyright").contains("Copyright"));
    EXPECT_EQ(info.field("PrivateBuild"), "");
    EXPECT_EQ(FileVersionField(self, "ProductName"), "Tolvane");
}

// An unusable file must give empty texts and no error: a program without a block, plain text, an
// empty file, a missing path and a null path.
TEST(ProgramVersion, FilesWithoutABlockGiveEmptyTexts) {
    QTemporaryFile text;
    ASSERT_TRUE(text.open());
    // The text contains a field name and value, so a reader that merely searched the bytes would
    // find something. Closing the file afterwards flushes it before it is read by name.
    text.write("ProductName=Tolvane\n");
    text.close();
    QTemporaryFile empty;
    ASSERT_TRUE(empty.open());
    empty.close();

    for (const QString& file :
         {QString(NO_VERSION_BLOCK_PROGRAM), text.fileName(), empty.fileName(),
          QStringLiteral("/nonexistent/tolvane"), QString()}) {
        for (const char* field : {"ProductName", "FileVersion", "CompanyName", "FileDescription"}) {
            EXPECT_EQ(FileVersionField(file, field), "") << file.toStdString() << " " << field;
        }
    }
}

} // namespace
} // namespace tolvane
