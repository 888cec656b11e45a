// Derivatives of a model's temperatures with respect to its values by
// differences, every perturbed model solved at once in parallel threads.
//
// The step of value j is step * |p(j)| (step alone for a zero value).
// Central differences, (T(p + h) - T(p - h)) / 2h, wherever both points
// lie within the value's bounds; next to a bound the one-sided formula of
// the same order, (-3 T(p) + 4 T(p + h) - T(p + 2h)) / 2h pointing away
// from it, since a bound often marks where the model stops making sense
// (a negative conductance).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zef::fit {

// The temperature at each measurement for values p; false with the reason
// when the model cannot be solved there.  Called from several threads at
// once.
using Model =
    std::function<bool(const std::vector<double>& p, std::vector<double>& t, std::string& why)>;

// t at p and, where the model can give them directly, dT/dp with it
// (d[k * n + j] = dT(k)/dp(j)), else d empty (the differences are used
// then); false with the reason when the model cannot be solved at p.
// Called from one thread at a time.
using Derivatives = std::function<bool(const std::vector<double>& p, std::vector<double>& t,
                                       std::vector<double>& d, std::string& why)>;

struct Stencil {
    std::vector<double> low, high;  // bounds, may be infinite
    double step = 1.0E-2;
    int threads = 0;  // 0: one per processor
};

// d[k * n + j] = dT(k)/dp(j) at p, t0 the model at p.  evaluations grows by
// the model solves made.  False with the reason of the first failed solve.
bool differences(const Model& model, const std::vector<double>& p, const std::vector<double>& t0,
                 const Stencil& s, std::vector<double>& d, long& evaluations, std::string& why);

// Runs job(0) .. job(count - 1) on up to threads threads (0: one per
// processor); a job must not throw.
void parallel_for(int count, int threads, const std::function<void(int)>& job);

}  // namespace zef::fit
