// The files of a fit in its folder: fit.txt, fit.json, fitted.INP (the
// template with the fitted values) and the files of fitted.INP's run
// (fitted.OUT, fitted.FIN, and fitted.PLT for a transient).  Each is
// written under a temporary name and renamed when complete.
#pragma once

#include <string>

#include "fit/deck_model.h"
#include "fit/report.h"

namespace zef::fit {

// Throws std::runtime_error naming the file that cannot be written.
void write_fit_files(const std::string& dir, const FitReport& r, const DeckModel& m);

// A whole file under a temporary name, renamed when complete; throws
// std::runtime_error naming the file.
void write_whole(const std::string& path, const std::string& content);

}  // namespace zef::fit
