// The smallest transient with a closed form: one node of 25 J/K on a heat
// load of 15 W, tied to a sink at 20 degrees by 0.3 W/K, for 600 s:
// T = 20 + 50 (1 - exp(-0.3 t / 25)).  step: the TIME STEP field's text
// (a number, or a template's placeholder); powers: the records of the
// switched power block, if any.
#pragma once

#include <string>

namespace zef_test {

inline std::string one_node_deck(const std::string& step, const std::string& powers = "") {
    const std::string tail = "2222222222\n";
    std::string field = "          " + step;
    field = field.substr(field.size() - 10);
    return "ONE NODE AGAINST A SINK WITH A CONSTANT POWER\n" + tail +
           "       0.0     600.0     600.0       0.0    -273.0       0.0       0.0       0.0\n"
           "       0.0       0.0" +
           field + "    0    0    0    1    0    0    0\n" + tail +
           "    1      20.0      25.0NODE\n   -2      20.0       0.0SINK\n" + tail + tail + tail +
           "    1    2       0.3\n" + tail + tail + tail + tail + tail +
           "    1       1.0      15.0POWER\n" + tail + powers + tail;
}

}  // namespace zef_test
