// The reports of a fit: fit.txt for people, fit.json for programs.
//
// Both hold the same figures: each value's start, fitted value, standard
// error, bounds and whether it ended on one; the correlation matrix; each
// sensor's measurement, sigma and residual (model - measured) before and
// after; the RMS of the residuals before and after; the residual variance;
// iterations, model evaluations and time; and the warnings.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/measured.h"
#include "fit/params.h"

namespace zef::fit {

struct FitReport {
    std::string template_file, measured_file;
    std::string analysis;  // "steady state (Newton)" and the like
    std::string loss;      // "" or "huber,1.5"
    std::vector<Parameter> params;
    std::vector<Scale> scales;
    std::vector<Measurement> measurements;
    bool transient = false;
    FitResult result;
};

// "converged", "not converged", "failed".
const char* status_word(FitStatus s);

void write_fit_text(std::ostream& out, const FitReport& r);
void write_fit_json(std::ostream& out, const FitReport& r);

// A number as JSON takes it: shortest round-trip digits, null for NaN and
// the infinities.
std::string json_number(double v);

}  // namespace zef::fit
