// Model correlation: the values of a model that bring its temperatures
// closest to measured ones, and how well the measurements fix them.
//
// The fit minimises the sum of squared weighted residuals
// r(k) = (T_model(k) - T_measured(k)) / sigma(k), each through the robust
// loss when one is asked for, with Ceres Solver (Levenberg-Marquardt trust
// region, bounds on the values).  Each measurement is a residual block of
// its own so that the loss applies sensor by sensor; the blocks share one
// solve of the model per parameter vector.
//
// The derivatives dT/dp come from the model's own derivative routine where
// it has one (each solve then gives them with the temperatures), else by
// differences (differences.h), the model solved for every perturbed vector
// at once in parallel threads.  The covariance of
// the values is s^2 (J^T J)^-1, J the weighted residuals' Jacobian at the
// solution and s^2 the residual variance sum r^2 / (m - n); it is found on
// the matrix scaled to a unit diagonal, so that values of very different
// sizes do not decide what counts as singular.
#pragma once

#include <string>
#include <vector>

#include "fit/differences.h"

namespace zef::fit {

struct Problem {
    std::vector<std::string> names;
    std::vector<double> start, low, high;  // bounds may be infinite
    std::vector<double> measured, sigma;   // one per measurement
    Model model;                           // the temperature at each measurement
    Derivatives derivatives;               // optional: dT/dp directly
    double step = 1.0E-2;                  // relative step of the differences
    int threads = 0;                       // 0: one per processor
};

struct FitOptions {
    int max_iterations = 100;
    double huber = 0.0;  // the Huber loss's delta (weighted residual), 0 for none
};

enum class FitStatus { Converged, NotConverged, Failed };

struct FitResult {
    FitStatus status = FitStatus::Failed;
    std::string message;  // why it failed, or how it ended
    std::vector<double> values;
    std::vector<double> errors;       // standard errors; NaN where the sensors do not fix the value
    std::vector<int> at_bound;        // -1 on the lower bound, 1 on the upper, 0 inside
    std::vector<double> correlation;  // n x n, row-major; NaN where not determined
    bool singular = false;
    double residual_variance = 1.0;
    int degrees_of_freedom = 0;
    std::vector<double> before, after;         // the model at the start and at the fitted values
    double rms_before = 0.0, rms_after = 0.0;  // of model - measured, degrees
    long iterations = 0;
    long evaluations = 0;     // model solves, the differences' included
    std::string derivatives;  // how dT/dp was found, in the report's words
    double seconds = 0.0;
    std::vector<std::string> warnings;
};

FitResult fit(const Problem& p, const FitOptions& o);

// The correlation above which two values are reported as not told apart.
inline constexpr double kCorrelationWarning = 0.95;

}  // namespace zef::fit
