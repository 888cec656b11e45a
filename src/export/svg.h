// A transient plotted as a self-contained SVG line chart: temperature
// against time for chosen nodes, the title above, axes with round-number
// ticks and labels with units, one colour per node from a palette that
// colour-blind readers can tell apart (dashes tell apart the nodes after
// the eighth), a legend with the node numbers (and names, when known), and
// a break in a line where an orbit starts again (a time not later than the
// one before).  The time axis spans the data, from its first time to its
// last.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "export/plotdata.h"

namespace zef::exporter {

// The chart's layout in pixels, shared with the tests that render it.
struct SvgLayout {
    static constexpr int width = 860;
    static constexpr int height = 520;
    static constexpr int left = 80;  // plot area
    static constexpr int top = 50;
    static constexpr int right = 680;
    static constexpr int bottom = 460;
    static constexpr int legend_left = 700;  // legend column
};

// Round-number ticks covering [lo, hi]: about target of them, each 1, 2 or
// 5 times a power of ten; lo and hi are widened to the outer ticks.
std::vector<double> nice_ticks(double& lo, double& hi, int target);

void write_svg(std::ostream& out, const PlotData& p, const std::vector<int>& columns, bool celsius,
               const std::string& title);

// The words of a chart beyond its title: the units its axes name (empty:
// "deck time units", and the deck's scale or degrees C), and the node names
// its legend shows beside the numbers.
struct SvgWords {
    std::string title;
    std::string time_unit;
    std::string temperature_unit;
    std::map<int, std::string> names;
};
void write_svg(std::ostream& out, const PlotData& p, const std::vector<int>& columns, bool celsius,
               const SvgWords& words);

}  // namespace zef::exporter
