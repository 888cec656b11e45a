// ESDIRK5(4)7L[2]SA2 for the implicit transient.  See onestep.h.
#include "extended/onestep.h"

#include <algorithm>
#include <cmath>
#include <utility>
namespace zef::extended {

namespace {

// The method's tableau (Kennedy and Carpenter, 2016): seven stages, the
// first explicit, the last the solution; kB the weights of the embedded
// fourth-order solution.
constexpr int kStages = 7;
constexpr double kD = 0.184;
constexpr double kC[kStages] = {
    0.0, 0.368, 0.62821529547664945, 0.13881019830028329, 0.69995861940457471, 0.90837696335078533,
    1.0};
constexpr double kA[kStages][kStages - 1] = {
    {},
    {0.184},
    {0.2221076477383247, 0.22210764773832475},
    {-0.014049475381926274, -0.014049475381926283, -0.017090850935864151},
    {-0.40838859254931487, -0.40838859254931464, 0.16646399821362964, 1.1662718062895745},
    {-0.53929072355881114, -0.53929072355881136, -0.24223442884542501, 1.4888806111225146,
     0.55631222819131843},
    {-0.039466069109740348, -0.039466069109740258, 0.27263649025024267, 0.43216517252028819,
     0.35241608623288911, -0.16228561078393952}};
constexpr double kB[kStages] = {-0.080689466566647272, -0.080689466566647439, 0.18289968461343553,
                                0.51701387376623098,   0.42659973130245432,   -0.10432685796713498,
                                0.13919250141830897};
// The weight of stage j in the solution: the last row of the tableau.
double weight(int j) {
    return j == kStages - 1 ? kD : kA[kStages - 1][j];
}
// The weights that give a stage's first guess from the temperatures of
// the stages before it: the polynomial through them at the stage's time.
struct Guess {
    double v[kStages][kStages] = {};
};
const Guess& guess() {
    static const Guess g = [] {
        Guess r;
        for (int k = 1; k < kStages; ++k)
            for (int j = 0; j < k; ++j) {
                double l = 1.0;
                for (int m = 0; m < k; ++m)
                    if (m != j) l *= (kC[k] - kC[m]) / (kC[j] - kC[m]);
                r.v[k][j] = l;
            }
        return r;
    }();
    return g;
}
// Newton's iterations: at most this many a stage, converged when the
// estimated distance to the solution is this part of the tolerance.
constexpr int kIterations = 7;
constexpr double kConverged = 0.2;
// Factors serve steps within this part of their own.
constexpr double kSameStep = 0.01;
// Step changes within these bounds.
constexpr double kMost = 4.0, kLeast = 0.2, kSafety = 0.9;

}  // namespace

Esdirk::Esdirk(System sys, std::vector<double> cap, double rtol, double atol, double max_step,
               std::size_t slots)
    : sys_(std::move(sys)),
      cap_(std::move(cap)),
      rtol_(rtol),
      atol_(atol),
      max_step_(max_step),
      slots_(slots),
      n_(static_cast<int>(cap_.size())),
      f_(kStages, std::vector<double>(cap_.size(), 0.0)),
      zs_(f_) {
    for (auto* v : {&s_, &z_, &r_, &err_}) v->assign(static_cast<std::size_t>(n_), 0.0);
}

bool Esdirk::jump(double t, const double* y) {
    jumped_ = true;
    rejected_ = false;
    if (h_jump_ > 0.0) h_ = std::min(h_, h_jump_);
    return sys_.heat(t, y, f_[0].data());
}

double Esdirk::norm(const std::vector<double>& v, const std::vector<double>& y) const {
    double sum = 0.0;
    for (int i = 0; i < n_; ++i) {
        const double e = v[static_cast<std::size_t>(i)] /
                         (rtol_ * std::fabs(y[static_cast<std::size_t>(i)]) + atol_);
        sum += e * e;
    }
    return std::sqrt(sum / n_);
}

// The slot of the factors for step h: within a part in a hundred of it.
int Esdirk::find(double h) const {
    for (std::size_t k = 0; k < h_factors_.size(); ++k)
        if (std::fabs(h_factors_[k] / h - 1.0) <= kSameStep) return static_cast<int>(k);
    return -1;
}

bool Esdirk::refactor(double t, const double* y, double h) {
    ++factorisations;
    int k = find(h);
    if (k < 0 && h_factors_.size() < slots_) {
        h_factors_.push_back(0.0);
        used_.push_back(0);
        k = static_cast<int>(h_factors_.size()) - 1;
    }
    if (k < 0)  // the slot used least lately
        k = static_cast<int>(std::min_element(used_.begin(), used_.end()) - used_.begin());
    const auto u = static_cast<std::size_t>(k);
    slot_ = k;
    used_[u] = ++clock_;
    h_factors_[u] = 0.0;
    if (!sys_.factorise(t, y, 1.0 / (kD * h), slot_)) return false;
    h_factors_[u] = h;
    h_factor_ = h;
    fresh_ = true;
    return true;
}

bool Esdirk::held(double h) {
    const int k = find(h);
    if (k < 0) return false;
    if (k != slot_) fresh_ = false;
    slot_ = k;
    used_[static_cast<std::size_t>(k)] = ++clock_;
    h_factor_ = h_factors_[static_cast<std::size_t>(k)];
    return true;
}

// The first step, from the slopes and how they change over a short
// explicit step (Hairer, Norsett and Wanner's rule for a method of order
// five): a step of the fifth order is far longer than the slopes alone
// would allow, and each length tried on the way up asks for factors.
bool Esdirk::first_step(double t, const std::vector<double>& y, double left) {
    const std::vector<double>& f1 = f_[0];
    for (std::size_t i = 0; i < y.size(); ++i) err_[i] = cap_[i] > 0.0 ? f1[i] / cap_[i] : 0.0;
    const double slope = norm(err_, y);
    if (!(slope > 0.0)) {
        h_ = left;
        return true;
    }
    const double h0 = std::min(left, 0.01 * norm(y, y) / slope);
    for (std::size_t i = 0; i < y.size(); ++i) z_[i] = y[i] + h0 * err_[i];
    if (!sys_.heat(t + h0, z_.data(), s_.data())) return false;
    for (std::size_t i = 0; i < y.size(); ++i)
        s_[i] = cap_[i] > 0.0 ? (s_[i] - f1[i]) / cap_[i] / h0 : 0.0;
    const double bend = norm(s_, y);
    const double h1 = std::pow(0.01 / std::max({slope, bend, 1.0E-300}), 1.0 / 6.0);
    h_ = std::min({left, 100.0 * h0, h1});
    return true;
}

// One implicit stage at time t: cj C (z - y) = s + f(t, z) on the
// diffusion rows, 0 = f(t, z) on the others, from the guess in z.
bool Esdirk::stage(double t, const std::vector<double>& y, const std::vector<double>& s,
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
        if (k > 0) {
            const double rate = change / last;
            if (rate >= 0.9) return false;
            rate_ = rate / (1.0 - rate);
        }
        if (rate_ * change <= kConverged) return true;
        last = change;
    }
    return false;
}

