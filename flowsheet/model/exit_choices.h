#pragma once

#include "encounter/visit_type.h"
#include "next_draw.h"

// What the Exit tab collects for the visit: the next draw with its orders, and the encounter.
// The tab keeps it current; the completion reads it and no widget.
namespace tolvane {

struct ExitChoices {
    NextDraw nextDraw;
    EncounterChoice encounter;
};

} // namespace tolvane
