// The command line of zef1: every job of the menu without its dialogue.
//
// Each subcommand answers the dialogue of its menu entry from its options
// through a scripted terminal and runs the same routines (the deck reader,
// the solvers, the output routines, the post-processors, the board
// builder), so the files it writes are those of the menu byte for byte.
// The screen never reaches the user: errors and warnings come as
// "FILE:LINE: error: message" on standard error, a short summary on
// standard output, and the exit status says how the run ended (exit.h).
#pragma once

#include <iosfwd>
#include <string>

namespace zef::cli {

struct FitOptions;

// Runs zef1 fit or zef1 sensitivity once their options are read.
using FitRunner = int (*)(const FitOptions& o, std::ostream& out, std::ostream& err);

// Runs the command line; returns the exit status.  Model correlation links
// Ceres Solver, which can only be linked dynamically, so it is a program of
// its own (zef1-fit, which passes its runner here): without a runner, zef1
// fit and zef1 sensitivity are checked as any subcommand and then handed to
// that program with the same arguments (fit_handoff.cpp).
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        FitRunner fit = nullptr);

// The same for a zef1 steady or zef1 transient command line run in folder
// (as -C would, but leaving the program's own folder alone), so that
// several run in threads of one program at once.
int run_in(const std::string& folder, int argc, const char* const* argv, std::ostream& out,
           std::ostream& err);

}  // namespace zef::cli
