// TR-BDF2 for the implicit transient.  See onestep.h.
#include "extended/onestep.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zef::extended {

namespace {

// The method: stage 2 the trapezoidal rule to t + kGamma h, stage 3 BDF2
// to t + h, both with the diagonal kD; y(t + h) is stage 3.
const double kGamma = 2.0 - std::sqrt(2.0);
const double kD = kGamma / 2.0;
const double kW = std::sqrt(2.0) / 4.0;
// The weights of the solution less those of the embedded third order one.
const double kE1 = kW - (1.0 - kW) / 3.0;
const double kE2 = kW - (3.0 * kW + 1.0) / 3.0;
const double kE3 = kD - kD / 3.0;
// Newton's iterations: at most this many a stage, converged when the
// estimated distance to the solution is this part of the tolerance.
constexpr int kIterations = 6;
constexpr double kConverged = 0.03;
// Step changes within these bounds.
constexpr double kMost = 4.0, kLeast = 0.2, kSafety = 0.9;

}  // namespace

TrBdf2::TrBdf2(System sys, std::vector<double> cap, double rtol, double atol, double max_step)
    : sys_(std::move(sys)),
      cap_(std::move(cap)),
      rtol_(rtol),
      atol_(atol),
      max_step_(max_step),
      n_(static_cast<int>(cap_.size())) {
    for (auto* v : {&f1_, &f2_, &f3_, &s_, &z2_, &z3_, &r_, &err_})
        v->assign(static_cast<std::size_t>(n_), 0.0);
}

bool TrBdf2::jump(double t, const double* y) {
    return sys_.heat(t, y, f1_.data());
}

double TrBdf2::norm(const std::vector<double>& v, const std::vector<double>& y) const {
    double sum = 0.0;
    for (int i = 0; i < n_; ++i) {
        const double e = v[static_cast<std::size_t>(i)] /
                         (rtol_ * std::fabs(y[static_cast<std::size_t>(i)]) + atol_);
        sum += e * e;
    }
    return std::sqrt(sum / n_);
}

bool TrBdf2::refactor(double t, const double* y, double h) {
    ++factorisations;
    const long level = std::lround(std::log2(h));
    std::size_t k = 0;
    while (k < levels_.size() && levels_[k] != level) ++k;
    if (k == levels_.size()) {
        levels_.push_back(level);
        h_factors_.push_back(0.0);
    }
    slot_ = static_cast<int>(k);
    h_factors_[k] = 0.0;
    if (!sys_.factorise(t, y, 1.0 / (kD * h), slot_)) return false;
    h_factors_[k] = h;
    h_factor_ = h;
    fresh_ = true;
    return true;
}

bool TrBdf2::held(double h) {
    const long level = std::lround(std::log2(h));
    for (std::size_t k = 0; k < levels_.size(); ++k)
        if (levels_[k] == level && h_factors_[k] > 0.0) {
            if (static_cast<int>(k) != slot_) fresh_ = false;
            slot_ = static_cast<int>(k);
            h_factor_ = h_factors_[k];
            return true;
        }
    return false;
}

// One implicit stage at time t: cj C (z - y) = s + f(t, z) on the
// diffusion rows, 0 = f(t, z) on the others, from the guess in z.
bool TrBdf2::stage(double t, const std::vector<double>& y, const std::vector<double>& s,
                   std::vector<double>& z, Result& why) {
    const double cj = 1.0 / (kD * h_);
    const double scale = 2.0 / (1.0 + h_factor_ / h_);
    double last = 0.0;
    for (int k = 0; k < kIterations; ++k) {
        if (!sys_.heat(t, z.data(), r_.data())) {
            why = Result::stopped;
            return false;
        }
        for (std::size_t i = 0; i < r_.size(); ++i)
            r_[i] = cap_[i] > 0.0 ? cj * cap_[i] * (z[i] - y[i]) - s[i] - r_[i] : -r_[i];
        if (!sys_.solve(r_.data(), slot_)) {
            why = Result::singular;
            return false;
        }
        for (std::size_t i = 0; i < r_.size(); ++i) z[i] -= (r_[i] *= scale);
        const double change = norm(r_, y);
        if (!std::isfinite(change)) return false;
        if (k == 0 && change <= kConverged * kConverged) return true;
        if (k > 0) {
            const double rate = change / last;
            if (rate >= 0.9) return false;
            if (rate / (1.0 - rate) * change <= kConverged) return true;
        }
        last = change;
    }
    return false;
}

