// Fuzzes the clinic answers of the start-up: the clinic list, one clinic's configuration and
// its indication list, and the search of that list.
#include "answer_input.h"
#include "common/pieces.h"
#include "flowsheet/model/clinic_config.h"

using namespace tolvane;
using tolvane::fuzzing::Check;

// Hands the same answer to all three readers, so each also meets lines laid out for another. Calls
// cast to void are made only to see that they return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList answer = fuzzing::AnswerFrom(data, size);

    const ClinicList list = ReadClinicList(answer);
    (void)list.singleClinicKey();
    for (const QString& line : answer) {
        // Searching for names taken from the answer itself makes matches likely. For an empty list
        // only -1 passes the check.
        const int index = list.indexOfName(Piece(line, QLatin1Char('^'), 1));
        Check(index >= -1 && index < list.clinics.size());
    }

    const std::optional<ClinicConfig> config = ReadClinicConfig(answer);
    // Without a configuration the code stays empty, and the indication reader is still run.
    const QString autoCode = config ? config->autoPrimaryIndicationCode : QString();
    if (config) {
        Check(config->clinicAddress.size() <= 3);
        (void)config->encounterFilingAllowed();
        (void)config->appointmentTimesShown();
    }
    const std::optional<QStringList> indications = ReadIndicationList(answer, autoCode);
    if (indications) {
        for (const QString& line : answer) {
            const int found = FindIndication(*indications, line.left(8));
            Check(found >= -1 && found < indications->size());
        }
    }
    return 0;
}
