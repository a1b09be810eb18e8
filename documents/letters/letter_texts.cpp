/*
 * Builds the wording of the two patient letters and the ordered name and value pairs that fill
 * their reports. The instruction and closing come from NoMedChangeTexts or OptionTexts, and
 * ReplaceFirstLine puts a new first line into a text that may already hold more. ReturnDateProblem
 * and ScheduleProblem judge the inputs separately, because the two parameter functions pass on
 * what they are given without checking it. Those two share the helpers for letterhead, address and
 * contact values. Nothing is kept between calls, and only ReportProjectPath looks at the disk.
 */
#include "letter_texts.h"

#include "common/date_text.h"

#include <QFileInfo>

namespace tolvane {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Ends in "on " because the long date is appended directly; each hold text then adds its own
// ending after the date.
const QString kHoldStart =
    QStringLiteral("Please HOLD (do not take any Warfarin (Coumadin)) as you were directed on ");
const QString kThenContinue = QStringLiteral("Then continue with the schedule below.");

const QString kContactClosing =
    QStringLiteral("Please contact us if you have any questions, concerns, signs of bleeding, or "
                   "if you need to reschedule this appointment. \r\n");
// The apostrophe is the right single quotation mark (0x92 in the letters' code page).
const QString kRememberClosing = QStringLiteral(
    "Remember to let us know if you have missed Warfarin (Coumadin) doses, taken extra Warfarin "
    "(Coumadin) doses, or if you\u2019ve had changes in your other medications, your diet, or "
    "your health.\r\n");

// Prefixes of the report's parameter names: SUN becomes SUNT for the tablets and SUNM for the
// milligrams. The order must stay Sunday first, as in WeekTexts, or doses would print under the
// wrong day.
const char* const kDayNames[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
// Written out for the warning of ScheduleProblem, and indexed like kDayNames.
const char* const kLongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};

// The letterhead and the clinic's contact values, the same on both letters up to "X".
void AddLetterhead(ReportParameters& p, const LetterInputs& in) {
    p.append({QStringLiteral("Heading1"), in.letterHeading});
    p.append({QStringLiteral("siteadr1"), in.siteAddress[0]});
    // Without a second line the third moves up, and the third is left unset.
    if (in.siteAddress[1].trimmed().isEmpty()) {
        p.append({QStringLiteral("siteadr2"), in.siteAddress[2]});
    } else {
        p.append({QStringLiteral("siteadr2"), in.siteAddress[1]});
        p.append({QStringLiteral("siteadr3"), in.siteAddress[2]});
    }
    // The label and its spacing are part of the value, so they are sent even when the fax number
    // is empty.
    p.append({QStringLiteral("FAX"), QStringLiteral("FAX:      ") + in.clinicFax});
    p.append({QStringLiteral("X"), in.salutationName});
}

void AddPatientAddress(ReportParameters& p, const LetterInputs& in) {
    for (int i = 0; i < 4; ++i) {
        // Sets adr1 to adr4. An empty line is still set as an empty value, so unlike the clinic's
        // address nothing moves up here.
        p.append({QStringLiteral("adr%1").arg(i + 1), in.address[static_cast<size_t>(i)]});
    }
}

void AddClinicContact(ReportParameters& p, const LetterInputs& in) {
    p.append({QStringLiteral("clinic"), in.clinicName});
    p.append({QStringLiteral("phone"), in.clinicPhone});
    // The lead-in is blanked together with an empty number, so the letter does not print "or call
    // Toll-free:" with nothing after it. Both parameters are set either way.
    p.append({QStringLiteral("TollFreeTag"),
              in.tollFree.isEmpty() ? QString() : QStringLiteral("or call Toll-free:")});
    p.append({QStringLiteral("TollFree"), in.tollFree});
    p.append({QStringLiteral("sig"), in.signerName});
    p.append({QStringLiteral("title"), in.signerTitle});
}

} // namespace

// The instruction has no line break at its end, unlike those of OptionTexts, so putting it in as a
// first line adds no empty line below it.
LetterTexts NoMedChangeTexts() {
    return {QStringLiteral("Please do not make any changes in your weekly dosages.  Continue "
                           "weekly schedule as below."),
            QStringLiteral("Please contact us if you are taking a different dosage of warfarin or "
                           "if you have any questions, concerns, signs of bleeding, or if you "
                           "need to reschedule this appointment. \r\n")};
}

