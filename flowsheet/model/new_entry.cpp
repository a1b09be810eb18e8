/*
 * Checks the notice as typed through FiledTextProblem, under its box name.
 */
#include "new_entry.h"

#include "common/filed_text.h"

namespace tolvane {

std::optional<QString> NoticeProblem(const NewEntry& entry) {
    return FiledTextProblem(entry.notice, kNoticeBoxName);
}

} // namespace tolvane
