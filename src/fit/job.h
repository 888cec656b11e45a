// What the command line and the Python package share around a fit: the
// analysis asked for, the loss, and the measured table checked against
// the model.
#pragma once

#include <string>
#include <vector>

#include "fit/deck_model.h"
#include "fit/measured.h"

namespace zef::fit {

// The analysis as the options give it; empty names for the defaults.
struct AnalysisChoice {
    bool transient = false;
    std::string solver;  // steady: "classic" or "newton"
    std::string method;  // transient: "explicit" or "implicit"
    double rtol = -1, atol = -1, max_step = 0;
    int no_mass_sweeps = 0;
};

// Whether this build has the extended solvers.
bool extended_solvers();

// The derivatives are differences of solves, so by default the solvers in
// double precision where they are built (Newton, implicit to rtol 1E-8 and
// atol 1E-7 unless given); words names the analysis for the report.
// Throws std::invalid_argument for a name that is not known or a solver
// this build does not have.
Analysis choose_analysis(const AnalysisChoice& c, std::string& words);

// "huber,DELTA" with DELTA > 0.
bool parse_loss(const std::string& text, double& delta);

// The rows of a measured CSV text checked against m: its nodes, and for a
// transient the span of output times of its run at the starting values
// (that run's failure is reported with line 0).  False with the fault.
bool measured_for(const DeckModel& m, const std::string& text, std::vector<Measurement>& rows,
                  MeasuredError& e);

}  // namespace zef::fit