// Gives either both texts or the warning for an empty box, so a caller must test which one it
// holds before touching the memo. The weekly schedule option uses neither boxText nor
// pillStrength.
std::variant<LetterTexts, LetterWarning> OptionTexts(LetterOption option, const QString& boxText,
                                                     const QString& pillStrength, QDate today) {
    const QString d = LongDateText(today);
    switch (option) {
    case LetterOption::hold: {
        if (boxText.isEmpty()) {
            return LetterWarning{
                QStringLiteral("Please indicate number of days to hold Warfarin (Coumadin)."),
                QStringLiteral("Hold Interval Needed")};
        }
        const int days = boxText.trimmed().toInt();
        QString instruction;
        // The count includes today: 1 names only today's date, and 2 adds "and the next day".
        if (days <= 1) {
            instruction = kHoldStart + d + QStringLiteral(".  ") + kThenContinue + kCrLf;
        } else if (days == 2) {
            instruction =
                kHoldStart + d + QStringLiteral(" and the next day.  ") + kThenContinue + kCrLf;
        } else {
            // Today is already named, so one day is taken off: 4 gives "and for the next 3 days".
            // This form alone sets the continuing sentence apart with an empty line.
            instruction = kHoldStart + d + QStringLiteral(" and for the next %1 days.  ")
                                               .arg(days - 1) +
                          kCrLf + kCrLf + kThenContinue + kCrLf;
        }
        return LetterTexts{instruction, kContactClosing};
    }
    case LetterOption::take:
        if (boxText.isEmpty()) {
            return LetterWarning{
                QStringLiteral("Please indicate number of tablets to take for adjustment dose."),
                QStringLiteral("Number of Tablets Needed")};
        }
        // Strength and count go in as typed: "5" and "1.5" give "Using a 5mg tablet please take
        // 1.5 tablets on", followed by today's date.
        return LetterTexts{QStringLiteral("Using a ") + pillStrength +
                               QStringLiteral("mg tablet please take ") + boxText +
                               QStringLiteral(" tablets on ") + d + QStringLiteral(".  ") +
                               kThenContinue + kCrLf,
                           kRememberClosing};
    case LetterOption::weeklySchedule:
        return LetterTexts{QStringLiteral("There is a ***CHANGE*** to your weekly Warfarin "
                                          "(Coumadin) dosing, please see the weekly dosing "
                                          "schedule below.\r\n"),
                           kRememberClosing};
    }
    // Reached only by a value outside the enumeration, since each named option returns above.
    return LetterTexts{};
}

// Works for LF and CR LF alike. Text without a line break is a single line and is replaced whole,
// which also covers empty text.
QString ReplaceFirstLine(const QString& text, const QString& line) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    if (end < 0) {
        return line;
    }
    // The line break of the first line stays, so a line that ends in one leaves an empty line.
    const qsizetype breakStart = end > 0 && text[end - 1] == QLatin1Char('\r') ? end - 1 : end;
    // Starting at the CR keeps the pair together. For example, "old\r\nrest" with the line "new"
    // gives "new\r\nrest".
    return line + text.mid(breakStart);
}

// Splits at the first point and compares the decimals as text, so "1.5" is converted but "1.50" is
// not. A text already converted, such as "1½", has no point and comes back unchanged; this matters
// because the dosing boxes take over the fractions and are read again for the next letter.
QString TabletFractionText(const QString& tablets) {
    const qsizetype dot = tablets.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        return tablets;
    }
    const QString whole = tablets.left(dot);
    const QString decimals = tablets.mid(dot + 1);
    QChar fraction;
    if (decimals == QLatin1String("5")) {
        fraction = QChar(0x00BD);
    } else if (decimals == QLatin1String("25")) {
        fraction = QChar(0x00BC);
    } else if (decimals == QLatin1String("75")) {
        fraction = QChar(0x00BE);
    } else {
        return tablets;
    }
    // A whole part of "0" is dropped, so "0.5" prints as ½ and not 0½, while "2.75" gives 2¾.
    return (whole == QLatin1String("0") ? QString() : whole) + fraction;
}

WeekTexts TabletFractionTexts(const WeekTexts& tablets) {
    WeekTexts out;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = TabletFractionText(tablets[i]);
    }
    return out;
}

// The mode arrives as text and picks the ending. Modes 0 and 1 close with a period, 2 to 4 add
// words, and a text that is no number or any other number leaves the phrase without a period.
QString AppointmentPhrase(QDate date, std::optional<QTime> time, const QString& mode) {
    QString phrase = LongDateText(date);
    if (time) {
        // "hh:nn ampm": hours 01 to 12 with the marker.
        phrase += QStringLiteral(" at ") + time->toString(QStringLiteral("hh:mm AP"));
    }
    bool isNumber = false;
    const int m = mode.trimmed().toInt(&isNumber);
    if (!isNumber) {
        return phrase;
    }
    switch (m) {
    case 0:
    case 1: return phrase + QStringLiteral(".");
    case 2: return phrase + QStringLiteral(" in the morning.");
    case 3: return phrase + QStringLiteral(" in the afternoon.");
    case 4: return phrase + QStringLiteral(" per Lab procedures as directed.");
    default: return phrase;
    }
}

QString InrSentence(const QString& inr, const QString& inrDate, QDate today) {
    if (inrDate.trimmed().isEmpty()) {
        return {};
    }
    // A date that cannot be read is printed as it was typed, trimmed, rather than losing the
    // sentence.
    const QDate date = ReadShortDate(inrDate, today);
    return QStringLiteral("Your last INR was ") + inr + QStringLiteral(" taken on ") +
           (date.isValid() ? LongDateText(date) : inrDate.trimmed());
}

