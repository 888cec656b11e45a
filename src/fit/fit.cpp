// The least-squares fit on Ceres Solver, and the covariance of its result.
#include "fit/fit.h"

#include <ceres/ceres.h>

#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace zef::fit {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Below this ratio of the smallest to the largest eigenvalue of the scaled
// normal matrix a direction of the values is not fixed by the sensors.
constexpr double kSingular = 1.0E-10;

// The model solved once per parameter vector, its derivatives once when
// asked; every residual block reads from here.  Ceres comes back to the
// current point after trying a step, so the last few points are kept.
class Shared {
public:
    explicit Shared(const Problem& p) : p_(p) {}

    bool at(const double* v, bool jacobian) {
        const std::size_t n = p_.start.size();
        refused_outside = false;
        for (std::size_t j = 0; refuse_outside && j < n; ++j)
            if (v[j] < p_.low[j] || v[j] > p_.high[j]) refused_outside = true;
        if (refused_outside) return false;
        auto it = std::find_if(points_.begin(), points_.end(),
                               [&](const Point& q) { return std::equal(v, v + n, q.x.begin()); });
        if (it == points_.end()) {
            if (points_.size() == 3) points_.pop_back();
            it = points_.insert(points_.begin(), Point{});
            it->x.assign(v, v + n);
            ++evaluations;
            // The model's own derivatives come with its solve.
            it->ok = p_.derivatives ? p_.derivatives(it->x, it->t, it->d, why)
                                    : p_.model(it->x, it->t, why);
            it->ok = it->ok && it->t.size() == p_.measured.size();
            it->have_d = it->ok && it->d.size() == n * p_.measured.size();
            if (it->have_d) ++direct;
        } else if (it != points_.begin()) {
            std::rotate(points_.begin(), it, it + 1);
            it = points_.begin();
        }
        if (it->ok && jacobian && !it->have_d) {
            it->have_d = true;
            ++differenced;
            const Stencil s{p_.low, p_.high, p_.step, p_.threads};
            it->ok = differences(p_.model, it->x, it->t, s, it->d, evaluations, why);
        }
        return it->ok;
    }
    // How the derivatives were found, in the report's words.
    std::string method() const {
        if (differenced == 0 && direct > 0) return "the Newton system at each solve";
        if (direct == 0) return "central differences";
        return "the Newton system at each solve, central differences where it had none";
    }
    long direct = 0, differenced = 0;
    const std::vector<double>& t() const { return points_.front().t; }
    const std::vector<double>& d() const { return points_.front().d; }
    long evaluations = 0;
    std::string why;
    bool refuse_outside = false;
    bool refused_outside = false;  // the last point asked for was outside

private:
    struct Point {
        std::vector<double> x, t, d;
        bool ok = false, have_d = false;
    };
    const Problem& p_;
    std::vector<Point> points_;  // the last used first
};

class SensorCost : public ceres::CostFunction {
public:
    SensorCost(Shared& shared, const Problem& p, std::size_t k) : shared_(shared), p_(p), k_(k) {
        set_num_residuals(1);
        mutable_parameter_block_sizes()->push_back(static_cast<int>(p.start.size()));
    }
    bool Evaluate(double const* const* v, double* r, double** jac) const override {
        if (!shared_.at(v[0], jac != nullptr && jac[0] != nullptr)) return false;
        const double w = 1.0 / p_.sigma[k_];
        r[0] = (shared_.t()[k_] - p_.measured[k_]) * w;
        if (jac != nullptr && jac[0] != nullptr) {
            const std::size_t n = p_.start.size();
            for (std::size_t j = 0; j < n; ++j) jac[0][j] = shared_.d()[k_ * n + j] * w;
        }
        return true;
    }

private:
    Shared& shared_;
    const Problem& p_;
    std::size_t k_;
};

// Ends a run of Ceres early: where several steps in a row of less than a
// part in a million of the values are refused (the model's temperatures
// carry rounding, so close to the minimum a step can look worse than it
// is: the fit is as good as the model can tell), or where the steps keep
// leaving the bounds (the minimum is on one; the bounds go to Ceres).
class Watch : public ceres::IterationCallback {
public:
    Watch(const std::vector<double>& x, const Shared& shared) : x_(x), shared_(shared) {}
    ceres::CallbackReturnType operator()(const ceres::IterationSummary& s) override {
        double norm = 0.0;
        for (double v : x_) norm += v * v;
        const bool small = s.step_norm <= 1.0E-6 * std::sqrt(norm);
        refused_ = s.step_is_successful || !small ? 0 : refused_ + 1;
        outside_ = !s.step_is_successful && shared_.refused_outside ? outside_ + 1 : 0;
        to_bounds = outside_ >= 3;
        return refused_ >= 4 || to_bounds ? ceres::SOLVER_TERMINATE_SUCCESSFULLY
                                          : ceres::SOLVER_CONTINUE;
    }
    bool to_bounds = false;

private:
    const std::vector<double>& x_;
    const Shared& shared_;
    int refused_ = 0, outside_ = 0;
};

