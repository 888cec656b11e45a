// zef1 fit and zef1 sensitivity: model correlation from the command line.
//
// Both take a template deck (zef1 sweep's {NAME} placeholders, or a plain
// deck with --scale), its values as --param options, and the analysis as
// --steady or --transient with the options of zef1 steady or zef1
// transient.  They run in the correlation program zef1-fit, which zef1
// starts in its place; where that program is missing (built without Ceres
// Solver, or not installed) both say so and end with status 69, as an
// extended solver asked of a build without them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/cli.h"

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
    // Whether one of them was given.
    bool given() const;
    // "zef1 fit" or "zef1 sensitivity", for messages.
    const char* name() const;
    // Runs the one of them that was given with fit; -1 when neither was.
    int run(bool quiet, FitRunner fit, std::ostream& out, std::ostream& err);

private:
    CLI::App* fit_ = nullptr;
    CLI::App* sensitivity_ = nullptr;
    FitOptions fit_options_, sensitivity_options_;
};

// The runner of zef1-fit (fit_run.cpp).
int run_correlation(const FitOptions& o, std::ostream& out, std::ostream& err);

// Replaces this program by zef1-fit with the same arguments: beside this
// program, then where it is installed.  Returns only when that cannot be
// done, having said why: status 69.
int hand_off_correlation(const char* name, int argc, const char* const* argv, std::ostream& out,
                         std::ostream& err);

}  // namespace zef::cli
