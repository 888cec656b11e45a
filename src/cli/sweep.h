// zef1 sweep: a parameter study of a template deck over a table of cases,
// run on this machine or handed to GNU parallel or Slurm, and its table of
// results.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace zef::cli {

struct SweepOptions {
    std::string templ;
    std::string cases;
    std::string dir;         // -o
    int jobs = 0;            // 0: one per processor
    bool processes = false;  // each case in a process of its own, not a thread of this one
    std::string nodes;       // as typed; empty when not given
    bool emit = false;
    std::string sshloginfile;
    int throttle = 100;             // Slurm array tasks running at once
    std::string program;            // the zef1 the emitted jobs run
    std::string collect;            // --collect DIR
    std::string run_case;           // --case DECK: one case of an emitted study
    int analysis = 0;               // 1 steady, 2 transient, 0 not given
    std::vector<std::string> pass;  // the case's options, after --steady or --transient
    bool quiet = false;
    // Whether a case's command line (zef1 steady|transient ROOT.INP
    // OPTIONS...) is good usage; false with the reason.
    std::function<bool(const std::vector<std::string>&, std::string&)> check_case;
};

// The sweep's own arguments end at --steady or --transient (or at "--"
// followed by steady or transient): what follows is the case's command
// line, kept as it is.  Returns the count of leading arguments left for
// the option parser; argc when argv holds no sweep.
int split_sweep_arguments(int argc, const char* const* argv, SweepOptions& o);

int run_sweep(const SweepOptions& o, std::ostream& out, std::ostream& err);

}  // namespace zef::cli