double rms(const std::vector<double>& t, const std::vector<double>& measured) {
    double s = 0.0;
    for (std::size_t k = 0; k < t.size(); ++k) s += (t[k] - measured[k]) * (t[k] - measured[k]);
    return t.empty() ? 0.0 : std::sqrt(s / static_cast<double>(t.size()));
}

// Standard errors, correlations and the warnings of the values the
// sensors do not tell apart, from the Jacobian d at the solution.
void covariance(const Problem& p, const std::vector<double>& d, FitResult& r) {
    const int n = static_cast<int>(p.start.size()), m = static_cast<int>(p.measured.size());
    Eigen::MatrixXd j(m, n);
    for (int k = 0; k < m; ++k)
        for (int c = 0; c < n; ++c)
            j(k, c) = d[static_cast<std::size_t>(k * n + c)] / p.sigma[static_cast<std::size_t>(k)];
    double ss = 0.0;
    for (int k = 0; k < m; ++k) {
        const double w =
            (r.after[static_cast<std::size_t>(k)] - p.measured[static_cast<std::size_t>(k)]) /
            p.sigma[static_cast<std::size_t>(k)];
        ss += w * w;
    }
    r.degrees_of_freedom = m - n;
    if (m > n) {
        r.residual_variance = ss / (m - n);
    } else {
        r.residual_variance = 1.0;
        r.warnings.push_back(
            "no more measurements than values: the standard errors come from the sigmas alone");
    }
    const Eigen::MatrixXd normal = j.transpose() * j;
    Eigen::VectorXd scale(n);
    for (int c = 0; c < n; ++c) scale(c) = normal(c, c) > 0 ? 1.0 / std::sqrt(normal(c, c)) : 0.0;
    const Eigen::MatrixXd unit = scale.asDiagonal() * normal * scale.asDiagonal();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(unit);
    const Eigen::VectorXd lambda = eig.eigenvalues();
    const double largest = lambda.maxCoeff();
    // The pseudo-inverse over the directions the sensors fix; a value with a
    // share in a direction they do not fix has no standard error.
    Eigen::MatrixXd inv = Eigen::MatrixXd::Zero(n, n);
    std::vector<bool> unfixed(static_cast<std::size_t>(n), false);
    for (int c = 0; c < n; ++c) {
        if (scale(c) == 0.0) unfixed[static_cast<std::size_t>(c)] = true;
    }
    for (int e = 0; e < n; ++e) {
        const Eigen::VectorXd v = eig.eigenvectors().col(e);
        if (largest > 0 && lambda(e) > kSingular * largest) {
            inv += v * v.transpose() / lambda(e);
            continue;
        }
        r.singular = true;
        std::vector<std::string> involved;
        for (int c = 0; c < n; ++c)
            if (std::fabs(v(c)) > 0.1 || scale(c) == 0.0) {
                unfixed[static_cast<std::size_t>(c)] = true;
                involved.push_back(p.names[static_cast<std::size_t>(c)]);
            }
        std::string names;
        for (std::size_t i = 0; i < involved.size(); ++i)
            names += (i == 0 ? "" : i + 1 == involved.size() ? " and " : ", ") + involved[i];
        const std::string w =
            (involved.size() == 1 ? "the sensors do not fix " + names
                                  : "the sensors cannot tell " + names + " apart") +
            " (singular covariance)";
        if (std::find(r.warnings.begin(), r.warnings.end(), w) == r.warnings.end())
            r.warnings.push_back(w);
    }
    const Eigen::MatrixXd cov = scale.asDiagonal() * inv * scale.asDiagonal() * r.residual_variance;
    r.errors.assign(static_cast<std::size_t>(n), kNaN);
    r.correlation.assign(static_cast<std::size_t>(n * n), kNaN);
    for (int a = 0; a < n; ++a) {
        if (!unfixed[static_cast<std::size_t>(a)])
            r.errors[static_cast<std::size_t>(a)] = std::sqrt(cov(a, a));
        for (int b = 0; b < n; ++b) {
            if (unfixed[static_cast<std::size_t>(a)] || unfixed[static_cast<std::size_t>(b)])
                continue;
            const double c = cov(a, b) / std::sqrt(cov(a, a) * cov(b, b));
            r.correlation[static_cast<std::size_t>(a * n + b)] = c;
            if (b > a && std::fabs(c) > kCorrelationWarning) {
                char text[32];
                std::snprintf(text, sizeof text, "%.4f", c);
                r.warnings.push_back(
                    "the sensors cannot tell " + p.names[static_cast<std::size_t>(a)] + " and " +
                    p.names[static_cast<std::size_t>(b)] + " apart (correlation " + text + ")");
            }
        }
    }
}

}  // namespace

