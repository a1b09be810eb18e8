#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <concepts>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace tolvane {

namespace broker {
class TParams;
}

// A mistake in the code that makes a call (a pointer, an unsupported value, no procedure
// name); it is never the user's or the server's doing.
class ECallArgumentError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

inline const QString kNoRpcName = QStringLiteral("No RPC Name");
inline const QString kPointerMustBeNil = QStringLiteral("Pointer type must be nil.");
inline const QString kUnsupportedArgument =
    QStringLiteral("Unable to pass parameter type to Broker.");

// Numbers below this magnitude are sent as "0", so that rounding noise never reaches the server.
inline constexpr double kSmallestSentNumber = 1e-13;

// One argument of a remote call, as the caller wrote it; its kind decides the parameter it
// becomes (see LoadCallArguments).
class CallArg {
public:
    enum class Kind {
        Integer,
        Boolean,
        Character,
        Number,
        Text,
        Lines,
        Object,      // any other object: sent as an empty literal
        Null,        // clears the parameters set so far
        Pointer,     // a non-null pointer: a programming error
        Unsupported, // any other kind of value: a programming error
    };

    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char16_t>)
        CallArg(T value)
        : m_kind(Kind::Integer), m_text(QString::number(value)) {}
    CallArg(bool value)
        : m_kind(Kind::Boolean), m_text(value ? QStringLiteral("1") : QStringLiteral("0")) {}
    CallArg(QChar value) : m_kind(Kind::Character), m_text(value) {}
    CallArg(char value) : CallArg(QChar::fromLatin1(value)) {}
    CallArg(char16_t value) : CallArg(QChar(value)) {}
    template <std::floating_point T>
    CallArg(T value) : m_kind(Kind::Number), m_number(static_cast<double>(value)) {}
    CallArg(const QString& value) : m_kind(Kind::Text), m_text(value) {}
    CallArg(const char* value) : CallArg(value ? QString::fromUtf8(value) : QString()) {}
    CallArg(const QStringList& lines) : m_kind(Kind::Lines), m_lines(lines) {}
    CallArg(std::nullptr_t) : m_kind(Kind::Null) {}
    // Objects other than line lists carry nothing; other pointers are refused when sent.
    template <class T> CallArg(const T* pointer) : m_kind(KindOfPointer(pointer)) {}
    // A value of any other type: numbers, texts, characters and line lists are taken as
    // such; anything else is refused when sent.
    explicit CallArg(const QVariant& value);

    Kind kind() const { return m_kind; }

private:
    template <class T> static Kind KindOfPointer(const T* pointer) {
        if constexpr (std::is_base_of_v<QObject, T>) {
            return Kind::Object;
        } else {
            return pointer == nullptr ? Kind::Null : Kind::Pointer;
        }
    }

    friend void LoadCallArguments(broker::TParams& params, const std::vector<CallArg>& arguments);

    Kind m_kind;
    double m_number = 0;
    QString m_text;
    QStringList m_lines;
};

using CallArgs = std::vector<CallArg>;

// The text a floating-point argument is sent as: the shortest decimal text that reads back
// as the same number; "0" below 1e-13 in magnitude.
QString NumberArgumentText(double value);

// Fills the parameters from the arguments, in order from index 0: every parameter starts as
// an empty literal; integers, booleans ("1"/"0"), characters (code 0: empty), numbers and
// texts are literals; a text starting with the character of code 1 is a reference without
// that character; a line list is a list parameter with subscripts "1", "2", ...; null clears
// every parameter set so far. Throws ECallArgumentError for a non-null pointer or an
// unsupported value.
void LoadCallArguments(broker::TParams& params, const CallArgs& arguments);

} // namespace tolvane
