// The post-processors from the command line: zef1 tabulate (menu entry 5),
// compare (entry 4) and export (entry 6) through their dialogues, and the
// CSV and SVG writers of export --csv and plot.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/ranges.h"

namespace zef::cli {

struct PostOptions {
    std::vector<std::string> inputs;
    std::string output;
    std::string nodes;  // as typed; empty when not given
    bool celsius = false;
    bool csv = false;
    std::string title;
    bool quiet = false;
    // tabulate: the plot times the report holds, from and to as written in
    // the plot file, then every Nth of those
    std::optional<double> from, to;
    int every = 1;
    // plot: the deck whose node names the legend shows (default: the deck
    // beside the plot file, when there is one), the units the axes name
    std::string deck;
    std::string time_unit, temperature_unit;
};

int run_tabulate(const PostOptions& o, std::ostream& out, std::ostream& err);
int run_compare(const PostOptions& o, std::ostream& out, std::ostream& err);
int run_export(const PostOptions& o, std::ostream& out, std::ostream& err);
int run_plot(const PostOptions& o, std::ostream& out, std::ostream& err);

}  // namespace zef::cli
