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
void report_stop(Zef& z, const std::string& listing, const std::string& console, const std::string& stopped);

}  // namespace zef::solver
