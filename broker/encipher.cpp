/*
 * Enciphers a text by swapping characters between two rows of the shared code table, and deciphers
 * it again. EncipherCode draws the rows and EncipherWithRows frames the result with their numbers,
 * which DecipherCode reads back to undo the swap. Both directions go through Substitute, which
 * uses an index of character positions built once from the table.
 */
#include "broker/encipher.h"

#include "broker/code_table.h"

#include <array>
#include <random>

namespace tolvane::broker {

namespace {

// Position of each byte in each row, -1 when the row lacks it.
struct RowIndex {
    std::array<std::array<short, 256>, kCodeTableRows> position{};
    RowIndex() {
        for (int row = 0; row < kCodeTableRows; ++row) {
            position[row].fill(-1);
            const std::string_view chars = kCodeTable[static_cast<size_t>(row)];
            for (size_t p = 0; p < chars.size(); ++p) {
                position[row][static_cast<unsigned char>(chars[p])] = static_cast<short>(p);
            }
        }
    }
};

// Built on the first call; initialisation of a local static is thread-safe, and the index is only
// read afterwards.
const RowIndex& Index() {
    static const RowIndex index;
    return index;
}

std::string Substitute(std::string_view text, int from, int to) {
    const auto& position = Index().position[static_cast<size_t>(from)];
    const std::string_view target = kCodeTable[static_cast<size_t>(to)];
    std::string out(text);
    for (char& c : out) {
        const short p = position[static_cast<unsigned char>(c)];
        // A byte the row lacks, such as "^" or a control character, passes through unchanged in
        // both directions.
        if (p >= 0) {
            c = target[static_cast<size_t>(p)];
        }
    }
    return out;
}

// Seeded once per thread from the system's entropy source.
std::mt19937& Generator() {
    thread_local std::mt19937 generator{std::random_device{}()};
    return generator;
}

} // namespace

std::string EncipherWithRows(std::string_view text, int a, int b) {
    // With rows 0 and 1, "a" stands at position 0 and becomes "~", so the result is a space, "~"
    // and "!".
    std::string out(1, static_cast<char>(a + 32));
    out += Substitute(text, a, b);
    out += static_cast<char>(b + 32);
    return out;
}

std::string EncipherCode(std::string_view text) {
    std::uniform_int_distribution<int> row(0, kCodeTableRows - 1);
    const int a = row(Generator());
    int b = row(Generator());
    while (b == a) {
        b = row(Generator());
    }
    return EncipherWithRows(text, a, b);
}

std::string DecipherCode(std::string_view enciphered) {
    if (enciphered.size() < 2) {
        return {};
    }
    const int a = static_cast<unsigned char>(enciphered.front()) - 32;
    const int b = static_cast<unsigned char>(enciphered.back()) - 32;
    if (a < 0 || a >= kCodeTableRows || b < 0 || b >= kCodeTableRows || a == b) {
        return {};
    }
    // The rows are swapped against EncipherWithRows, which undoes its substitution.
    return Substitute(enciphered.substr(1, enciphered.size() - 2), b, a);
}

} // namespace tolvane::broker
