#pragma once

#include <string>
#include <string_view>

// Length-prefix encodings of the wire format. Texts are byte strings (Windows-1252 on the wire);
// a length is a count of bytes.
namespace tolvane::broker {

// Width of every LPack length in the single-connection protocol.
inline constexpr int kCountWidth = 3;
// The most bytes one value packed with that width can hold.
inline constexpr int kLongestWireValue = 999;

// The decimal length left-filled with "0" to width digits, then text. Throws std::length_error
// (not EBrokerError) when the length has more digits than width.
std::string LPack(std::string_view text, int width);

// One byte holding the length (0-255), then text. Throws std::length_error from 256 bytes on.
std::string SPack(std::string_view text);

// As LPack, but a length with more digits than width keeps only its last width digits.
std::string CountPack(std::string_view text, int width);

// "|", one byte holding the length (its low byte), then text; an empty text is sent as "0".
std::string BarPack(std::string_view text);

} // namespace tolvane::broker
