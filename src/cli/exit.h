// Exit statuses of zef1, one table for the menu and the command line.  The
// menu's own stops keep the numbers of fortio's ProgramStop (1, 2, 3) and
// the internal error 4; the command line adds the rest.
#pragma once

#include "fortio/units.h"

namespace zef::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRejected = fortio::kStopFatal;   // deck rejected, or a stopping condition
inline constexpr int kExitWrite = fortio::kStopIoFailure;  // a file could not be created or written
inline constexpr int kExitEndOfInput =
    fortio::kStopEndOfInput;                 // console input ended at a question (menu)
inline constexpr int kExitInternal = 4;      // a fault of the program itself
inline constexpr int kExitCannotGoOn = 5;    // the run could not go on
inline constexpr int kExitNotConverged = 6;  // steady state short of its criterion
inline constexpr int kExitUsage = 64;        // wrong usage
inline constexpr int kExitNoInput = 66;      // an input file missing or unreadable
inline constexpr int kExitNoExtended = 69;   // an extended solver asked of a build without them

// The table as --help shows it.
inline constexpr const char* kExitTable =
    "Exit status:\n"
    "  0   success\n"
    "  1   the deck was rejected (errors listed, or a read error), or a condition stopped the "
    "program\n"
    "  2   a file could not be created or written\n"
    "  3   the console input ended at a question (menu only)\n"
    "  4   internal error\n"
    "  5   the run could not go on (unsolvable network, no-mass nodes not balanced,\n"
    "      a temperature no longer finite)\n"
    "  6   the steady state did not converge within MAX ITERATIONS (results written, warning "
    "shown)\n"
    "  64  wrong usage\n"
    "  66  an input file missing or unreadable\n"
    "  69  --solver newton or --method implicit asked of a build without the extended solvers\n"
    "  128+N  stopped by signal N (130 for Ctrl-C)\n";

}  // namespace zef::cli
