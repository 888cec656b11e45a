// CSV per RFC 4180: fields separated by commas, records ended by CR LF, a
// field quoted when it holds a comma, a quote, CR or LF, its quotes doubled.
// Numbers are written in the shortest form that reads back to the same
// single-precision value.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "export/plotdata.h"

namespace zef::exporter {

std::string csv_field(std::string_view text);
std::string shortest(float v);
void csv_record(std::ostream& out, const std::vector<std::string>& fields);

// "time,<node>,..." then one row per plot time.
void write_plot_csv(std::ostream& out, const PlotData& p, const std::vector<int>& columns,
                    bool celsius);
// "node,temperature" then one row per node.
void write_fin_csv(std::ostream& out, const FinData& f, const std::vector<int>& indices,
                   bool celsius);

}  // namespace zef::exporter
