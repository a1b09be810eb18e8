#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// Numbers as the boxes of a visit show them and as the user types them: the shortest general
// decimal form with up to 15 significant digits, in the user's own number format.
namespace tolvane {

// The user's number format without group separators (a dose reads 1000, never 1,000).
QLocale UserNumberLocale();

// 2.5, 7, 1.66666666666667 (the user's decimal separator).
QString GeneralNumberText(double value, const QLocale& locale = UserNumberLocale());

// A number typed into a box: with the user's decimal separator, or with "." when the user's
// separator is another. Blanks around it are ignored. Nothing for an empty text, a text that
// is no number, a group separator, infinity or "not a number".
std::optional<double> ReadTypedNumber(const QString& text,
                                      const QLocale& locale = UserNumberLocale());

// A number as a box shows it, in the form the server stores and the header shows: "." as the
// decimal separator ("2,5" typed with a German separator is "2.5"); a text that reads with "."
// already, or that is no number, stays as it is.
QString WireNumberText(const QString& shown, const QLocale& locale = UserNumberLocale());

// The messages for a box whose text is no number, or a number below zero.
QString NotANumberText(const QString& text, const QString& boxName, double example,
                       const QLocale& locale = UserNumberLocale());
QString BelowZeroText(const QString& text, const QString& boxName);
inline const QString kInvalidNumberCaption = QStringLiteral("Invalid Number");

// Two numbers that the general number form cannot tell apart (5 and 5.00000000000001).
bool SameShownNumber(double a, double b);

} // namespace tolvane
