#pragma once

#include <QString>

class QLineEdit;

namespace tolvane {

// Overwrites the characters of a text it alone holds, then empties it.
void WipeText(QString& text);

// The electronic signature code typed at submission, kept until the note is signed. It is
// never copied, and its characters are overwritten when it is cleared or goes.
class SignatureCode {
public:
    SignatureCode() = default;
    ~SignatureCode() { clear(); }
    SignatureCode(const SignatureCode&) = delete;
    SignatureCode& operator=(const SignatureCode&) = delete;

    // Takes the code out of the box, which is left empty.
    void takeFrom(QLineEdit& box);
    bool isEmpty() const { return m_code.isEmpty(); }
    // The code enciphered for "DNX SIGN RECORD"; empty when no code was typed.
    QString enciphered() const;
    void clear() { WipeText(m_code); }

private:
    QString m_code;
};

// The progress note of this run, from its creation on the server until it is filed (its clinic
// set and signed) or deleted. At most one per run.
class ProgressNote {
public:
    // The server's number of the note; empty while there is none (or after its deletion).
    const QString& number() const { return m_number; }
    void setNumber(const QString& number) { m_number = number; }
    // A note was created in this run, even when it has been deleted since: one note per run.
    bool created() const { return m_created; }
    void markCreated() { m_created = true; }
    // Finishing has run: the note is no longer offered for filing or deletion at close.
    bool finished() const { return m_finished; }
    void markFinished() { m_finished = true; }
    // A note to file or delete when the window closes.
    bool unfiled() const { return !m_number.isEmpty() && !m_finished; }
    // Deleted: nothing is held any more.
    void forget() {
        m_number.clear();
        signature.clear();
    }

    // The title of the note being written or created: start, interim or discharge title.
    QString title;
    SignatureCode signature;

private:
    QString m_number;
    bool m_created = false;
    bool m_finished = false;
};

} // namespace tolvane
