#pragma once

#include <QString>

namespace tolvane {

// Why a box refuses what the user typed: the message, and the caption of its message box.
struct TypedTextProblem {
    QString text;
    QString caption;
};

} // namespace tolvane
