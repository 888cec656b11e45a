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
};

int run_analysis(const AnalysisOptions& o, std::ostream& out, std::ostream& err);

}  // namespace zef::cli
