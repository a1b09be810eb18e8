/*
 * Builds the resumed visit from two positions in the loaded history: the entry at lastEntry()
 * gives the visit code and the lab, the one at newestEntry() the comments, the notice and the
 * outside INR with its date.
 */
#include "temp_save.h"

#include "common/date_text.h"
#include "flowsheet/model/completion/visit_filing.h"
#include "flowsheet/model/number_text.h"

namespace tolvane {

std::optional<ResumedVisit> ResumeTempSave(const History& history, QDate today) {
    if (history.isEmpty()) {
        return std::nullopt;
    }
    const int newest = history.newestEntry();
    const EntryLine& last = history.entryLines().at(history.lastEntry());
    const EntryLine& newestLine = history.entryLines().at(newest);
    ResumedVisit resumed;
    if (const std::optional<int> code = ReadWholeNumber(last.visitCode())) {
        resumed.visitCode = code;
    }
    resumed.comments = history.TCommArr().at(newest);
    // last() needs a list that is not empty. The line is emptied, not removed, so the comments
    // keep their number of lines.
    if (!resumed.comments.isEmpty()) {
        resumed.comments.last().clear();
    }
    const QString location = last.labLocation();
    if (!location.isEmpty() && location != kOwnLab) {
        resumed.outsideLab = true;
        resumed.location = location;
        resumed.phone = last.labPhone();
        resumed.fax = last.labFax();
        if (!last.inr().isEmpty()) {
            resumed.outsideInr = newestLine.inr();
            resumed.outsideDate = ReadShortDate(newestLine.dateText(), today);
        }
    }
    resumed.notice = newestLine.notice();
    return resumed;
}

} // namespace tolvane