Esdirk::Result Esdirk::advance(double& t, double stop, std::vector<double>& y,
                               const std::function<void(double)>& stepped) {
    std::vector<double>& f1 = f_[0];
    while (t < stop) {
        const double left = stop - t;
        if (h_ <= 0.0 && !first_step(t, y, left)) return Result::stopped;
        if (max_step_ > 0.0) h_ = std::min(h_, max_step_);
        // What is left to the stop in equal steps.
        const double h = left / std::ceil(left / h_ - 1.0E-9);
        if (!held(h) && !refactor(t, y.data(), h)) return Result::singular;
        const double wanted = h_;
        h_ = h;
        const double cj = 1.0 / (kD * h);
        // A first iteration is trusted less as the steps go by.
        rate_ = std::pow(std::max(rate_, 1.0E-16), 0.8);
        Result why = Result::failed;
        bool ok = true;
        zs_[0] = y;
        for (int k = 1; k < kStages && ok; ++k) {
            // The stage's known heats, and its guess: the first stage's
            // heat held to the first stage, then the polynomial through
            // the temperatures of the stages before it.
            const Guess& g = guess();
            for (std::size_t i = 0; i < y.size(); ++i) {
                const bool mass = cap_[i] > 0.0;
                double sum = 0.0;
                if (mass)
                    for (int j = 0; j < k; ++j)
                        sum += kA[k][j] * f_[static_cast<std::size_t>(j)][i];
                s_[i] = sum / kD;
                if (k == 1) {
                    z_[i] = mass ? y[i] + kC[1] * h * f1[i] / cap_[i] : y[i];
                    continue;
                }
                double value = 0.0;
                for (int j = 0; j < k; ++j)
                    value += g.v[k][j] * zs_[static_cast<std::size_t>(j)][i];
                z_[i] = value;
            }
            ok = stage(t + kC[k] * h, y, s_, z_, why);
            if (!ok) break;
            zs_[static_cast<std::size_t>(k)] = z_;
            std::vector<double>& fk = f_[static_cast<std::size_t>(k)];
            for (std::size_t i = 0; i < y.size(); ++i)
                fk[i] = cap_[i] > 0.0 ? cj * cap_[i] * (z_[i] - y[i]) - s_[i] : 0.0;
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
            double sum = 0.0;
            if (cap_[i] > 0.0)
                for (int j = 0; j < kStages; ++j)
                    sum += (weight(j) - kB[j]) * f_[static_cast<std::size_t>(j)][i];
            err_[i] = sum / kD;
        }
        if (!sys_.solve(err_.data(), slot_)) return Result::singular;
        for (double& v : err_) v *= 2.0 / (1.0 + h_factor_ / h);
        const double e = std::max(norm(err_, y), norm(err_, z_));
        if (!std::isfinite(e)) return Result::failed;
        double ratio = std::clamp(kSafety * std::pow(std::max(e, 1.0E-10), -0.2), kLeast, kMost);
        fresh_ = false;
        if (e > 1.0) {
            // Just after a jump the error falls about as the step, not as
            // its fifth power: the response to the jump of the network's
            // time constants near the step.
            if (jumped_) {
                ratio = std::min(ratio, kSafety / e);
                rejected_ = true;
            }
            h_ = h * std::min(ratio, kSafety);
            continue;
        }
        ++steps;
        // A first step after a jump that had to be shortened caps the
        // first step after the next: periodic switches ask for the same.
        // A first step the cap held that passed lets the cap follow its
        // error; one the stop made shorter says nothing of the cap.  The
        // run's first step sets none: the start is no jump of the loads.
        if (jumped_ && steps > 1) {
            if (rejected_)
                h_jump_ = h;
            else if (h_jump_ > 0.0 && h >= h_jump_ * (1.0 - kSameStep))
                h_jump_ = h * ratio;
        }
        jumped_ = false;
        t = h >= left * (1.0 - 1.0E-9) ? stop : t + h;
        y.swap(z_);
        f1.swap(f_[kStages - 1]);
        h_ = h < wanted ? std::max(h * ratio, wanted) : h * ratio;
        stepped(t);
    }
    return Result::reached;
}

}  // namespace zef::extended
