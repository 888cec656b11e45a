// Results output of the analyses.
#pragma once

#include <string_view>

#include "model/zef.h"

namespace zef::output {

using model::INTEGER;
using model::REAL;

// The transient printout at an output time: heading, temperatures, heating
// rates and heater status when asked, louver lists, the console progress
// and, at the end of the last orbit, the final temperatures on the console.
void PRINT(Zef& z);

// One block of the plot file at a plot time, after its header on the first.
void PLOTMP(Zef& z);

// The node-by-node heat balance after a steady-state run, appended to the
// listing, with the largest imbalance of a non-boundary node at the end.
void QDUMP(Zef& z);

// The conductor lines of one kind ("LIN " or "RAD ") at one node, each
// conductor's heat into the node added to qsum.
void GDUMP(Zef& z, INTEGER node, const model::Tab<INTEGER, model::MXCOND>& na,
           const model::Tab<INTEGER, model::MXCOND>& nb, const model::Tab<REAL, model::MXCOND>& g,
           std::string_view kind, REAL& qsum);

}  // namespace zef::output
