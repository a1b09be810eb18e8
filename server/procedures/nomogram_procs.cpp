// The clinic's dose-change protocol, which the new-entry page shows its advice from.
#include "procedures/fields.h"
#include "procedures/registry.h"
#include "store/nomogram.h"

namespace tolvane::server {

namespace {

// "TOLV2 NOMOGRAM" (clinic number): one line per row, lowest INRs first; nothing when the
// clinic has no table.
Answer nomogram(CallContext& ctx) {
    std::vector<std::string> lines;
    for (const NomogramRow& row : clinicNomogram(ctx.db(), clinicParam(ctx, 0))) {
        lines.push_back(nomogramLine(row));
    }
    return Answer::list(std::move(lines));
}

} // namespace

void registerNomogramProcedures(Registry& registry) {
    registry.add("TOLV2 NOMOGRAM", Access::Context, nomogram, std::string(kAnticoagulationOption));
}

} // namespace tolvane::server
