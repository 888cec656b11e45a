// The fit and its covariance on models whose answers are known in closed
// form: a straight line (ordinary least squares) and a chain of two
// conductances to a boundary node at 20 degrees, heated at its end.
#include "fit/fit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zef::fit {
namespace {

// As a low or high limit it means that the value is not bounded on that side.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A problem without bounds and with every sigma 1, so weighted and plain residuals are the same
// and the closed forms need no weights. The sizes are read from p.start after its move and from
// measured before its move; swapping those steps would give empty vectors.
Problem problem(std::vector<double> start, Model model, std::vector<double> measured) {
    Problem p;
    for (std::size_t j = 0; j < start.size(); ++j) p.names.push_back("P" + std::to_string(j + 1));
    p.start = std::move(start);
    p.low.assign(p.start.size(), -kInf);
    p.high.assign(p.start.size(), kInf);
    p.sigma.assign(measured.size(), 1.0);
    p.measured = std::move(measured);
    p.model = std::move(model);
    return p;
}

// y = a + b x at x = 0..9 with fixed scatter.
const std::vector<double> kScatter = {0.3, -0.5, 0.1, 0.8, -0.2, -0.9, 0.4, 0.0, -0.3, 0.6};
// Linear in both values and never failing, so least squares has one exact answer to compare with.
Model line() {
    return [](const std::vector<double>& p, std::vector<double>& t, std::string&) {
        t.resize(10);
        for (int k = 0; k < 10; ++k) t[static_cast<std::size_t>(k)] = p[0] + p[1] * k;
        return true;
    };
}

TEST(Fit, StraightLineMatchesOrdinaryLeastSquares) {
    std::vector<double> y;
    for (int k = 0; k < 10; ++k) y.push_back(2.0 + 0.5 * k + kScatter[static_cast<std::size_t>(k)]);
    const FitResult r = fit(problem({0.0, 0.0}, line(), y), {});
    ASSERT_EQ(r.status, FitStatus::Converged) << r.message;
    // The textbook sums about the mean: for x = 0..9 the mean is 4.5 and sxx comes to 82.5.
    double xm = 4.5, ym = 0, sxx = 0, sxy = 0;
    for (double v : y) ym += v / 10;
    for (int k = 0; k < 10; ++k) {
        sxx += (k - xm) * (k - xm);
        sxy += (k - xm) * (y[static_cast<std::size_t>(k)] - ym);
    }
    const double b = sxy / sxx, a = ym - b * xm;
    double rss = 0;
    for (int k = 0; k < 10; ++k) rss += std::pow(y[static_cast<std::size_t>(k)] - a - b * k, 2);
    // Ten points less two fitted values leave 8 degrees of freedom. The rms further down divides
    // the same sum by all 10 points.
    const double s2 = rss / 8;
    EXPECT_NEAR(r.values[0], a, 1e-8);
    EXPECT_NEAR(r.values[1], b, 1e-8);
    EXPECT_NEAR(r.residual_variance, s2, 1e-8);
    // The 0.1 is 1/n for ten points; with 4.5^2/82.5 = 0.245 the bracket is 0.345. The intercept
    // is less certain than the slope alone would suggest because x = 0 lies away from the mean.
    EXPECT_NEAR(r.errors[0], std::sqrt(s2 * (0.1 + xm * xm / sxx)), 1e-8);
    EXPECT_NEAR(r.errors[1], std::sqrt(s2 / sxx), 1e-8);
    // Entry 1 is the off-diagonal one of the 2 by 2 matrix, here about -0.84: a steeper line
    // through the same points must start lower.
    EXPECT_NEAR(r.correlation[1], -xm / std::sqrt(sxx * (0.1 + xm * xm / sxx)), 1e-8);
    EXPECT_DOUBLE_EQ(r.correlation[0], 1.0);
    EXPECT_NEAR(r.rms_after, std::sqrt(rss / 10), 1e-9);
    EXPECT_TRUE(r.warnings.empty());
    EXPECT_FALSE(r.singular);
}

// Node 3 heated by Q(k) through G2 to node 2, through G1 to node 1 at 20.
const double kLoads[] = {1.0, 2.0, 5.0};
// All the heat passes both conductances, so node 2 stands q/G1 above 20 and node 3 a further q/G2.
// The flag is captured by value because the returned model outlives this call. With the middle
// sensor there are six temperatures, without it three.
Model chain(bool middle_sensor) {
    return [=](const std::vector<double>& p, std::vector<double>& t, std::string& why) {
        // Fails as a solve can: it returns false with the reason in why and leaves t alone. The
        // test of failed solves looks for this text in the fit's message.
        if (p[0] <= 0 || p[1] <= 0) {
            why = "a conductance is not positive";
            return false;
        }
        t.clear();
        for (double q : kLoads) {
            if (middle_sensor) t.push_back(20 + q / p[0]);
            t.push_back(20 + q / p[0] + q / p[1]);
        }
        return true;
    };
}

// The chain's own temperatures at known values: 0.2 and 3 under load 1 give 25 and 25.33. The
// model's result is not looked at, so both conductances must be positive or the vector comes back
// empty.
std::vector<double> chain_measured(bool middle_sensor, double g1, double g2) {
    std::vector<double> t;
    std::string why;
    chain(middle_sensor)({g1, g2}, t, why);
    return t;
}

TEST(Fit, NoiseFreeChainRecoveredFromAFarStart) {
    const FitResult r = fit(problem({1.0, 1.0}, chain(true), chain_measured(true, 0.2, 3.0)), {});
    ASSERT_EQ(r.status, FitStatus::Converged) << r.message;
    EXPECT_NEAR(r.values[0], 0.2, 0.2 * 1e-8);
    EXPECT_NEAR(r.values[1], 3.0, 3.0 * 1e-8);
    EXPECT_GT(r.rms_before, 1.0);
    EXPECT_LT(r.rms_after, 1e-9);
    // The problem supplies a model but no derivatives, so they cost solves beyond the one for each
    // iteration.
    EXPECT_GT(r.evaluations, r.iterations);
    EXPECT_EQ(r.before.size(), 6u);
}

// Node 3 alone shows 20 + q (1/G1 + 1/G2). Three loads give three readings of that one sum, so
// many pairs fit equally well.
TEST(Fit, ConductorsInSeriesSeenOnlyAtTheEndsAreReportedSingular) {
    const FitResult r = fit(problem({1.0, 2.0}, chain(false), chain_measured(false, 0.5, 1.5)), {});
    EXPECT_TRUE(r.singular);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_EQ(r.warnings[0], "the sensors cannot tell P1 and P2 apart (singular covariance)");
    // Not a number, rather than some large figure, marks a standard error that can't be had from a
    // singular covariance.
    EXPECT_TRUE(std::isnan(r.errors[0]) && std::isnan(r.errors[1]));
    // What the sensors see is fixed: the series conductance.
    EXPECT_NEAR(1 / r.values[0] + 1 / r.values[1], 1 / 0.5 + 1 / 1.5, 1e-7);
}

// The true G1 of 0.2 lies below its low bound of 0.25, so the fit has to end on the bound. In
// at_bound, -1 marks a value held at its low bound and 0 one that is free.
TEST(Fit, BoundsHoldAndAreReported) {
    Problem p = problem({0.28, 1.0}, chain(true), chain_measured(true, 0.2, 3.0));
    p.low = {0.25, 0.1};
    p.high = {0.3, 10.0};
    const FitResult r = fit(p, {});
    EXPECT_NE(r.status, FitStatus::Failed) << r.message;
    EXPECT_DOUBLE_EQ(r.values[0], 0.25);
    EXPECT_EQ(r.at_bound, (std::vector<int>{-1, 0}));
}

TEST(Fit, HuberLossDiscountsASensorThatLies) {
    std::vector<double> y;
    for (int k = 0; k < 10; ++k)
        y.push_back(2.0 + 0.5 * k + 0.1 * kScatter[static_cast<std::size_t>(k)]);
    // An error of 300 sigma at x = 7. It tilts the ordinary line by 2.5 * 30 / 82.5 = 0.91, well
    // past the 0.5 asked of the plain fit, while Huber's loss grows only linearly for large
    // residuals and limits the pull.
    y[7] += 30;
    Problem p = problem({0.0, 0.0}, line(), y);
    p.sigma.assign(10, 0.1);
    const FitResult plain = fit(p, {});
    const FitResult robust = fit(p, FitOptions{100, 1.0});
    ASSERT_EQ(robust.status, FitStatus::Converged) << robust.message;
    EXPECT_GT(std::fabs(plain.values[1] - 0.5), 0.5);
    EXPECT_LT(std::fabs(robust.values[1] - 0.5), 0.05);
}

TEST(Fit, FailedSolvesAndTheIterationLimit) {
    // The start itself can't be solved, so the fit has nothing to step back to: it ends after one
    // evaluation and passes on the model's reason.
    Problem bad = problem({-1.0, 1.0}, chain(true), chain_measured(true, 0.2, 3.0));
    const FitResult r = fit(bad, {});
    EXPECT_EQ(r.status, FitStatus::Failed);
    EXPECT_NE(r.message.find("a conductance is not positive"), std::string::npos) << r.message;
    EXPECT_EQ(r.evaluations, 1);

    // From 20, far from 0.2 and 3, two iterations are not enough. That is reported as not
    // converged, a different status from a failed solve.
    const FitResult cut =
        fit(problem({20.0, 20.0}, chain(true), chain_measured(true, 0.2, 3.0)), FitOptions{2, 0.0});
    EXPECT_EQ(cut.status, FitStatus::NotConverged) << cut.message;
}

// At (3, 2) the derivatives of p0^2 and p0 p1 are 6, 0 and 2, 3, stored by temperature and then by
// value. A one-sided difference with a single step would miss 6 by about the step; second-order
// formulas are exact here.
TEST(Differences, OneSidedAtABoundAndExactForQuadratics) {
    const Model quad = [](const std::vector<double>& p, std::vector<double>& t, std::string&) {
        t = {p[0] * p[0], p[0] * p[1]};
        return true;
    };
    for (double low : {-kInf, 3.0}) {  // central, then forward from the bound
        SCOPED_TRACE(low);
        const std::vector<double> p = {3.0, 2.0};
        std::vector<double> t0, d;
        std::string why;
        quad(p, t0, why);
        long evaluations = 0;
        // The second value sits on its high bound of 2 in both passes, so its steps can only go
        // down. Only the first value changes from central to forward.
        ASSERT_TRUE(differences(quad, p, t0, Stencil{{low, -kInf}, {kInf, 2.0}, 1e-3, 2}, d,
                                evaluations, why));
        // Two solves for each of the two values, central or one-sided: the one-sided formula takes
        // its third point from t0, which was solved beforehand and is not counted.
        EXPECT_EQ(evaluations, 4);
        EXPECT_NEAR(d[0], 6.0, 1e-9);
        EXPECT_NEAR(d[1], 0.0, 1e-9);
        EXPECT_NEAR(d[2], 2.0, 1e-9);
        EXPECT_NEAR(d[3], 3.0, 1e-9);
    }
}

}  // namespace
}  // namespace zef::fit
