// The post-processors: tools that read the result files of earlier runs.
#pragma once

#include "model/zef.h"

namespace zef::post {

using model::INTEGER;
using model::REAL;

// Menu entry 5: a plot file turned into a paged report of chosen nodes.
void ZEFRFMT(Zef& z);

// Menu entry 4: the final temperatures files of up to five steady-state
// runs side by side in a paged report.
void ZEFCOMP(Zef& z);

// Menu entry 6: a plot file turned into a column file for spreadsheets.
void LOTUSREF(Zef& z);

// Ends the current report page with blank lines and starts the next at the
// top margin: LINE becomes LTOP.
void PAGE(Zef& z, INTEGER& LINE, INTEGER LPAGE, INTEGER LTOP, INTEGER IUNIT);

}  // namespace zef::post
