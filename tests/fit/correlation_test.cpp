// Correlation of decks through the engine: values recovered from their own
// temperatures, within their standard errors from noisy ones, the warning
// for values the sensors cannot tell apart, and sensitivities against the
// closed form of two conductors in series.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "fit/correlation_deck.h"
#include "fit/deck_model.h"
#include "fit/sensitivity.h"

namespace zef::fit {
namespace {

using zef_test::kSensors;

Scale scale(const std::string& text) {
    Scale s;
    std::string why;
    EXPECT_TRUE(parse_scale(text, s, why)) << why;
    return s;
}

Analysis steady() {
    Analysis a;
    a.steady.newton = true;
    return a;
}

// The instrument with the starting values given, its true values GA 1.2,
// GB 0.8, Q 20, EPS 0.9.
const std::vector<double> kTrue = {1.2, 0.8, 20.0, 0.9};
DeckModel instrument(const std::vector<double>& start) {
    const std::vector<std::string> names = {"GA", "GB", "Q", "EPS"};
    std::vector<Parameter> ps;
    for (std::size_t j = 0; j < 4; ++j) ps.push_back({names[j], start[j], 0.01, 100.0});
    return DeckModel::from_text(zef_test::correlation_template(), "INSTR", zef1::Limits::Classic,
                                ps, {scale(std::string("EPS=") + zef_test::kPlateBRadiators)},
                                steady());
}

DeckModel series(std::vector<Parameter> ps) {
    return DeckModel::from_text(zef_test::series_template(), "SERIES", zef1::Limits::Classic, ps,
                                {}, steady());
}

std::vector<Measurement> measured(const DeckModel& m, const std::vector<double>& values,
                                  const std::vector<int>& nodes, double noise, unsigned seed,
                                  const std::vector<double>& times = {0.0}) {
    std::vector<Probe> probes;
    for (double t : times)
        for (int n : nodes) probes.push_back({t, n});
    std::vector<double> temps;
    std::string why;
    EXPECT_TRUE(m.temperatures(values, probes, temps, why)) << why;
    std::mt19937 rng(seed);
    std::normal_distribution<double> scatter(0.0, noise);
    std::vector<Measurement> rows;
    for (std::size_t k = 0; k < probes.size(); ++k)
        rows.push_back({probes[k].time, probes[k].node, temps[k] + (noise > 0 ? scatter(rng) : 0.0),
                        noise > 0 ? noise : 1.0, static_cast<int>(k) + 2});
    return rows;
}

TEST(Correlation, TheScaledConductorsAreThePlateRadiators) {
    const zef1::Deck d = zef1::Template::from_text(zef_test::correlation_template(), "INSTR")
                             .deck({{"GA", 1}, {"GB", 1}, {"Q", 1}});
    const std::vector<zef1::Conductor> c = d.conductors();
    ASSERT_EQ(c.size(), 382u);
    EXPECT_EQ(c[0].kind, zef1::ConductorKind::Radiation);
    EXPECT_EQ(c[0].node_a, 71);
    EXPECT_EQ(c[62].node_a, 133);
    EXPECT_EQ(c[63].node_a, 1);
    EXPECT_EQ(c[133].kind, zef1::ConductorKind::Linear);
}

TEST(Correlation, NoiseFreeInstrumentRecoveredToTheLastDigits) {
    const DeckModel m = instrument({0.5, 2.0, 10.0, 0.5});
    const std::vector<int> sensors(std::begin(kSensors), std::end(kSensors));
    const FitResult r = fit(fit_problem(m, measured(m, kTrue, sensors, 0.0, 0)), {});
    ASSERT_EQ(r.status, FitStatus::Converged) << r.message;
    for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(r.values[j], kTrue[j], 1e-5 * kTrue[j]) << j;
    EXPECT_TRUE(r.warnings.empty());
}

TEST(Correlation, NoisyInstrumentWithinThreeStandardErrors) {
    const DeckModel m = instrument({1.0, 1.0, 15.0, 1.0});
    const std::vector<int> sensors(std::begin(kSensors), std::end(kSensors));
    for (unsigned seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        const FitResult r = fit(fit_problem(m, measured(m, kTrue, sensors, 0.1, seed)), {});
        ASSERT_EQ(r.status, FitStatus::Converged) << r.message;
        for (std::size_t j = 0; j < 4; ++j) {
            EXPECT_GT(r.errors[j], 0.0);
            EXPECT_LT(std::fabs(r.values[j] - kTrue[j]), 3 * r.errors[j]) << j;
        }
        EXPECT_LT(r.rms_after, 0.2);
    }
}

TEST(Correlation, TransientMassAndConductanceFromFiftyTimesAtFourSensors) {
    Analysis a;
    a.transient = true;
    a.transient_options.implicit = true;
    a.transient_options.rtol = 1e-8;
    a.transient_options.atol = 1e-7;
    const DeckModel m =
        DeckModel::from_text(zef_test::transient_template(), "MASS", zef1::Limits::Classic,
                             {{"C", 300.0, 10.0, 10000.0}, {"G", 1.0, 0.01, 100.0}}, {}, a);
    std::vector<double> times;
    for (int k = 1; k <= 50; ++k) times.push_back(80.0 * k);
    const std::vector<double> truth = {1000.0, 0.3};
    const FitResult r = fit(fit_problem(m, measured(m, truth, {1, 2, 3, 4}, 0.05, 7, times)), {});
    ASSERT_EQ(r.status, FitStatus::Converged) << r.message;
    for (std::size_t j = 0; j < 2; ++j)
        EXPECT_LT(std::fabs(r.values[j] - truth[j]), 3 * r.errors[j]) << j;
}

TEST(Correlation, ConductorsInSeriesSeenAtTheEndsAreWarnedOf) {
    const DeckModel m = series({{"G1", 1.0, 0.01, 100.0}, {"G2", 2.0, 0.01, 100.0}});
    const FitResult r = fit(fit_problem(m, measured(m, {0.5, 1.5}, {1, 3}, 0.0, 0)), {});
    ASSERT_FALSE(r.warnings.empty());
    bool named = false;
    for (const std::string& w : r.warnings)
        named = named || w.find("cannot tell G1 and G2 apart") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST(Sensitivity, SeriesConductorsAgainstTheClosedForm) {
    const DeckModel m = series({{"G1", 0.5}, {"G2", 2.0}});
    SensitivityTable t;
    std::string why;
    ASSERT_TRUE(sensitivities(m, {0.5, 2.0}, {1, 2, 3}, kDifferenceStep, 0, t, why)) << why;
    // 4 W through G1 then G2 to 0 degrees: T1 = 4/G1 + 4/G2, T2 = 4/G2.
    EXPECT_NEAR(t.temperatures[0], 10.0, 1e-5);
    const double want[] = {-16.0, -1.0, 0.0, -1.0, 0.0, 0.0};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(t.d[k], want[k], 1e-3 * std::fabs(want[k]) + 1e-4) << k;
}

}  // namespace
}  // namespace zef::fit
