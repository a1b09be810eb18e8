/*
 * Judges the values typed for an outside lab draw and works out what they do to the header's INR
 * and HCT. AcceptOutsideLab refuses at the first bad box; otherwise it puts the numbers into wire
 * form and compares dates to choose the header INR and the questions to ask. It changes neither
 * the boxes nor the OutsideLab it gets, so the caller has to carry out the result. That includes
 * keeping `remember` as headerBefore, which a later call reads. The INR and HCT checks share one
 * range test and differ in the limit and the INR's sign.
 */
#include "outside_lab.h"

#include "common/date_text.h"
#include "common/filed_text.h"
#include "history.h"
#include "typed_number.h"

namespace tolvane {

namespace {

const QString kInrBox = QStringLiteral("INR");
const QString kHctBox = QStringLiteral("HCT");
const QString kLocationBox = QStringLiteral("Location of lab test");
const QString kPhoneBox = QStringLiteral("Lab Phone");
const QString kFaxBox = QStringLiteral("Lab Fax");

// A typed lab value: not a number, below zero or above the highest that can be meant.
std::optional<QString> LabValueProblem(const QString& number, const QString& text,
                                       const QString& boxName, double highest,
                                       const QString& what) {
    // The number is what gets compared, while text is what the messages quote: a refused ">25" is
    // shown with its sign although 25 was tested.
    const std::optional<double> value = ReadTypedNumber(number);
    if (!value) {
        return NotANumberText(text, boxName, 2.5);
    }
    if (*value < 0) {
        return BelowZeroText(text, boxName);
    }
    // The limit itself passes: with 20 as the highest INR, "20" is taken and "20.1" is refused.
    if (*value > highest) {
        // One arg call fills all four places at once, so a "%3" typed by the user is not mistaken
        // for a placeholder.
        return QStringLiteral("\"%1\" in \"%2\" is above %3, which cannot be %4.\r\nPlease check "
                              "the value.")
            .arg(text, boxName, GeneralNumberText(highest), what);
    }
    return std::nullopt;
}

// The header's date as the short date form writes it; a text that is no date stays as it is.
QString ShortDateOf(const QString& text, QDate today) {
    const QDate date = ReadShortDate(text, today);
    return date.isValid() ? ShortDateText(date) : text;
}

// ">8,0" as the header and the server have it: ">8.0".
QString WireInr(const QString& inr) {
    // The sign is looked for in the first character only, so the text must come in trimmed, as
    // AcceptOutsideLab passes it.
    if (inr.startsWith(u'>') || inr.startsWith(u'<')) {
        return inr.left(1) + WireNumberText(inr.mid(1));
    }
    return WireNumberText(inr);
}

} // namespace

void TakeLastEntryLab(OutsideLab& lab, const EntryLine& lastEntry) {
    const LabFields fields = LabFieldsOf(lastEntry);
    // An empty location leaves the one already in lab; phone and fax are overwritten even by empty
    // texts.
    if (!fields.location.isEmpty()) {
        lab.fields.location = fields.location;
    }
    lab.fields.phone = fields.phone;
    lab.fields.fax = fields.fax;
}

bool NamesOutsideLab(const QString& location) {
    return !location.isEmpty() && !IsOwnLab(location);
}

std::optional<QString> InrProblem(const QString& text, const QString& boxName) {
    // A meter out of its range reports ">8.0" or "<1.0"; the header colours those by the sign.
    QString number = text.trimmed();
    if (number.startsWith(u'>') || number.startsWith(u'<')) {
        number = number.mid(1);
    }
    return LabValueProblem(number, text, boxName, kHighestInr, QStringLiteral("an INR"));
}

std::optional<QString> HctProblem(const QString& text, const QString& boxName) {
    return LabValueProblem(text.trimmed(), text, boxName, kHighestHct,
                           QStringLiteral("a hematocrit"));
}

OutsideLabAcceptance AcceptOutsideLab(const OutsideLabFields& boxes, const OutsideLab& lab,
                                      const OutsideLabView& view) {
    OutsideLabAcceptance result;
    // Returns a copy of result that holds nothing but the refusal. That works because the other
    // fields are first written after the last refusal; keep new checks above that point.
    const auto refuse = [&result](QString text, QString caption, OutsideLabBox box) {
        result.refusal = OutsideLabRefusal{std::move(text), std::move(caption), box};
        return result;
    };
    const QString inr = boxes.inr.trimmed();
    const QString hct = boxes.hct.trimmed();
    if (boxes.location.isEmpty()) {
        return refuse(QStringLiteral("A lab draw location MUST be entered."),
                      QStringLiteral("Location Required"), OutsideLabBox::location);
    }
    if (inr.isEmpty() && hct.isEmpty()) {
        return refuse(QStringLiteral("Please enter an outside lab value or cancel."),
                      QStringLiteral("Lab Value Needed"), OutsideLabBox::inr);
    }
    if (LaterDay(boxes.date, view.today)) {
        return refuse(QStringLiteral("Future dates are not acceptable"),
                      QStringLiteral("Future Date Entered"), OutsideLabBox::date);
    }
    if (!inr.isEmpty()) {
        // The untrimmed box text goes in so that a message quotes what the user typed; the trimmed
        // copy only decides whether there is a value.
        if (auto problem = InrProblem(boxes.inr, kInrBox)) {
            return refuse(*problem, kInvalidNumberCaption, OutsideLabBox::inr);
        }
    }
    if (!hct.isEmpty()) {
        if (auto problem = HctProblem(boxes.hct, kHctBox)) {
            return refuse(*problem, kInvalidNumberCaption, OutsideLabBox::hct);
        }
    }
    // Pointers into boxes spare copying the texts. The order of the rows decides which box is
    // reported when several are bad.
    const std::pair<const QString*, std::pair<QString, OutsideLabBox>> texts[] = {
        {&boxes.location, {kLocationBox, OutsideLabBox::location}},
        {&boxes.phone, {kPhoneBox, OutsideLabBox::phone}},
        {&boxes.fax, {kFaxBox, OutsideLabBox::fax}}};
    for (const auto& [text, box] : texts) {
        if (auto problem = FiledTextProblem(*text, box.first)) {
            return refuse(*problem, kFiledTextCaption, box.second);
        }
    }

    result.taken = boxes;
    result.taken.inr = WireInr(inr);
    result.taken.hct = WireNumberText(hct);
    const HeaderInr outside{result.taken.inr, ShortDateText(boxes.date)};
    if (!view.headerInr.date.isEmpty() && !inr.isEmpty()) {
        // Compared with the header as it was before the first outside INR, not with an
        // outside INR an earlier OK put there.
        HeaderInr before = view.headerInr;
        // Say the header had 2.1 of 03/10 and a first OK put 3.0 of 03/12 there. A second OK with
        // a draw of 03/05 must compare with 03/10 and bring back 2.1, not 3.0.
        if (lab.headerBefore) {
            before = *lab.headerBefore;
        } else {
            result.remember = before;
        }
        // Only a strictly later header day keeps the header's INR; on the same day the outside INR
        // takes its place.
        if (LaterDay(ReadShortDate(before.date, view.today), boxes.date)) {
            result.headerInr = HeaderInr{before.value, ShortDateOf(before.date, view.today)};
            result.askHistorical = true;
        } else {
            result.headerInr = outside;
            result.dropLocalInrOrder = true;
        }
        // A resumed temporary save shows the outside INR whichever is newer. askHistorical keeps
        // what the comparison set.
        if (view.tempSaveResumed) {
            result.headerInr = outside;
            result.dropLocalInrOrder = true;
        }
    } else if (!inr.isEmpty()) {
        result.headerInr = outside;
        result.dropLocalInrOrder = true;
    }

    const QDate hctDate = ReadShortDate(view.headerHctDate, view.today);
    // A draw on the same day as the header's HCT asks nothing, and neither does a header date that
    // cannot be read.
    result.askNewerHct = !hct.isEmpty() && hctDate.isValid() && boxes.date < hctDate;
    return result;
}

} // namespace tolvane
