#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Windows-1252, the code page of every text on the wire, to and from UTF-8.
namespace tolvane::broker {

// The UTF-16 code unit of every byte (all of 1252 lies in the Basic Multilingual Plane), for
// decoding straight into a string's storage.
extern const std::array<char16_t, 256> kCp1252ToUtf16;

// Every byte has a meaning: the five bytes 1252 leaves undefined (0x81 0x8D 0x8F 0x90 0x9D)
// become the control characters of the same number, so that nothing received is lost.
std::string Cp1252ToUtf8(std::string_view bytes);
// A character 1252 cannot hold, and every malformed UTF-8 sequence, becomes "?".
std::string Utf8ToCp1252(std::string_view utf8);
// The 1252 byte of one Unicode code point, or nothing when 1252 cannot hold it.
std::optional<unsigned char> CodePointToCp1252(char32_t cp);

} // namespace tolvane::broker
