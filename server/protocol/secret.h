#pragma once

#include <string>
#include <string_view>

namespace tolvane::server {

// Overwrites the whole of a string's storage with zeros (sodium_memzero, which the compiler
// may not leave out) and empties it. Used for everything that held a code.
void wipe(std::string& text);

// A code in the clear for as long as one check needs it; wiped when it goes. Not copyable, so
// no copy is left behind unwiped.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string text) : m_text(std::move(text)) {}
    explicit SecretText(std::string_view text) : m_text(text) {}
    ~SecretText() { wipe(m_text); }
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    SecretText(SecretText&& other) noexcept : m_text(std::move(other.m_text)) {
        wipe(other.m_text);
    }
    SecretText& operator=(SecretText&& other) noexcept {
        if (this != &other) {
            wipe(m_text);
            m_text = std::move(other.m_text);
            wipe(other.m_text);
        }
        return *this;
    }

    const std::string& text() const { return m_text; }
    std::string_view view() const { return m_text; }
    bool empty() const { return m_text.empty(); }

private:
    std::string m_text;
};

} // namespace tolvane::server
