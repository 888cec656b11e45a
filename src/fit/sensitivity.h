// Sensitivities: dT(node)/d(value) of a deck model at given values, and the
// same scaled by the value, dT/dp * 0.1 p: how many degrees a 10 % change of
// the value moves each node, the figure to choose what to correlate by.
//
// A Newton steady state's values set in place (DeckModel::derivatives)
// are differentiated on its Newton system at the solution, one solve in
// all; anything else by central differences.
//
// A steady table has one row per node; a transient one a row per node and
// output time of the run, the readable table showing the end of the run.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "fit/deck_model.h"

namespace zef::fit {

struct SensitivityTable {
    std::vector<std::string> names;
    std::vector<double> values;
    bool transient = false;
    std::vector<double> times;         // output times (steady: one)
    std::vector<int> nodes;            // the nodes of the table
    std::vector<double> temperatures;  // times x nodes, row-major
    std::vector<double> d;             // row (time, node) x value: dT/dp
    long evaluations = 0;
    bool newton = false;  // dT/dp from the Newton system, not by differences
};

// The table at values for nodes (empty: every node of the deck); false with
// the reason when a solve fails.
bool sensitivities(const DeckModel& m, const std::vector<double>& values, std::vector<int> nodes,
                   double step, int threads, SensitivityTable& t, std::string& why);

void write_sensitivity_csv(std::ostream& out, const SensitivityTable& t);
void write_sensitivity_text(std::ostream& out, const SensitivityTable& t, const std::string& what);

}  // namespace zef::fit
