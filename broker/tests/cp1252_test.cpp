/*
 * Tests the conversion between Windows-1252 bytes and UTF-8. A table of samples is checked in each
 * direction on its own against literal bytes, then all 256 byte values go through both functions
 * together, which covers the values the table leaves out. The last table runs Utf8ToCp1252 alone,
 * since its inputs have no 1252 byte to come back from: they hold characters that 1252 lacks or
 * malformed UTF-8, and the result must show question marks.
 */
#include "broker/cp1252.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace tolvane::broker {
namespace {

struct Mapping {
    const char* name;
    std::string byte;
    std::string utf8;
};

// One byte in 1252, its UTF-8 form; both directions must agree.
class Cp1252Mapping : public ::testing::TestWithParam<Mapping> {};

TEST_P(Cp1252Mapping, BothDirections) {
    const Mapping& m = GetParam();
    EXPECT_EQ(Cp1252ToUtf8(m.byte), m.utf8);
    EXPECT_EQ(Utf8ToCp1252(m.utf8), m.byte);
}

// The NUL row builds its strings by count because a plain literal would end at the zero and give
// an empty string. The undef rows pin the five bytes without a 1252 character to the code point of
// the same number, so 0x81 becomes U+0081.
INSTANTIATE_TEST_SUITE_P(
    Table, Cp1252Mapping,
    ::testing::Values(
        Mapping{"nul", std::string(1, '\0'), std::string(1, '\0')},
        Mapping{"ascii", "A^z|", "A^z|"}, Mapping{"half", "\xBD", "\xC2\xBD"}, // ½
        Mapping{"quarter", "\xBC", "\xC2\xBC"},                                // ¼
        Mapping{"three_q", "\xBE", "\xC2\xBE"},                                // ¾
        Mapping{"rsquo", "\x92", "\xE2\x80\x99"},                              // ’
        Mapping{"euro", "\x80", "\xE2\x82\xAC"}, Mapping{"florin", "\x83", "\xC6\x92"},
        Mapping{"ellipsis", "\x85", "\xE2\x80\xA6"}, Mapping{"caron_z", "\x8E", "\xC5\xBD"},
        Mapping{"trade", "\x99", "\xE2\x84\xA2"}, Mapping{"y_diaeresis", "\x9F", "\xC5\xB8"},
        Mapping{"nbsp", "\xA0", "\xC2\xA0"}, Mapping{"y_acute", "\xFF", "\xC3\xBF"},
        Mapping{"undef_81", "\x81", "\xC2\x81"}, Mapping{"undef_8d", "\x8D", "\xC2\x8D"},
        Mapping{"undef_8f", "\x8F", "\xC2\x8F"}, Mapping{"undef_90", "\x90", "\xC2\x90"},
        Mapping{"undef_9d", "\x9D", "\xC2\x9D"},
        Mapping{"mixed", "1\xBD tab \x96 2\xBC", "1\xC2\xBD tab \xE2\x80\x93 2\xC2\xBC"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cp1252, EveryByteRoundTripsAndDecodesToADistinctCharacter) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    const std::string utf8 = Cp1252ToUtf8(all);
    // A round trip proves only that no two bytes share a result; a consistent swap of two
    // characters would still pass, so the loop below looks at the results themselves.
    EXPECT_EQ(Utf8ToCp1252(utf8), all);

    // 27 of 0x80-0x9F are printable characters; only the five undefined ones stay C1 controls.
    std::set<std::string> seen;
    int controls = 0;
    for (int b = 0x80; b <= 0x9F; ++b) {
        const std::string one = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
        seen.insert(one);
        // In UTF-8 the lead byte C2 covers U+0080 to U+00BF, so a two-byte result starting with it
        // is a control here. The euro sign takes three bytes, and the florin sign starts with C6;
        // neither is counted.
        controls += one.size() == 2 && one[0] == '\xC2' ? 1 : 0;
    }
    EXPECT_EQ(seen.size(), 32u);
    EXPECT_EQ(controls, 5);
}

struct Unmappable {
    const char* name;
    std::string utf8;
    std::string expected;
};

class Cp1252Unmappable : public ::testing::TestWithParam<Unmappable> {};

TEST_P(Cp1252Unmappable, BecomesQuestionMark) {
    EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().expected);
}

// The number of question marks fixes how decoding resumes after an error. An impossible start
// costs one mark and the next byte is tried afresh, so ED A0 80 gives three, while E2 82 is a
// valid beginning cut short and gives one. Some literals are split in two because a hex escape
// would otherwise swallow a following letter such as b.
INSTANTIATE_TEST_SUITE_P(
    Table, Cp1252Unmappable,
    ::testing::Values(Unmappable{"cjk", "\xE4\xB8\xAD", "?"}, // 中
                      Unmappable{"cjk_in_text",
                                 "a\xE4\xB8\xAD"
                                 "b",
                                 "a?b"},
                      Unmappable{"emoji", "\xF0\x9F\x98\x80", "?"},
                      // U+0080 is a C1 control whose byte number 1252 gives to the euro sign.
                      Unmappable{"c1_taken_by_euro", "\xC2\x80", "?"},
                      Unmappable{"lone_continuation",
                                 "a\x80"
                                 "b",
                                 "a?b"},
                      Unmappable{"bad_lead", "\xFF\xFE", "??"},
                      Unmappable{"overlong_slash", "\xC0\xAF", "??"},
                      Unmappable{"overlong_three", "\xE0\x80\xAF", "???"},
                      Unmappable{"surrogate", "\xED\xA0\x80", "???"},
                      Unmappable{"above_max", "\xF4\x90\x80\x80", "????"},
                      // A cut sequence costs one "?" and does not swallow the character after it.
                      Unmappable{"truncated_then_ascii",
                                 "\xE2\x82"
                                 "A",
                                 "?A"},
                      Unmappable{"truncated_at_end", "x\xE2\x82", "x?"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tolvane::broker
