/*
 * Writes the trailer of an entry and finds it again among the comment lines. VisitTrailer gives
 * one text with line breaks, whereas the other functions work on a list of single lines.
 * SplitTrailer relies on FindTrailer for the place, which relies on TrailerLineCount to recognise
 * the prefixes, so a change of form in VisitTrailer must be matched there.
 */
#include "trailer.h"

namespace tolvane {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

bool IsDrawLine(const QString& line) {
    return line.startsWith(kNextDrawPrefix) || line.startsWith(kMissedAppointmentPrefix);
}

} // namespace

QString VisitTrailer(const TrailerFacts& facts) {
    if (facts.discharged) {
        return kDischargePrefix + facts.userName;
    }
    if (facts.temporarySave) {
        return kInProgressPrefix + facts.userName.toLower();
    }
    QString trailer = facts.missedAppointment ? kMissedAppointmentPrefix : kNextDrawPrefix;
    trailer += facts.nextDraw;
    if (!facts.callbackDate.isEmpty()) {
        trailer += kLineBreak + kCallbackPrefix + facts.callbackDate;
    }
    // The name goes on the last line, behind the callback date if there is one, so it adds no line
    // to the count.
    trailer += QStringLiteral(" -") + facts.userName;
    if (facts.complex) {
        trailer.prepend(kComplexPatientLine + kLineBreak);
    }
    return trailer;
}

qsizetype TrailerLineCount(const QStringList& comments, qsizetype end) {
    if (end <= 0 || end > comments.size()) {
        return 0;
    }
    const QString& last = comments.at(end - 1);
    if (last.startsWith(kDischargePrefix) || last.startsWith(kInProgressPrefix)) {
        return 1;
    }
    // Counts upwards from the last line: callback, then draw line, then complex line, which gives
    // 3 when all are there. The complex line counts only directly above a draw line; elsewhere it
    // stays part of the comments.
    qsizetype count = last.startsWith(kCallbackPrefix) ? 1 : 0;
    if (end - count > 0 && IsDrawLine(comments.at(end - count - 1))) {
        ++count;
        if (end - count > 0 && comments.at(end - count - 1) == kComplexPatientLine) {
            ++count;
        }
    }
    return count;
}

TrailerPlace FindTrailer(const QStringList& comments) {
    qsizetype end = comments.size();
    qsizetype count = TrailerLineCount(comments, end);
    if (count == 0 && !comments.isEmpty() && comments.last().startsWith(kEditedPrefix)) {
        end -= 1;
        count = TrailerLineCount(comments, end);
    }
    // Without a trailer the count is 0, so SplitTrailer removes nothing and the memo keeps all
    // lines.
    return {end - count, count};
}

CommentsAndTrailer SplitTrailer(const QStringList& comments) {
    if (comments.isEmpty()) {
        return {{QString()}, {}};
    }
    const TrailerPlace place = FindTrailer(comments);
    CommentsAndTrailer result{comments, comments.mid(place.first, place.count)};
    result.memo.remove(place.first, place.count);
    return result;
}

} // namespace tolvane
