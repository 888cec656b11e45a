// zef1 steady and zef1 transient: menu entries 1 and 2 without the dialogue.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace zef::cli {

struct AnalysisOptions {
    int type = 1;  // 1 steady state, 2 transient
    std::string deck;
    std::string init;
    int no_mass_sweeps = 0;
    bool quiet = false;
    bool newton = false;    // steady: --solver newton
    bool implicit = false;  // transient: --method implicit
    // --rtol, --atol (-1: not given, the integrator's own), --max-step
    double rtol = -1, atol = -1, max_step = 0.0;
    bool tolerances = false;  // one of them given
    std::string linear;  // --linear: transient dense|sparse, steady also krylov; empty to choose
    bool large = false;  // --large: the large program limits in force
    bool solver_given = false;  // steady: --solver given (else newton with --large)
    bool strict = false;        // --strict: the deck's warnings are errors
    std::string nodes;          // transient: --nodes, the nodes whose extremes are shown
    // The folder the run takes relative paths from, in place of the
    // program's own (one of several runs at once in one program); no
    // progress bar is drawn.
    std::string folder;
};

// A deck named on the command line: ROOT or ROOT.INP in any folder.
struct DeckFile {
    std::string root;
    std::filesystem::path dir;    // as given, empty for the current folder
    std::filesystem::path found;  // the file, found by its name in any case
    std::string shown;            // its name in diagnostics
    std::vector<std::string> lines;
};
// Finds and reads the deck (relative to folder, when given, instead of the
// program's own); kExitOk, or the status of the error reported.
int find_deck(const std::string& given, const char* what, DeckFile& deck, std::ostream& err,
              const std::string& folder = "");

// zef1 check: reads and checks a deck as the analysis of type 1 or 2 would,
// in a scratch folder, writing nothing beside it.
struct CheckOptions {
    std::string deck;
    std::string init;
    int type = 2;
    bool large = false;
    bool strict = false;
    bool quiet = false;
};
int run_check(const CheckOptions& o, std::ostream& out, std::ostream& err);

// Whether this build has the extended solvers (SUNDIALS and KLU were found
// when it was built).
bool have_extended();

int run_analysis(const AnalysisOptions& o, std::ostream& out, std::ostream& err);

// zef1 limits: the title screen's program limits, classic or large, as
// lines of text.
int run_limits(bool large, std::ostream& out);

}  // namespace zef::cli
