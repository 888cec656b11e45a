// The figures of model correlation, and the files of its example:
//   corrfig template              the 140-node instrument template
//   corrfig measured NOISE SEED   its 12 sensors at the true values (GA 1.2,
//                                 GB 0.8, Q 20, EPS 0.9), with normal noise
//   corrfig fit NOISE SEED [N]    the fit of those sensors (as written, to
//                                 the millikelvin) from GA 1, GB 1, Q 15,
//                                 EPS 1 in this process: its seconds and
//                                 evaluations; with N, N such fits one
//                                 after the other, each on a model made
//                                 afresh, and the median of their seconds
//   corrfig figures [FITS]        noise-free recovery, FITS fits (default 50)
//                                 on fresh 0.1 K noise against their standard
//                                 errors, the transient fit, the series warning
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fit/correlation_models.h"

using namespace zef::fit;

namespace {

// Index j runs in this order through kTrue and through the values and errors of a fit, so the
// entries must not be reordered alone.
const std::vector<std::string> kNames = {"GA", "GB", "Q", "EPS"};
const std::vector<double>& kTrue = zef_test::kInstrumentTrue;
using zef_test::instrument;
using zef_test::measured;

// Passes the caller's own generator on, not a copy, so one rng can serve a whole run of
// measurements. The times move to the end of the argument list on the way to measured.
std::vector<Measurement> measure(const DeckModel& m, const std::vector<double>& values,
                                 const std::vector<int>& nodes, const std::vector<double>& times,
                                 double noise, std::mt19937& rng) {
    return measured(m, values, nodes, noise, rng, times);
}

const std::vector<int> kSensors(std::begin(zef_test::kSensors), std::end(zef_test::kSensors));

// The four experiments run in a fixed order on one generator. A fit that fails to converge is
// reported in the printout at most; the return value stays 0.
int figures(int fits) {
    // The fixed seed makes the noise repeat from run to run.
    std::mt19937 rng(2026);
    // These starting values are off from the true ones by factors of about 1.8 (EPS, 0.5 for 0.9)
    // to 2.5 (GB, 2.0 for 0.8), so recovering the truth takes a real search.
    const DeckModel m = instrument({0.5, 2.0, 10.0, 0.5});
    {
        // The sensors are computed at kTrue while m keeps its starting values, so the fit does not
        // begin at the answer.
        const FitResult r = fit(fit_problem(m, measure(m, kTrue, kSensors, {0.0}, 0.0, rng)), {});
        // Errors are taken relative to the true value so that Q, near 20, and EPS, below 1, count
        // alike: Q fitted as 20.002 gives 1e-4.
        double worst = 0;
        for (std::size_t j = 0; j < 4; ++j)
            worst = std::max(worst, std::fabs(r.values[j] - kTrue[j]) / kTrue[j]);
        std::printf(
            "noise-free: %s (%s),\n  %ld iterations, %ld evaluations, %.3f s, worst relative error "
            "%.2e\n",
            r.status == FitStatus::Converged ? "converged" : "NOT converged", r.message.c_str(),
            r.iterations, r.evaluations, r.seconds, worst);
    }
    // Indexed by parameter first and fit second, values[j][f], as the table below takes its
    // statistics along one parameter.
    std::vector<std::vector<double>> values(4), errors(4);
    int inside = 0, total = 0;
    std::vector<double> seconds;
    for (int f = 0; f < fits; ++f) {
        const DeckModel start = instrument({1.0, 1.0, 15.0, 1.0});
        const FitResult r =
            fit(fit_problem(start, measure(start, kTrue, kSensors, {0.0}, 0.1, rng)), {});
        seconds.push_back(r.seconds);
        for (std::size_t j = 0; j < 4; ++j) {
            values[j].push_back(r.values[j]);
            errors[j].push_back(r.errors[j]);
            // The comparison adds 1 or 0. A GA of 1.23 with a standard error of 0.02 is 0.03 off,
            // under 0.06, and counts as inside.
            inside += std::fabs(r.values[j] - kTrue[j]) < 3 * r.errors[j];
            ++total;
        }
    }
    // Sorting puts the median at size / 2; for an even count this is the upper of the two middle
    // times, the 26th of 50.
    std::sort(seconds.begin(), seconds.end());
    std::printf(
        "%d fits on 0.1 K noise: %d of %d values within 3 standard errors; median fit %.3f s\n",
        fits, inside, total, seconds[seconds.size() / 2]);
    std::printf("  value   true    mean fitted   spread (sd)   mean std error   error/spread\n");
    for (std::size_t j = 0; j < 4; ++j) {
        double mean = 0, se = 0, sd = 0;
        for (int f = 0; f < fits; ++f) {
            mean += values[j][f] / fits;
            se += errors[j][f] / fits;
        }
        // A second pass, because the deviations need the finished mean. Dividing by fits - 1 gives
        // the sample variance.
        for (int f = 0; f < fits; ++f) sd += std::pow(values[j][f] - mean, 2) / (fits - 1);
        sd = std::sqrt(sd);
        // The last column is near 1 when the standard errors the fit reports agree with the
        // scatter actually seen; above 1 they are too wide, below 1 too narrow.
        std::printf("  %-5s %6.3f   %11.6f   %11.6f   %14.6f   %12.3f\n", kNames[j].c_str(),
                    kTrue[j], mean, sd, se, se / sd);
    }

    const DeckModel tm = zef_test::mass();
    const std::vector<double> times = zef_test::mass_times();
    const std::vector<double>& truth = zef_test::kMassTrue;
    const FitResult tr =
        fit(fit_problem(tm, measure(tm, truth, {1, 2, 3, 4}, times, 0.05, rng)), {});
    std::printf("transient, 50 times x 4 sensors, 0.05 K noise: %s in %.3f s\n",
                tr.status == FitStatus::Converged ? "converged" : "NOT converged", tr.seconds);
    for (std::size_t j = 0; j < 2; ++j)
        std::printf("  %s true %g fitted %g +- %g (%.2f standard errors off)\n", j ? "G" : "C",
                    truth[j], tr.values[j], tr.errors[j],
                    std::fabs(tr.values[j] - truth[j]) / tr.errors[j]);

    // Two conductors in series act at their ends as one of G1 G2 / (G1 + G2). The true 0.5 and 1.5
    // give 0.375, and so do many other pairs, so the end temperatures cannot tell the two apart.
    const DeckModel sm = zef_test::series({{"G1", 1.0, 0.01, 100.0}, {"G2", 2.0, 0.01, 100.0}});
    const FitResult sr = fit(fit_problem(sm, measure(sm, {0.5, 1.5}, {1, 3}, {0.0}, 0.0, rng)), {});
    std::printf("series conductors seen at the ends:\n");
    for (const std::string& w : sr.warnings) std::printf("  warning: %s\n", w.c_str());
    return 0;
}

// The sensors of `corrfig measured`, as it writes them.
std::vector<Measurement> written(double noise, unsigned seed) {
    // A generator made afresh from the seed gives the measured and fit commands the same rows for
    // the same NOISE and SEED.
    std::mt19937 rng(seed);
    const DeckModel m = instrument(kTrue);
    std::vector<Measurement> rows = measure(m, kTrue, kSensors, {0.0}, noise, rng);
    // Each temperature goes through its three-decimal text and back, so a fit in this process sees
    // the rounded numbers that a reader of the printed table would.
    for (Measurement& r : rows) {
        char t[64];
        std::snprintf(t, sizeof t, "%.3f", r.temperature);
        r.temperature = std::strtod(t, nullptr);
    }
    return rows;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "template") == 0) {
        std::fputs(zef_test::correlation_template().c_str(), stdout);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "measured") == 0) {
        std::printf("node,temperature,sigma\n");
        for (const Measurement& r :
             written(std::atof(argv[2]), static_cast<unsigned>(std::atoi(argv[3]))))
            std::printf("%d,%.3f,%g\n", r.node, r.temperature, r.sigma);
        return 0;
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "fit") == 0) {
        // Made once, before the loop, so that the repeated fits all work on identical data.
        const std::vector<Measurement> rows =
            written(std::atof(argv[2]), static_cast<unsigned>(std::atoi(argv[3])));
        // An N of 0, a negative one or text that atoi reads as 0 becomes 1, which keeps the list
        // of times from being empty at the median.
        const int times = argc == 5 ? std::max(1, std::atoi(argv[4])) : 1;
        std::vector<double> seconds;
        FitResult r;
        for (int k = 0; k < times; ++k) {
            const DeckModel start = instrument({1.0, 1.0, 15.0, 1.0});
            r = fit(fit_problem(start, rows), {});
            // One fit that does not converge ends the command with status 1 and nothing on
            // standard output.
            if (r.status != FitStatus::Converged) return 1;
            seconds.push_back(r.seconds);
        }
        std::sort(seconds.begin(), seconds.end());
        // The time is the median over the fits, but the evaluation count is that of the last one.
        std::printf("%.6f %ld\n", seconds[seconds.size() / 2], r.evaluations);
        return 0;
    }
    if ((argc == 2 || argc == 3) && std::strcmp(argv[1], "figures") == 0)
        return figures(argc == 3 ? std::atoi(argv[2]) : 50);
    std::fputs(
        "usage: corrfig template | corrfig measured NOISE SEED | corrfig fit NOISE SEED [N] | "
        "corrfig figures [FITS]\n",
        stderr);
    // Reached by an unknown command and also by a known one with the wrong number of arguments; 64
    // keeps this apart from the 1 of a failed fit.
    return 64;
}
