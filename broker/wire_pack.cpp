/*
 * Puts a length in front of a text, as decimal digits or as a single byte. The functions differ
 * mainly in what happens when the length does not fit: LPack and SPack throw, while CountPack and
 * BarPack keep the low part of the length and still append the whole text.
 */
#include "broker/wire_pack.h"

#include <stdexcept>

namespace tolvane::broker {

namespace {

// Only ever adds zeros; a number with more digits than width comes back whole, which is how LPack
// and CountPack notice the overflow.
std::string ZeroFilled(size_t number, int width) {
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width) {
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    }
    return digits;
}

} // namespace

std::string LPack(std::string_view text, int width) {
    std::string digits = ZeroFilled(text.size(), width);
    if (static_cast<int>(digits.size()) > width) {
        // The first number reported is how many digits the length has, not the length: 1000 bytes
        // at width 3 reads as 4 chars against 3.
        throw std::length_error(
            "In generation of message to server, call to LPack where Length of string of " +
            std::to_string(std::to_string(text.size()).size()) +
            " chars exceeds number of chars for output length (" + std::to_string(width) + ")");
    }
    digits.append(text);
    return digits;
}

std::string SPack(std::string_view text) {
    if (text.size() > 255) {
        throw std::length_error(
            "In generation of message to server, call to SPack with Length of string of " +
            std::to_string(text.size()) + " chars which exceeds max of 255 chars");
    }
    std::string out(1, static_cast<char>(text.size()));
    out.append(text);
    return out;
}

std::string CountPack(std::string_view text, int width) {
    std::string digits = ZeroFilled(text.size(), width);
    if (static_cast<int>(digits.size()) > width) {
        // A length of 1234 at width 3 becomes "234".
        digits.erase(0, digits.size() - static_cast<size_t>(width));
    }
    digits.append(text);
    return digits;
}

std::string BarPack(std::string_view text) {
    // An empty text therefore goes out with length 1 and the character "0", not with length 0.
    const std::string_view body = text.empty() ? std::string_view("0") : text;
    std::string out = "|";
    out.push_back(static_cast<char>(body.size() & 0xFF));
    out.append(body);
    return out;
}

} // namespace tolvane::broker
