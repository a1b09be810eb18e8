// Fuzzes the answers behind the header, the Demographics tab and the Utilities tab: lab values
// ("TOLV HCT", "TOLV INR", "TOLV1 OUTINR"), contact data, percent in goal and show rate, the
// last INR coloured against a goal, and the clinic-wide figures.
#include "answer_input.h"
#include "flowsheet/model/demographics.h"
#include "flowsheet/model/utilities.h"

using namespace tolvane;
using tolvane::fuzzing::Check;

namespace {

// A high value raises the axis; it never comes down below the usual range.
void CheckAxis(double axisMaximum) {
    Check(axisMaximum >= kInrAxisMaximum);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList answer = fuzzing::AnswerFrom(data, size);
    const QDate today(2026, 3, 10);

    (void)ReadLastHct(answer).caption();
    const LocalInrs local = ReadLocalInrs(answer);
    CheckAxis(local.axisMaximum);
    const OutsideInrs outside = ReadOutsideInrs(answer);
    CheckAxis(outside.axisMaximum);
    const QList<InrPoint> chart = ChartPoints(local.points, outside.points);
    Check(chart.size() == local.points.size() + outside.points.size());
    for (qsizetype i = 1; i < chart.size(); ++i) {
        Check(!(chart[i].x < chart[i - 1].x));
    }
    (void)ApplyNewestOutsideInr(local.header, outside.newest, today);
    (void)ReadContactAddress(answer).caption();
    (void)ReadTelephones(answer);
    (void)ReadPercentInGoal(answer);
    (void)ReadShowRate(answer);
    for (const QString& line : answer) {
        (void)CutInrValue(line);
        (void)InrLimitOf(line);
        (void)ReadGoalRange(line);
        (void)ColourForInr(line, line);
        (void)ChartTitle(line);
        (void)IsOwnLab(line);
        (void)ClinicNumberOf(line);
        RecentInrText recent;
        recent.addEntry(line, today);
        Check(recent.text().startsWith(QLatin1Char('^')));
    }
    (void)ReadPercentInGoalAnswer(answer, QStringLiteral("Main"), QStringLiteral("30"));
    const QList<DayLoad> load = ReadClinicLoad(answer, today);
    const QList<DayLoad> days = EveryDayOfLoad(load, today);
    Check(days.size() == kClinicLoadDays);
    (void)OverdueTexts(answer);
    return 0;
}
