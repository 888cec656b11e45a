// The values a correlation adjusts, as the command line gives them.
//
//   --param NAME=START[,LOW,HIGH]   a {NAME} placeholder of the template, or
//                                   the name of a --scale; LOW or HIGH may be
//                                   left empty for no bound on that side
//   --param NAME=VALUE              (sensitivities: the value only)
//   --scale NAME=WHAT:ITEMS         a factor on values already in the deck:
//                                   conductor:K (the K-th conductor, deck order),
//                                   capacitance:N (node N), heat:K (the K-th
//                                   heat load); several items or ranges joined
//                                   by '+' share one factor (conductor:12-14+20)
//
// A placeholder is checked as zef1 sweep checks it when the engine reads the
// template; here the names are matched up: every placeholder has a --param,
// every --param names a placeholder or a scale, no name is given twice, and
// a start lies within its bounds.
#pragma once

#include <limits>
#include <string>
#include <vector>

namespace zef::fit {

struct Parameter {
    std::string name;
    double start = 0.0;
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
};

enum class ScaleOf { Conductor, Capacitance, Heat };

struct Scale {
    std::string name;
    ScaleOf of = ScaleOf::Conductor;
    std::vector<int> items;  // conductor or heat load indices (1-based), or node numbers
};

// One --param; bounds only where bounds_allowed.  False with the reason.
bool parse_parameter(const std::string& text, bool bounds_allowed, Parameter& p, std::string& why);

// One --scale.  False with the reason.
bool parse_scale(const std::string& text, Scale& s, std::string& why);

// The names matched up with the template's placeholders (see above).
bool check_parameters(const std::vector<Parameter>& params, const std::vector<Scale>& scales,
                      const std::vector<std::string>& placeholders, std::string& why);

// "conductor:12-14+20" and the like, as --scale takes it.
std::string scale_text(const Scale& s);

}  // namespace zef::fit
