#pragma once

#include "typed_text.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The complications recorded in this visit: which kinds occurred, on what date, and a comment;
// summed into the complication code and written as the complication text. No widgets.
namespace tolvane {

// The kinds a check box records, in the order the complication text lists them.
enum class ComplicationKind {
    death,           // major bleeding
    criticalArea,    // major bleeding into a critical area or organ
    hospitalization, // major bleeding
    hemoglobinDrop,  // major bleeding
    transfusion,     // major bleeding
    otherMajor,      // major bleeding, "Other (add comment)": its comment is the text
    minorBleed,
    thrombosis,
};
inline constexpr int kComplicationKindCount = 8;

// The Complications sub-tab's part of the visit. Completion files it with the visit while it
// is pending; "File complication and EXIT" files it alone.
struct PendingComplication {
    std::array<bool, kComplicationKindCount> kinds{};
    bool comment = false;     // "Complication Comment:" is checked
    QStringList commentLines; // the comment memo's lines
    QDate date;               // "Date of complication:", today at load
    // "File on completion" was chosen. Completion files a pending complication either way.
    bool fileOnCompletion = false;

    bool has(ComplicationKind kind) const { return kinds[static_cast<std::size_t>(kind)]; }
    void set(ComplicationKind kind, bool on) { kinds[static_cast<std::size_t>(kind)] = on; }
    // Ones digit: the major kinds checked; tens: 1 for a minor bleed; hundreds: 1 for a
    // thrombotic event (112 = two major kinds, a minor bleed and a thrombosis).
    int code() const;
    bool pending() const { return code() > 0; }
    // The items of the checked kinds, each followed by "^", then "C:" and each comment line,
    // each followed by "^", while commenting: MB:Death^C:found at home^
    QString text() const;
};

// What checking or unchecking a kind does to "Complication Comment:".
enum class CommentBoxEffect { none, check, uncheck };
CommentBoxEffect CommentBoxAfter(ComplicationKind kind, bool checked, bool commentEmpty);

// The complication line completion files: code, "|", the date in the short date form, "^",
// the text. Empty when nothing is pending.
QString ComplicationLine(const PendingComplication& complication);
// The text "TOLV3 COMPENT" files: the complication text, "^         entered: ", today in
// the short date form, " -" and the user name.
QString ComplicationFiledAloneText(const PendingComplication& complication, QDate today,
                                   const QString& userName);
// Why the complication cannot be filed as entered: a comment line that holds "^" or a
// character the code page lacks, or a text too long for the one value it travels in.
std::optional<TypedTextProblem> ComplicationProblem(const PendingComplication& complication,
                                                    QDate today, const QString& userName);

} // namespace tolvane
