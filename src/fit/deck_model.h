// A template deck and its parameters as a model of the measurements: the
// engine solves the deck made from each vector of values, in this process.
//
// Values are in the order of the --param options.  A placeholder's value
// goes into its field of the template; a scale's value multiplies the
// values its items have in the deck made from the starting values.
#pragma once

#include <zef1/engine.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/measured.h"
#include "fit/params.h"

namespace zef::fit {

struct Analysis {
    bool transient = false;
    zef1::SteadyOptions steady;
    zef1::TransientOptions transient_options;
};

// Where a temperature is wanted: a node, at a time of a transient.
struct Probe {
    double time = 0.0;
    int node = 0;
};

class DeckModel {
public:
    // Throws std::invalid_argument when a scale names an item the deck does
    // not have, zef1::DeckError when the deck made from the starting values
    // is rejected.
    DeckModel(zef1::Template t, std::vector<Parameter> params, std::vector<Scale> scales,
              Analysis a);

    const std::vector<Parameter>& parameters() const { return params_; }
    const std::vector<Scale>& scales() const { return scales_; }
    const Analysis& analysis() const { return analysis_; }
    std::vector<double> start() const;
    // The deck's node numbers, in its order.
    const std::vector<int>& nodes() const { return nodes_; }

    // The values of the template's placeholders among values.
    std::map<std::string, double> placeholder_values(const std::vector<double>& values) const;
    zef1::Deck deck(const std::vector<double>& values) const;
    // The solve of the deck at values, with the probes' times as output
    // times of a transient.  Throws what the engine throws.
    zef1::Result solve(const std::vector<double>& values, const std::vector<Probe>& probes) const;

    // The temperature at each probe; false with the reason when the deck
    // cannot be made or solved, or the run has no output at a probe's time.
    // Thread-safe.
    bool temperatures(const std::vector<double>& values, const std::vector<Probe>& probes,
                      std::vector<double>& t, std::string& why) const;

    // The deck's text at values: the template with the placeholders'
    // values, and the scaled values in their fields.
    std::string fitted_text(const std::vector<double>& values) const;

private:
    zef1::Template template_;
    std::vector<Parameter> params_;
    std::vector<Scale> scales_;
    Analysis analysis_;
    std::vector<std::string> placeholders_;
    std::vector<std::vector<double>> base_;  // per scale, its items' values at the start
    std::vector<int> nodes_;
    std::unique_ptr<zef1::Deck> fixed_;  // the deck, when the template has no placeholders
};

// The relative step of the differences for an analysis: small for the
// Newton steady state, solved to the last digits, larger for the solvers
// whose temperatures carry more rounding or integration error.
double difference_step(const Analysis& a);

// The fit of m to rows: the model's temperatures at the rows' nodes and
// times against the rows' temperatures and sigmas, from the starts and
// within the bounds of m's parameters.  m must outlive the problem.
Problem fit_problem(const DeckModel& m, const std::vector<Measurement>& rows, int threads = 0);

}  // namespace zef::fit
