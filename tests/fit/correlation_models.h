// The correlation decks as models of their sensors, and measurements made
// from them, for the tests and the figures alike.
#pragma once

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fit/correlation_deck.h"
#include "fit/deck_model.h"

namespace zef_test {

using zef::fit::Analysis;
using zef::fit::DeckModel;
using zef::fit::Measurement;
using zef::fit::Parameter;

// The instrument's true values: GA 1.2, GB 0.8, Q 20, EPS 0.9.
inline const std::vector<double> kInstrumentTrue = {1.2, 0.8, 20.0, 0.9};

inline Analysis newton() {
    Analysis a;
    a.steady.newton = true;
    return a;
}

// The instrument with the starting values given, each bounded to 0.01-100.
inline DeckModel instrument(const std::vector<double>& start) {
    const char* names[] = {"GA", "GB", "Q", "EPS"};
    std::vector<Parameter> ps;
    for (std::size_t j = 0; j < 4; ++j) ps.push_back({names[j], start[j], 0.01, 100.0});
    zef::fit::Scale eps;
    std::string why;
    zef::fit::parse_scale(std::string("EPS=") + kPlateBRadiators, eps, why);
    return DeckModel::from_text(correlation_template(), "INSTR", zef1::Limits::Classic, ps, {eps},
                                newton());
}

// The heated mass, its capacitance C and conductance G to fit (true 1000
// and 0.3), by the implicit transient solved tightly, with 50 output times.
inline const std::vector<double> kMassTrue = {1000.0, 0.3};
inline DeckModel mass() {
    Analysis a;
    a.transient = true;
    a.transient_options.implicit = true;
    a.transient_options.rtol = 1e-8;
    a.transient_options.atol = 1e-7;
    return DeckModel::from_text(transient_template(), "MASS", zef1::Limits::Classic,
                                {{"C", 300.0, 10.0, 10000.0}, {"G", 1.0, 0.01, 100.0}}, {}, a);
}
inline std::vector<double> mass_times() {
    std::vector<double> t;
    for (int k = 1; k <= 50; ++k) t.push_back(80.0 * k);
    return t;
}

inline DeckModel series(std::vector<Parameter> ps) {
    return DeckModel::from_text(series_template(), "SERIES", zef1::Limits::Classic, std::move(ps),
                                {}, newton());
}

// The model's temperatures at values for nodes at times, with normal noise
// of the given deviation (its sigma; 1 when there is none).
inline std::vector<Measurement> measured(const DeckModel& m, const std::vector<double>& values,
                                         const std::vector<int>& nodes, double noise,
                                         std::mt19937& rng,
                                         const std::vector<double>& times = {0.0}) {
    std::vector<zef::fit::Probe> probes;
    for (double t : times)
        for (int n : nodes) probes.push_back({t, n});
    std::vector<double> temps;
    std::string why;
    if (!m.temperatures(values, probes, temps, why)) throw std::runtime_error(why);
    // A normal distribution of no deviation is not defined: noise-free rows
    // draw nothing.
    std::normal_distribution<double> scatter(0.0, noise > 0 ? noise : 1.0);
    std::vector<Measurement> rows;
    for (std::size_t k = 0; k < probes.size(); ++k)
        rows.push_back({probes[k].time, probes[k].node, temps[k] + (noise > 0 ? scatter(rng) : 0.0),
                        noise > 0 ? noise : 1.0, static_cast<int>(k) + 2});
    return rows;
}

}  // namespace zef_test
