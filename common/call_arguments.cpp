/*
 * Turns the arguments a caller wrote into the parameters of a remote call. A CallArg fixes its
 * kind when it is constructed, and LoadCallArguments later switches on that kind to fill the
 * parameter at the same index. Values that cannot be sent are therefore stored without complaint
 * and refused only at loading.
 */
#include "common/call_arguments.h"

#include "broker/params.h"

#include <QLocale>
#include <cmath>

namespace tolvane {

using broker::TParamRecord;
using broker::TParamType;

// Starts as Unsupported and is replaced whole by the matching typed constructor, so a type without
// a case here, an invalid QVariant included, makes LoadCallArguments throw.
CallArg::CallArg(const QVariant& value) : m_kind(Kind::Unsupported) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        *this = CallArg(value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        *this = CallArg(value.toLongLong());
        break;
    // Kept apart from the other integers because values above 9223372036854775807 do not fit
    // toLongLong.
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        *this = CallArg(value.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        *this = CallArg(value.toDouble());
        break;
    case QMetaType::QChar:
        *this = CallArg(value.toChar());
        break;
    case QMetaType::QString:
        *this = CallArg(value.toString());
        break;
    case QMetaType::QStringList:
        *this = CallArg(value.toStringList());
        break;
    case QMetaType::Nullptr:
        *this = CallArg(nullptr);
        break;
    default:
        break;
    }
}

QString NumberArgumentText(double value) {
    // 1e-14 and -1e-14 give "0"; 1e-13 itself is not below the limit and keeps its own text.
    if (std::fabs(value) < kSmallestSentNumber) {
        return QStringLiteral("0");
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void LoadCallArguments(broker::TParams& params, const CallArgs& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const CallArg& argument = arguments[i];
        TParamRecord& param = params[static_cast<int>(i)];
        param.ParamType = TParamType::literal;
        param.Value.clear();
        param.Mult.Clear();
        switch (argument.m_kind) {
        case CallArg::Kind::Integer:
        case CallArg::Kind::Boolean:
            param.Value = argument.m_text;
            break;
        case CallArg::Kind::Character:
            if (argument.m_text.front() != QChar(0)) {
                param.Value = argument.m_text;
            }
            break;
        case CallArg::Kind::Number:
            param.Value = NumberArgumentText(argument.m_number);
            break;
        case CallArg::Kind::Text:
            // Code 1 followed by ABC becomes a reference with the value ABC; an empty text does
            // not match and stays an empty literal.
            if (argument.m_text.startsWith(QChar(1))) {
                param.ParamType = TParamType::reference;
                param.Value = argument.m_text.mid(1);
            } else {
                param.Value = argument.m_text;
            }
            break;
        case CallArg::Kind::Lines:
            param.ParamType = TParamType::list;
            for (qsizetype line = 0; line < argument.m_lines.size(); ++line) {
                param.Mult.Set(QString::number(line + 1), argument.m_lines[line]);
            }
            break;
        case CallArg::Kind::Object:
            break;
        case CallArg::Kind::Null:
            // The loop goes on after clearing, and later arguments keep their index: in {"a",
            // nullptr, "b"}, "b" still goes to index 2.
            params.Clear();
            break;
        case CallArg::Kind::Pointer:
            throw ECallArgumentError(kPointerMustBeNil.toStdString());
        case CallArg::Kind::Unsupported:
            throw ECallArgumentError(kUnsupportedArgument.toStdString());
        }
    }
}

} // namespace tolvane
