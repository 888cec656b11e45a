// A one-step integrator for the implicit transient where the loads jump
// often: TR-BDF2, a stiffly accurate, L-stable singly diagonally implicit
// Runge-Kutta method of order 2 with an embedded estimate of order 3, over
//
//     C(i) dy(i)/dt = f(i)(t, y)    (C(i) = 0: 0 = f(i)(t, y)).
//
// All its implicit stages share one matrix, cj C - J with cj = 1 / (d h),
// so factors serve every later step of about the same length while
// Newton's iterations converge on them: a jump of the loads asks for no
// restart, only the heat at the start of the next step.  The steps land
// exactly on every stop, in equal parts.  The no-mass nodes are balanced
// at every stage, so a jump needs no separate balance.
#pragma once

#include <functional>
#include <vector>

namespace zef::extended {

class TrBdf2 {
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

    TrBdf2(System sys, std::vector<double> cap, double rtol, double atol, double max_step);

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
    double norm(const std::vector<double>& v, const std::vector<double>& y) const;
    bool refactor(double t, const double* y, double h);
    bool held(double h);

    System sys_;
    std::vector<double> cap_;
    double rtol_, atol_, max_step_;
    int n_;
    double h_ = 0.0;  // the step to try next
    // The factors are kept for each power of two of the step (the level,
    // the nearest): every step is within a factor of the square root of
    // two of the step of some kept factors, which serve it with Newton's
    // iterations scaled by 2 / (1 + ratio), contracting then by
    // |ratio - 1| / (ratio + 1) <= 0.17 on the capacitive and the
    // conductive parts alike.
    std::vector<long> levels_;
    std::vector<double> h_factors_;  // the step each slot's factors are for, 0 for none
    int slot_ = -1;                  // the slot in use
    double h_factor_ = 0.0;          // its step
    bool fresh_ = false;             // its factors are from the Jacobian at this step's start
    std::vector<double> f1_, f2_, f3_, s_, z2_, z3_, r_, err_;
};

}  // namespace zef::extended