TrBdf2::Result TrBdf2::advance(double& t, double stop, std::vector<double>& y,
                               const std::function<void(double)>& stepped) {
    while (t < stop) {
        const double left = stop - t;
        if (h_ <= 0.0) {
            // The first step: a tenth of the tolerance from the slopes.
            for (int i = 0; i < n_; ++i)
                err_[static_cast<std::size_t>(i)] =
                    cap_[static_cast<std::size_t>(i)] > 0.0
                        ? f1_[static_cast<std::size_t>(i)] / cap_[static_cast<std::size_t>(i)]
                        : 0.0;
            const double slope = norm(err_, y);
            h_ = slope > 0.0 ? std::min(left, 0.1 / slope) : left;
        }
        if (max_step_ > 0.0) h_ = std::min(h_, max_step_);
        // What is left to the stop in equal steps.
        const double h = left / std::ceil(left / h_ - 1.0E-9);
        if (!held(h) && !refactor(t, y.data(), h)) return Result::singular;
        const double wanted = h_;
        h_ = h;
        const double cj = 1.0 / (kD * h);
        Result why = Result::failed;
        for (std::size_t i = 0; i < y.size(); ++i) {
            const bool mass = cap_[i] > 0.0;
            s_[i] = mass ? f1_[i] : 0.0;
            z2_[i] = mass ? y[i] + kGamma * h * f1_[i] / cap_[i] : y[i];
        }
        bool ok = stage(t + kGamma * h, y, s_, z2_, why);
        if (ok) {
            for (std::size_t i = 0; i < y.size(); ++i) {
                const bool mass = cap_[i] > 0.0;
                f2_[i] = mass ? cj * cap_[i] * (z2_[i] - y[i]) - s_[i] : 0.0;
                s_[i] = mass ? kW / kD * (f1_[i] + f2_[i]) : 0.0;
                z3_[i] = y[i] + (z2_[i] - y[i]) / kGamma;
            }
            ok = stage(t + h, y, s_, z3_, why);
        }
        if (!ok) {
            if (why != Result::failed) return why;
            // Factors from this step's start, then a shorter step.
            if (!fresh_) {
                if (!refactor(t, y.data(), h)) return Result::singular;
                continue;
            }
            if (h <= 1.0E-12 * std::max(1.0, std::fabs(t))) return Result::failed;
            h_ = h * 0.25;
            continue;
        }
        // The error estimate, filtered through the factors so that the
        // stiff components count as the method damps them.
        for (std::size_t i = 0; i < y.size(); ++i) {
            const bool mass = cap_[i] > 0.0;
            f3_[i] = mass ? cj * cap_[i] * (z3_[i] - y[i]) - s_[i] : 0.0;
            err_[i] = mass ? (kE1 * f1_[i] + kE2 * f2_[i] + kE3 * f3_[i]) / kD : 0.0;
        }
        if (!sys_.solve(err_.data(), slot_)) return Result::singular;
        for (double& v : err_) v *= 2.0 / (1.0 + h_factor_ / h);
        const double e = std::max(norm(err_, y), norm(err_, z3_));
        if (!std::isfinite(e)) return Result::failed;
        const double ratio =
            std::clamp(kSafety * std::pow(std::max(e, 1.0E-10), -1.0 / 3.0), kLeast, kMost);
        fresh_ = false;
        if (e > 1.0) {
            h_ = h * std::min(ratio, kSafety);
            continue;
        }
        ++steps;
        t = h >= left * (1.0 - 1.0E-9) ? stop : t + h;
        y.swap(z3_);
        f1_.swap(f3_);
        h_ = h < wanted ? std::max(h * ratio, wanted) : h * ratio;
        stepped(t);
    }
    return Result::reached;
}

}  // namespace zef::extended
