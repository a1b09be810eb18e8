/*
 * Converts between doubles, the text a box shows and the text with a point that is passed on.
 * Reading tries the given locale first and the C locale second, and WireNumberText builds on the
 * same reading to decide whether a text needs its separator changed. Group separators are rejected
 * on reading and omitted on showing, so a shown number can be read back.
 */
#include "typed_number.h"

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// The general number form shows up to this many significant digits.
constexpr int kSignificantDigits = 15;
// Relative difference below which two values show as the same dose.
constexpr double kSameNumberTolerance = 1e-12;

std::optional<double> ReadWith(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    // The locale's conversion accepts "inf" and "nan", which must not pass as typed numbers.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

QLocale UserNumberLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

QString GeneralNumberText(double value, const QLocale& locale) {
    // A negative zero from arithmetic reads "0", as any other zero.
    if (value == 0) {
        // -0.0 compares equal to 0, so this assignment drops the sign.
        value = 0;
    }
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return plain.toString(value, 'g', kSignificantDigits);
}

std::optional<double> ReadTypedNumber(const QString& text, const QLocale& locale) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        return std::nullopt;
    }
    QLocale strict = locale;
    strict.setNumberOptions(strict.numberOptions() | QLocale::RejectGroupSeparator);
    // The order matters only where the separators differ: under German "2,5" is read here, while
    // "2.5" is refused as grouped and falls through to the C locale.
    if (const auto value = ReadWith(typed, strict)) {
        return value;
    }
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    return ReadWith(typed, c);
}

QString WireNumberText(const QString& shown, const QLocale& locale) {
    const QString typed = shown.trimmed();
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    // A text that already reads with a point is returned before any replacement, and so is one
    // that neither attempt can read. Only a number in the locale's own form goes on.
    if (ReadWith(typed, c) || !ReadTypedNumber(typed, locale)) {
        return typed;
    }
    QString wire = typed;
    return wire.replace(locale.decimalPoint(), QStringLiteral("."));
}

QString NotANumberText(const QString& text, const QString& boxName, double example,
                       const QLocale& locale) {
    // All texts go into one arg call, so a "%2" typed by the user is not taken for a placeholder.
    return QStringLiteral("\"%1\" in \"%2\" is not a number.\r\nPlease enter a number such as %3.")
        .arg(text, boxName, GeneralNumberText(example, locale));
}

QString BelowZeroText(const QString& text, const QString& boxName) {
    return QStringLiteral("\"%1\" in \"%2\" is below zero.\r\nPlease check the value.")
        .arg(text, boxName);
}

bool SameShownNumber(double a, double b) {
    // The floor of 1.0 keeps the tolerance at 1e-12 for small values; at 5 it is 5e-12.
    return std::abs(a - b) <= kSameNumberTolerance * std::max({1.0, std::abs(a), std::abs(b)});
}

} // namespace tolvane
