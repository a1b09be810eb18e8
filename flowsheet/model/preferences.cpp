/*
 * Works out what the choices on the preferences page mean for the record, and checks the typed
 * standing data before it is filed. ApplyPreferences turns the choices into flags, label texts and
 * requests to the page, using PersonsText for the list of persons. The checks return the first
 * problem with its box, message and caption, or nothing. CheckStandingData runs CheckStandingBox
 * over the boxes, comparing typed values with the loaded ones so that an untouched date or
 * duration is not refused. Missing values are a separate matter, left to EmptyBoxProblem. The
 * functions keep no state between calls.
 */
#include "preferences.h"

#include "broker/wire_pack.h"
#include "common/date_text.h"
#include "common/filed_text.h"

#include <algorithm>

namespace tolvane {

AppliedPreferences ApplyPreferences(const PreferenceChoices& c) {
    AppliedPreferences a;
    a.morningMedsFlag = c.morningMeds ? QStringLiteral("1") : QStringLiteral("0");
    a.morningMedsShown = c.morningMeds;
    if (c.messageMachine) {
        a.messagePermission = QStringLiteral("2");
        a.messageText = QStringLiteral("OK to leave anticoag information on answering machine. ");
    } else {
        a.messagePermission = QStringLiteral("1");
        a.messageText = QStringLiteral(
            "Pt has not given permission to leave anticoag messages on answering machine. ");
    }
    // Discharged outranks complex: with both set the complexity is 2 and the label stays as it is.
    if (c.discharged) {
        a.complexity = 2;
        a.complexLabel = AppliedPreferences::ComplexLabel::keep;
    } else if (c.complex) {
        a.complexity = 1;
        a.complexLabel = AppliedPreferences::ComplexLabel::show;
    } else {
        a.complexity = 0;
        // Complexity 0 hides the label only when standard was really chosen; with none of the
        // three choices set, the label is left alone.
        a.complexLabel = c.standard ? AppliedPreferences::ComplexLabel::hide
                                    : AppliedPreferences::ComplexLabel::keep;
    }
    if (c.signedAgreement) {
        a.signedAgreementFlag = QStringLiteral("Y");
        a.agreementText = QStringLiteral("Pt has a signed agreement.");
    } else {
        a.signedAgreementFlag = QStringLiteral("N");
        a.agreementText = QStringLiteral("NO signed agreement");
    }
    // Everything about persons is set below this point, so without permission the result carries
    // no label and no request about them.
    if (!c.personsAllowed) {
        return a;
    }
    a.personsApplied = true;
    // An empty memo can arrive as no lines or as one empty line; both mean that nobody was named,
    // and the permission is to be unchecked.
    if (c.persons.isEmpty() || (c.persons.size() == 1 && c.persons.first().isEmpty())) {
        a.uncheckPersons = true;
        return a;
    }
    // The first line is empty but others follow, so the list is neither blank nor usable and the
    // user has to be asked.
    if (c.persons.first().isEmpty()) {
        a.askForPersons = true;
        return a;
    }
    a.personsLabel = QStringLiteral("OK to leave anticoag message with ") + PersonsText(c.persons);
    return a;
}

// Builds a sentence part for a label, where "&&" stands for one visible "&". The lines "wife" and
// "son" become "wife, " and " && son.", together "wife,  && son." with two spaces; a single "wife"
// becomes "wife.".
QString PersonsText(const QStringList& persons) {
    QString text;
    for (qsizetype i = 0; i < persons.size(); ++i) {
        QString item = persons.at(i);
        // Doubling has to come before the joining " && " is added, or that one would be doubled as
        // well.
        item.replace(QLatin1Char('&'), QLatin1String("&&"));
        const bool last = i + 1 == persons.size();
        if (!last) {
            if (!item.endsWith(QLatin1Char(','))) {
                item += QLatin1Char(',');
            }
            item += QLatin1Char(' ');
        } else {
            // A last line that already starts with "&" brings its own joining sign and gets no
            // second one.
            if (persons.size() > 1 && !item.startsWith(QLatin1Char('&'))) {
                item = QStringLiteral(" && ") + item;
            }
            if (!item.endsWith(QLatin1Char('.'))) {
                item += QLatin1Char('.');
            }
        }
        text += item;
    }
    return text;
}

// The reverse of the doubling in PersonsText, for places that need the text as the label displays
// it: "wife,  && son." gives "wife,  & son.".
QString ShownLabelText(const QString& labelText) {
    QString shown;
    shown.reserve(labelText.size());
    for (qsizetype i = 0; i < labelText.size(); ++i) {
        shown += labelText.at(i);
        // Skipping the second "&" makes the pairs count from the left: "&&&&" gives "&&", and a
        // lone "&" stays.
        if (labelText.at(i) == QLatin1Char('&') && i + 1 < labelText.size() &&
            labelText.at(i + 1) == QLatin1Char('&')) {
            ++i;
        }
    }
    return shown;
}

} // namespace tolvane