QString DoseSentence(const QString& pillStrength) {
    return QStringLiteral("Your weekly Warfarin (Coumadin) dose is (using a ") + pillStrength +
           QStringLiteral(" mg tablet):");
}

// A folder that is not an existing directory is taken as a plain name prefix: "forms/a_" with
// "CVisit.rav" gives "forms/a_CVisit.rav". An empty folder leaves the bare file name.
QString ReportProjectPath(const QString& folder, const QString& fileName) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ||
        folder.endsWith(QLatin1Char('\\')) || !QFileInfo(folder).isDir()) {
        return folder + fileName;
    }
    return folder + QLatin1Char('/') + fileName;
}

// Today itself is refused, as is an invalid date. An empty result means the letter may go on.
std::optional<LetterWarning> ReturnDateProblem(QDate nextDrawDate, QDate today) {
    if (nextDrawDate.isValid() && nextDrawDate > today) {
        return std::nullopt;
    }
    return LetterWarning{QStringLiteral("You must select a future Return Date to send a Letter."),
                         QStringLiteral("Invalid Return Date for Letter")};
}

std::optional<LetterWarning> ScheduleProblem(const LetterInputs& in) {
    QString missing;
    // Stops at the first incomplete day, so the warning names one day even when several are blank.
    // The pill strength is looked at only once the seven days are complete.
    for (size_t i = 0; i < 7 && missing.isEmpty(); ++i) {
        if (in.tablets[i].trimmed().isEmpty() || in.milligrams[i].trimmed().isEmpty()) {
            missing = QStringLiteral("has no tablets or milligrams for %1")
                          .arg(QLatin1String(kLongDayNames[i]));
        }
    }
    if (missing.isEmpty() && in.pillStrength.trimmed().isEmpty()) {
        missing = QStringLiteral("has no pill strength");
    }
    if (missing.isEmpty()) {
        return std::nullopt;
    }
    // The reason starts with "has no" so that it completes this sentence: "The weekly dosing has
    // no pill strength, so the letter cannot show ...".
    return LetterWarning{QStringLiteral("The weekly dosing %1, so the letter cannot show the "
                                        "patient's schedule.\r\nPlease complete the daily "
                                        "dosing on the Enter Information tab first.")
                             .arg(missing),
                         QStringLiteral("Weekly Dosing Incomplete")};
}

// Expects inputs that ReturnDateProblem and ScheduleProblem have passed; a blank dose would be set
// as an empty value here.
ReportParameters CompletedVisitParameters(const LetterInputs& in, const QString& addText,
                                          const QString& closing) {
    ReportParameters p;
    AddLetterhead(p, in);
    p.append({QStringLiteral("INR"), InrSentence(in.lastInr, in.lastInrDate, in.today)});
    p.append({QStringLiteral("Date"), in.lastInrDate});
    AddPatientAddress(p, in);
    // Only the tablets become fractions; the milligrams keep their decimals, so 1.5 tablets of 5
    // mg print as 1½ and 7.5.
    const WeekTexts tablets = TabletFractionTexts(in.tablets);
    for (size_t i = 0; i < 7; ++i) {
        p.append({QString::fromLatin1(kDayNames[i]) + QLatin1Char('T'), tablets[i]});
    }
    for (size_t i = 0; i < 7; ++i) {
        p.append({QString::fromLatin1(kDayNames[i]) + QLatin1Char('M'), in.milligrams[i]});
    }
    p.append({QStringLiteral("addtext"), addText});
    p.append({QStringLiteral("ProvN"), in.userFullName});
    p.append({QStringLiteral("TDate"), LetterDateText(in.today)});
    p.append({QStringLiteral("NextAppt"),
              AppointmentPhrase(in.nextDrawDate, in.appointmentTime, in.appointmentTimeMode)});
    p.append({QStringLiteral("MNote"), closing});
    p.append({QStringLiteral("Dose"), DoseSentence(in.pillStrength)});
    AddClinicContact(p, in);
    return p;
}

// The missed date is passed separately from the inputs, so it can differ from
// loadedNextAppointment. This letter carries no INR sentence, dose or schedule.
ReportParameters MissedAppointmentParameters(const LetterInputs& in, QDate missedAppointment,
                                             const QString& addInfo) {
    ReportParameters p;
    AddLetterhead(p, in);
    p.append({QStringLiteral("Date"), in.lastInrDate});
    AddPatientAddress(p, in);
    p.append({QStringLiteral("MAppt"), LongDateText(missedAppointment)});
    p.append({QStringLiteral("TDate"), LetterDateText(in.today)});
    p.append({QStringLiteral("NextAppt"),
              AppointmentPhrase(in.nextDrawDate, in.appointmentTime, in.appointmentTimeMode)});
    p.append({QStringLiteral("addinfo"), addInfo});
    AddClinicContact(p, in);
    return p;
}

} // namespace tolvane
