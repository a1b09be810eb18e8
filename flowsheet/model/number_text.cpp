#include "number_text.h"

#include <cmath>
#include <cstdint>

namespace tolvane {

std::optional<int> ReadWholeNumber(QStringView text) {
    // Up to nine digits, with a minus sign or none, are read here; toInt reads the rest.
    const QStringView trimmed = text.trimmed();
    const qsizetype sign = trimmed.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (trimmed.size() > sign && trimmed.size() - sign <= 9) {
        int value = 0;
        qsizetype i = sign;
        for (; i < trimmed.size() && trimmed[i].unicode() >= u'0' && trimmed[i].unicode() <= u'9';
             ++i) {
            value = value * 10 + (trimmed[i].unicode() - u'0');
        }
        if (i == trimmed.size()) {
            return sign ? -value : value;
        }
    }
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

namespace {

// The value of the plain forms the answers carry ("2.5", "-35", "0.25"), read without the
// general conversion's cost (a long history reads thousands). Up to 15 digits and a power of
// ten up to 10^15 are each exact in a double, so their quotient is the correctly rounded value:
// the same that toDouble gives. Any other form is left to toDouble.
std::optional<double> PlainDecimal(QStringView text) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text.front() == QLatin1Char('-');
    i += negative ? 1 : 0;
    std::int64_t mantissa = 0;
    int digits = 0;
    int whole = 0;
    int fraction = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++digits > 15) {
                return std::nullopt;
            }
            mantissa = mantissa * 10 + (c - u'0');
            ++(point ? fraction : whole);
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (whole == 0 || (point && fraction == 0)) {
        return std::nullopt;
    }
    const double value = double(mantissa) / kPowersOfTen[fraction];
    return negative ? -value : value;
}

} // namespace

std::optional<double> ReadDecimalNumber(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (const auto plain = PlainDecimal(trimmed)) {
        return plain;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // toDouble also reads "inf" and "nan", which no answer means as a value.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace tolvane
