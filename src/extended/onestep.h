// A one-step integrator for the implicit transient where the loads jump
// often: ESDIRK5(4)7L[2]SA2 of Kennedy and Carpenter, a stiffly accurate,
// L-stable singly diagonally implicit Runge-Kutta method of order 5 with
// an embedded estimate of order 4 and every stage inside the step, over
//
//     C(i) dy(i)/dt = f(i)(t, y)    (C(i) = 0: 0 = f(i)(t, y)).
//
// Its six implicit stages share one matrix, cj C - J with cj = 1 / (d h),
// so factors serve every later step of about the same length while
// Newton's iterations converge on them: a jump of the loads asks for no
// restart, only the heat at the start of the next step.  The steps land
// exactly on every stop, in equal parts.  The no-mass nodes are balanced
// at every stage, so a jump needs no separate balance.  At the tight
// tolerances that keep every printed temperature to a millikelvin, the
// fifth order takes a small part of the steps of a second-order method.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace zef::extended {

class Esdirk {
public:
    struct System {
        // Net heat f(t, y) into f; false to stop (not a finite number, or
        // a signal).
        std::function<bool(double t, const double* y, double* f)> heat;
        // The matrix cj C - J at (t, y) formed and factorised into the
        // factors numbered slot; false when singular.
        std::function<bool(double t, const double* y, double cj, int slot)> factorise;
        // b replaced by the solution of the system factorised in slot.
        std::function<bool(double* b, int slot)> solve;
    };
    enum class Result { reached, failed, singular, stopped };

    // At most slots sets of factors are kept.
    Esdirk(System sys, std::vector<double> cap, double rtol, double atol, double max_step,
           std::size_t slots);

    // The loads changed at t (or the run starts): the heat at the start
    // of the next step evaluated anew.
    bool jump(double t, const double* y);
    // Steps from t to stop exactly, y updated; after each step `stepped`
    // is called with the time reached.
    Result advance(double& t, double stop, std::vector<double>& y,
                   const std::function<void(double)>& stepped);

    long steps = 0, factorisations = 0;

private:
    bool stage(double t, const std::vector<double>& y, const std::vector<double>& s,
               std::vector<double>& z, Result& why);
    bool first_step(double t, const std::vector<double>& y, double left);
    double norm(const std::vector<double>& v, const std::vector<double>& y) const;
    int find(double h) const;
    bool refactor(double t, const double* y, double h);
    bool held(double h);

    System sys_;
    std::vector<double> cap_;
    double rtol_, atol_, max_step_;
    std::size_t slots_;
    int n_;
    double h_ = 0.0;  // the step to try next
    // The factors are kept for each length of step (as the steps land in
    // equal parts on the stops of a periodic switching, the same lengths
    // recur), the one used least lately replaced when all are taken: at
    // the step of its factors, Newton's iterations on a network without
    // radiation or property arrays converge at the first.
    std::vector<double> h_factors_;  // the step each slot's factors are for, 0 for none
    std::vector<long> used_;         // when each slot was last used
    long clock_ = 0;
    int slot_ = -1;          // the slot in use
    double h_factor_ = 0.0;  // its step
    bool fresh_ = false;     // its factors are from the Jacobian at this step's start
    // Newton's last contraction over an iteration, which lets a first
    // iteration be taken as converged when its change is small enough.
    double rate_ = 1.0;
    // No step taken since the last jump, and none of that first step's
    // tries rejected; the first step after the last jump where one was.
    bool jumped_ = false, rejected_ = false;
    double h_jump_ = 0.0;
    std::vector<std::vector<double>> f_;   // the heats of the stages, f_[0] at the step's start
    std::vector<std::vector<double>> zs_;  // the temperatures of the stages
    std::vector<double> s_, z_, r_, err_;
};

}  // namespace zef::extended
