// zef1 fit and zef1 sensitivity: model correlation from the command line.
//
// Both take a template deck (zef1 sweep's {NAME} placeholders, or a plain
// deck with --scale), its values as --param options, and the analysis as
// --steady or --transient with the options of zef1 steady or zef1
// transient.  Built without Ceres Solver, both say so and end with status
// 69, as an extended solver asked of a build without them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zef::cli {

struct FitOptions {
    bool sensitivity = false;  // zef1 sensitivity
    std::string templ;
    std::string measured;  // fit
    std::vector<std::string> params, scales;
    std::string dir = "fit";  // fit: -o
    std::string loss;         // fit: huber,DELTA
    int max_iterations = 50;  // fit
    std::string nodes;        // sensitivity
    std::string csv;          // sensitivity: --csv FILE
    int jobs = 0;             // threads; 0: one per processor
    bool steady = false, transient = false;
    std::string solver, method;  // "" for the default
    int no_mass_sweeps = 0;
    double rtol = -1, atol = -1, max_step = 0;
    bool large = false;
    bool quiet = false;
};

// The two subcommands on app, their options into the two records.
class FitCommands {
public:
    explicit FitCommands(CLI::App& app);
    // Runs the one of them that was given; -1 when neither was.
    int run(bool quiet, std::ostream& out, std::ostream& err);

private:
    CLI::App* fit_ = nullptr;
    CLI::App* sensitivity_ = nullptr;
    FitOptions fit_options_, sensitivity_options_;
};

int run_fit(const FitOptions& o, std::ostream& out, std::ostream& err);
int run_sensitivity(const FitOptions& o, std::ostream& out, std::ostream& err);

}  // namespace zef::cli
