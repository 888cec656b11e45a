// Correlation of decks through the engine: values recovered from their own
// temperatures, within their standard errors from noisy ones, the warning
// for values the sensors cannot tell apart, and sensitivities against the
// closed form of two conductors in series.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "fit/correlation_models.h"
#include "fit/sensitivity.h"

namespace zef::fit {
namespace {

using zef_test::instrument;
using zef_test::kSensors;
using zef_test::series;

const std::vector<double>& kTrue = zef_test::kInstrumentTrue;

std::vector<Measurement> measured(const DeckModel& m, const std::vector<double>& values,
                                  const std::vector<int>& nodes, double noise, unsigned seed,
                                  const std::vector<double>& times = {0.0}) {
    std::mt19937 rng(seed);
    return zef_test::measured(m, values, nodes, noise, rng, times);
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
    const DeckModel m = zef_test::mass();
    const std::vector<double>& truth = zef_test::kMassTrue;
    const FitResult r =
        fit(fit_problem(m, measured(m, truth, {1, 2, 3, 4}, 0.05, 7, zef_test::mass_times())), {});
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
    // 4 W through G1 then G2 to 0 degrees: T1 = 4/G1 + 4/G2, T2 = 4/G2;
    // from the Newton system, to its rounding.
    EXPECT_TRUE(t.newton);
    EXPECT_NEAR(t.temperatures[0], 10.0, 1e-5);
    const double want[] = {-16.0, -1.0, 0.0, -1.0, 0.0, 0.0};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(t.d[k], want[k], 1e-9) << k;
}

// The derivatives from the Newton system at the solution against central
// differences of solves, on every node of the instrument (two conductances
// and a heat load by placeholder, the radiators by scale), and the fit on
// them; then the analyses that have no Newton system to take them from.
// The radiators' scale starts at 0.9: the values are still set in place.
TEST(Sensitivity, NewtonSystemAgreesWithCentralDifferences) {
    const DeckModel m = instrument(kTrue);
    ASSERT_TRUE(m.newton_derivatives());
    std::vector<Probe> probes;
    for (int n : m.nodes()) probes.push_back({0.0, n});
    std::vector<double> t, d, d2;
    std::string why;
    ASSERT_TRUE(m.derivatives(kTrue, probes, t, d, why)) << why;
    ASSERT_EQ(d.size(), probes.size() * 4);
    const Model model = [&](const std::vector<double>& p, std::vector<double>& out,
                            std::string& w) { return m.temperatures(p, probes, out, w); };
    const double inf = std::numeric_limits<double>::infinity();
    const Stencil s{std::vector<double>(4, -inf), std::vector<double>(4, inf), 1.0E-3, 0};
    long evaluations = 0;
    ASSERT_TRUE(differences(model, kTrue, t, s, d2, evaluations, why)) << why;
    for (std::size_t j = 0; j < 4; ++j) {
        double largest = 0.0;
        for (std::size_t k = 0; k < probes.size(); ++k)
            largest = std::max(largest, std::fabs(d2[k * 4 + j]));
        ASSERT_GT(largest, 0.0) << j;
        for (std::size_t k = 0; k < probes.size(); ++k)
            EXPECT_NEAR(d[k * 4 + j], d2[k * 4 + j], 1.0E-4 * largest)
                << "node " << probes[k].node << " value " << j;
    }

    std::mt19937 rng(7);
    const std::vector<int> sensors(std::begin(kSensors), std::end(kSensors));
    const DeckModel start = instrument({1.0, 1.0, 15.0, 1.0});
    const FitResult r =
        fit(fit_problem(start, zef_test::measured(start, kTrue, sensors, 0.0, rng)), {});
    EXPECT_EQ(r.derivatives, "the Newton system at each solve");
    EXPECT_LE(r.evaluations, r.iterations + 3) << "a derivative is no solve";

    Analysis classic;
    const DeckModel plain =
        DeckModel::from_text(zef_test::series_template(), "SERIES", zef1::Limits::Classic,
                             {{"G1", 0.5}, {"G2", 2.0}}, {}, classic);
    EXPECT_FALSE(plain.newton_derivatives());
    SensitivityTable st;
    ASSERT_TRUE(sensitivities(plain, {0.5, 2.0}, {1}, kDifferenceStep, 0, st, why)) << why;
    EXPECT_FALSE(st.newton);
    EXPECT_NEAR(st.d[0], -16.0, 1e-2);
}

}  // namespace
}  // namespace zef::fit
