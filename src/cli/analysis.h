// zef1 steady and zef1 transient: menu entries 1 and 2 without the dialogue.
#pragma once

#include <iosfwd>
#include <string>

namespace zef::cli {

struct AnalysisOptions {
    int type = 1;  // 1 steady state, 2 transient
    std::string deck;
    std::string init;
    int no_mass_sweeps = 0;
    bool quiet = false;
    bool newton = false;                                  // steady: --solver newton
    bool implicit = false;                                // transient: --method implicit
    double rtol = 1.0E-5, atol = 1.0E-4, max_step = 0.0;  // --rtol, --atol, --max-step
    bool tolerances = false;                              // one of them given
    bool large = false;         // --large: the large program limits in force
    bool solver_given = false;  // steady: --solver given (else newton with --large)
    // The folder the run takes relative paths from, in place of the
    // program's own (one of several runs at once in one program); no
    // progress bar is drawn.
    std::string folder;
};

// Whether this build has the extended solvers (SUNDIALS and KLU were found
// when it was built).
bool have_extended();

int run_analysis(const AnalysisOptions& o, std::ostream& out, std::ostream& err);

// zef1 limits: the title screen's program limits, classic or large, as
// lines of text.
int run_limits(bool large, std::ostream& out);

}  // namespace zef::cli
