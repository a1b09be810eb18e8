#include "documents/notes/progress_note.h"

#include "broker/qzk_broker.h"

#include <QLineEdit>

namespace tolvane {

void WipeText(QString& text) {
    // data() copies a text that another holder shares; that copy is the one overwritten and
    // the shared one is left to its holder, so callers take texts nobody else keeps.
    // Volatile, so the stores are not dropped as dead before the memory is freed.
    volatile char16_t* chars = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        chars[i] = 0;
    }
    text.clear();
}

void SignatureCode::takeFrom(QLineEdit& box) {
    clear();
    m_code = box.text();
    box.clear();
}

QString SignatureCode::enciphered() const {
    return m_code.isEmpty() ? QString() : broker::EncipherCode(m_code);
}

} // namespace tolvane
