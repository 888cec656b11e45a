// The report of a solution that cannot go on: a line in the listing, two
// lines on the console below the solver's header, and a "Press RETURN"
// prompt, so the user reads it before the menu comes back.
#pragma once

#include <string>

#include "model/zef.h"

namespace zef::solver {

// listing: the error line (without its leading blank line); console: the
// message shown after "ERROR --> "; stopped: the listing line that closes
// the report.
void report_stop(Zef& z, const std::string& listing, const std::string& console,
                 const std::string& stopped);

// The final temperatures on the console, from row 12, five nodes a line:
// all at once when there are 55 nodes or fewer, else in pages of 55 nodes;
// each page is followed by a "Press RETURN" prompt on row 24, and between
// pages of several rows 12 to 24 are erased and the cursor put back at row
// 11.  temps(i) is the temperature shown for node index i.
inline constexpr int kPageNodes = 55;
void show_temperature_pages(Zef& z, const model::Tab<model::REAL, model::MXNODE>& temps);

// The end of a steady state that has its temperatures in T (absolute) and
// the change of its last iteration: the result block and temperatures of
// the listing, the final temperatures file, the louver lists and the pages
// of temperatures on the console.
void steady_results(Zef& z);

// The heater summary that ends the listing of a transient.
void heater_summary(Zef& z);

}  // namespace zef::solver