FitResult fit(const Problem& p, const FitOptions& o) {
    const auto t0 = std::chrono::steady_clock::now();
    FitResult r;
    const std::size_t n = p.start.size();
    Shared shared(p);
    r.values = p.start;
    if (!shared.at(r.values.data(), false)) {
        r.message = "the model cannot be solved at the start: " + shared.why;
        r.evaluations = shared.evaluations;
        r.derivatives = shared.method();
        return r;
    }
    r.before = shared.t();
    r.rms_before = rms(r.before, p.measured);

    // Ceres searches along the projected step when the problem has bounds,
    // with the derivatives at every point it tries, which for a model whose
    // derivatives are solves costs several times the fit.  So the bounds
    // are kept first by refusing every point outside them (the trust region
    // shrinks), and given to Ceres only where that ends next to one.
    ceres::Solver::Summary summary;
    const auto solve = [&](bool bounded, int iterations) {
        ceres::Problem problem;
        shared.refuse_outside = !bounded;
        for (std::size_t k = 0; k < p.measured.size(); ++k)
            problem.AddResidualBlock(new SensorCost(shared, p, k),
                                     o.huber > 0 ? new ceres::HuberLoss(o.huber) : nullptr,
                                     r.values.data());
        for (std::size_t j = 0; bounded && j < n; ++j) {
            if (std::isfinite(p.low[j]))
                problem.SetParameterLowerBound(r.values.data(), static_cast<int>(j), p.low[j]);
            if (std::isfinite(p.high[j]))
                problem.SetParameterUpperBound(r.values.data(), static_cast<int>(j), p.high[j]);
        }
        ceres::Solver::Options so;
        so.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
        so.linear_solver_type = ceres::DENSE_QR;
        so.max_num_iterations = iterations;
        so.function_tolerance = 1.0E-15;
        so.gradient_tolerance = 1.0E-16;
        so.parameter_tolerance = 1.0E-8;
        so.num_threads = 1;  // the blocks share one model solve; the differences run in parallel
        so.logging_type = ceres::SILENT;
        Watch watch(r.values, shared);
        so.callbacks.push_back(&watch);
        ceres::Solve(so, &problem, &summary);
        r.iterations += static_cast<long>(summary.iterations.size()) - 1;
        return watch.to_bounds;
    };
    bool near_bound = solve(false, o.max_iterations);
    for (std::size_t j = 0; j < n; ++j)
        near_bound = near_bound || r.values[j] - p.low[j] <= 0.01 * std::fabs(r.values[j]) ||
                     p.high[j] - r.values[j] <= 0.01 * std::fabs(r.values[j]);
    const auto stalled = [&] {
        if (summary.termination_type != ceres::USER_SUCCESS) return;
        summary.termination_type = ceres::CONVERGENCE;
        summary.message = "no step improves the fit at the model's precision";
    };
    if (!near_bound) stalled();
    if (near_bound &&
        (summary.termination_type == ceres::CONVERGENCE ||
         summary.termination_type == ceres::USER_SUCCESS) &&
        r.iterations < o.max_iterations) {
        solve(true, o.max_iterations - static_cast<int>(r.iterations));
        stalled();
    }

    if (summary.termination_type == ceres::CONVERGENCE) {
        r.status = FitStatus::Converged;
    } else if (summary.termination_type == ceres::NO_CONVERGENCE) {
        r.status = FitStatus::NotConverged;
    } else {
        r.status = FitStatus::Failed;
    }
    r.message = summary.message;
    if (r.status == FitStatus::Failed && !shared.why.empty()) r.message += ": " + shared.why;
    // The model and its derivatives at the fitted values, for the report
    // and the covariance.
    if (!shared.at(r.values.data(), true)) {
        r.status = FitStatus::Failed;
        r.message = "the model cannot be solved at the fitted values: " + shared.why;
    } else {
        r.after = shared.t();
        r.rms_after = rms(r.after, p.measured);
        covariance(p, shared.d(), r);
    }
    r.at_bound.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        const double tol = 1.0E-9 * std::max(1.0, std::fabs(r.values[j]));
        if (std::isfinite(p.low[j]) && r.values[j] - p.low[j] <= tol) r.at_bound[j] = -1;
        if (std::isfinite(p.high[j]) && p.high[j] - r.values[j] <= tol) r.at_bound[j] = 1;
    }
    r.evaluations = shared.evaluations;
    r.derivatives = shared.method();
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
}

}  // namespace zef::fit