namespace tolvane {

namespace {

const QString kStartDateName = QStringLiteral("Start Date");
const QString kOrientationDateName = QStringLiteral("Orientation Date");
const QString kDurationName = QStringLiteral("Duration");
const QString kStopDateName = QStringLiteral("Stop Date");

// The words a start or orientation date may hold instead of a date.
bool IsDateWord(const QString& text) {
    for (const char* word : {"pending", "refused", "unknown"}) {
        if (text.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// What the record load sets for a stop date: "Indefinite", or "Inactive" for a discharge.
bool IsStopWord(const QString& text) {
    return text.trimmed().compare(QLatin1String("Indefinite"), Qt::CaseInsensitive) == 0 ||
           text.trimmed().compare(QLatin1String("Inactive"), Qt::CaseInsensitive) == 0;
}

// Takes "indefinite" in any case or a whole number of days above zero; blanks around either are
// ignored.
bool IsDuration(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("indefinite"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    bool ok = false;
    const int days = t.toInt(&ok);
    // toInt alone would accept "+30", so each character must be a digit too. "0" fails on the
    // range, and a number too large for an int fails in toInt.
    return ok && days > 0 && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}

std::optional<StandingProblem> DateProblem(StandingBox box, const QString& name,
                                           const QString& text, const QString& loaded,
                                           QDate today) {
    // An empty box passes here because EmptyBoxProblem decides whether a value is required. Text
    // equal to the loaded one passes even if it is no date, so old record content does not block
    // the user.
    if (text.isEmpty() || text == loaded || ReadShortDate(text, today).isValid()) {
        return std::nullopt;
    }
    // Comes before the word test and the general message, so text that cannot be filed gets the
    // more exact reason.
    if (auto problem = FiledTextProblem(text, name)) {
        return StandingProblem{box, *problem, kFiledTextCaption};
    }
    // The start and orientation dates share one set of words; the stop date has its own. "pending"
    // is therefore refused as a stop date, and "Indefinite" as a start date.
    const bool words = box != StandingBox::stopDate;
    if (words ? IsDateWord(text) : IsStopWord(text)) {
        return std::nullopt;
    }
    return StandingProblem{
        box,
        QStringLiteral("The %1 \"%2\" is not a date.\r\nPlease enter a valid date%3...")
            .arg(name, text,
                 words ? QStringLiteral(" (or “pending,” “refused,” or “unknown”)") : QString()),
        QStringLiteral("Invalid ") + name};
}

// Compares the two dates as a pair and reports the stop date box, whichever of them was changed.
std::optional<StandingProblem> StopBeforeStartProblem(const StandingData& typed,
                                                      const StandingData& loaded, QDate today) {
    // A wrong order that came with the record is left alone until one of the two texts is edited;
    // then the whole pair is checked.
    if (typed.startDate == loaded.startDate && typed.stopDate == loaded.stopDate) {
        return std::nullopt;
    }
    const QDate start = ReadShortDate(typed.startDate, today);
    const QDate stop = ReadShortDate(typed.stopDate, today);
    // Words such as "pending" or "Indefinite" give no valid date, so there is no order to check.
    // Equal days pass: start 05/10/24 with stop 05/10/24 is accepted, with stop 05/09/24 it is
    // not.
    if (!start.isValid() || !stop.isValid() || stop >= start) {
        return std::nullopt;
    }
    return StandingProblem{StandingBox::stopDate,
                           QStringLiteral("The Stop Date %1 is before the Start Date %2.\r\n"
                                          "Please correct the dates...")
                               .arg(typed.stopDate.trimmed(), typed.startDate.trimmed()),
                           QStringLiteral("Invalid Stop Date")};
}

// The lines travel joined with "^" as one value.
std::optional<StandingProblem> MemoProblem(StandingBox box, const QStringList& lines,
                                           const QString& name) {
    // Each line is tested before joining, so the "^" separators are not part of the text being
    // judged.
    for (const QString& line : lines) {
        if (auto problem = FiledTextProblem(line, name)) {
            return StandingProblem{box, *problem, kFiledTextCaption};
        }
    }
    // The separators count towards the limit: lines of 10 and 20 characters take 31. A length
    // equal to the limit still passes.
    const qsizetype length = lines.join(QLatin1Char('^')).size();
    if (length > broker::kLongestWireValue) {
        return StandingProblem{
            box,
            QStringLiteral("The text of \"%1\" is too long to be filed: it takes %2 characters, "
                           "and at most %3 can be sent. Please shorten it.")
                .arg(name)
                .arg(length)
                .arg(broker::kLongestWireValue),
            QStringLiteral("Text Too Long")};
    }
    return std::nullopt;
}

} // namespace

// Takes the dates and the duration over unchanged, because the checks compare typed and loaded
// values as text: a reformatted date would count as edited.
StandingData StandingDataOf(const AcRecord& record) {
    StandingData data;
    const RecordHeader& header = record.header;
    data.startDate = header.startDate;
    data.stopDate = header.stopDate;
    data.duration = header.duration;
    data.orientationDate = header.orientationDate;
    // The second value tells whether the record brought any lines at all; risks and personsEdited
    // follow the same rule.
    data.specialInstructions = {record.specialInstructions, !record.specialInstructions.isEmpty()};
    data.risks = {record.risks, !record.risks.isEmpty()};
    data.personsEdited = !record.people.isEmpty();
    data.bridgingEligible = record.bridgingEligible;
    data.bridgingComments = record.bridgingComments;
    return data;
}

// Blanks alone count as empty. A start date is required for every patient, the orientation date
// and duration only for a new one; the other boxes may stay empty.
std::optional<StandingProblem> EmptyBoxProblem(StandingBox box, const QString& text,
                                               bool newPatient) {
    if (!text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    switch (box) {
    case StandingBox::startDate:
        return StandingProblem{box,
                               QStringLiteral("You must supply a Start Date.\r\nPlease enter valid "
                                              "date (or “pending,” “refused,” or “unknown”)..."),
                               QStringLiteral("Start Date Required")};
    case StandingBox::orientationDate:
        if (newPatient) {
            return StandingProblem{box,
                                   QStringLiteral("Orientation Date is required for New "
                                                  "Patients.\r\nPlease choose a valid date..."),
                                   QStringLiteral("Orientation Date Required")};
        }
        break;
    case StandingBox::duration:
        if (newPatient) {
            return StandingProblem{box,
                                   QStringLiteral("Duration is required for New Patients.\r\n"
                                                  "Please enter valid number of days (or "
                                                  "indefinite)..."),
                                   QStringLiteral("Duration Required")};
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

// Checks one box, though the stop date also looks at the start date. The persons come as a list of
// their own, not out of typed.
std::optional<StandingProblem> CheckStandingBox(StandingBox box, const StandingData& typed,
                                                const QStringList& persons,
                                                const StandingData& loaded, QDate today) {
    switch (box) {
    case StandingBox::startDate:
        return DateProblem(box, kStartDateName, typed.startDate, loaded.startDate, today);
    case StandingBox::orientationDate:
        return DateProblem(box, kOrientationDateName, typed.orientationDate, loaded.orientationDate,
                           today);
    case StandingBox::duration:
        // The same exemptions as in DateProblem: empty and unchanged texts pass before the format
        // is looked at.
        if (typed.duration.isEmpty() || typed.duration == loaded.duration ||
            IsDuration(typed.duration)) {
            return std::nullopt;
        }
        if (auto problem = FiledTextProblem(typed.duration, kDurationName)) {
            return StandingProblem{box, *problem, kFiledTextCaption};
        }
        return StandingProblem{box,
                               QStringLiteral("The %1 \"%2\" is not a number of days.\r\nPlease "
                                              "enter valid number of days (or indefinite)...")
                                   .arg(kDurationName, typed.duration),
                               QStringLiteral("Invalid Duration")};
    case StandingBox::stopDate:
        // The stop date must be acceptable by itself first; otherwise the message about the order
        // could hide the simpler mistake.
        if (auto problem =
                DateProblem(box, kStopDateName, typed.stopDate, loaded.stopDate, today)) {
            return problem;
        }
        return StopBeforeStartProblem(typed, loaded, today);
    case StandingBox::persons:
        return MemoProblem(box, persons, QStringLiteral("Person(s) who may take a message"));
    case StandingBox::specialInstructions:
        return MemoProblem(box, typed.specialInstructions.lines,
                           QStringLiteral("Special Instructions"));
    case StandingBox::risks:
        return MemoProblem(box, typed.risks.lines,
                           QStringLiteral("Secondary Indication(s) / Risks"));
    case StandingBox::bridgingComments:
        return BridgingCommentsProblem(typed.bridgingComments);
    }
    return std::nullopt;
}

// Reports one problem at a time, so after a correction the whole check has to run again to find
// the next.
std::optional<StandingProblem> CheckStandingData(const StandingData& typed,
                                                 const QStringList& persons,
                                                 const StandingData& loaded, QDate today) {
    // The order decides which problem the user sees first. A box missing from this list would not
    // be checked here, even if CheckStandingBox handles it.
    for (const StandingBox box :
         {StandingBox::startDate, StandingBox::orientationDate, StandingBox::duration,
          StandingBox::stopDate, StandingBox::persons, StandingBox::specialInstructions,
          StandingBox::risks, StandingBox::bridgingComments}) {
        if (auto problem = CheckStandingBox(box, typed, persons, loaded, today)) {
            return problem;
        }
    }
    return std::nullopt;
}

// Lets a caller check bridging comments without a full StandingData; CheckStandingBox uses it too,
// so both give the same message.
std::optional<StandingProblem> BridgingCommentsProblem(const QStringList& lines) {
    return MemoProblem(StandingBox::bridgingComments, lines, QStringLiteral("Bridging Comments"));
}

} // namespace tolvane
