// The extended solvers: opt-in, double precision, on a sparse system solved
// by SUNDIALS with the KLU direct solver.  Each takes the model the deck
// reader built, solves it, and puts the temperatures back into the model in
// single precision, so the classic output routines write the listing, the
// final temperatures, the plot file and the heat balance.
#pragma once

#include <vector>

#include "model/zef.h"
#include "solver/solver.h"

namespace zef::extended {

// The steady state by Newton's method with line search (KINSOL) on the
// whole non-linear heat balance, with the analytic Jacobian factorised by
// KLU.  On success the listing gets the result block of the classic
// solver (iterations = Newton iterations, the largest change of the last
// one), the temperatures, the louver lists, and the final temperatures
// file is written; the caller appends the heat balance (QDUMP).  False
// when the network cannot be solved: a singular Jacobian (its node named),
// no progress of the line search, or no convergence within MAX ITERATIONS,
// reported in the listing and on the console, no final temperatures.
bool newton_steady(Zef& z);

// The Newton solution itself, in double precision, the model unchanged.
struct SteadySolution {
    bool solved = false;
    int flag = 0;                 // KINSOL's return flag
    long iterations = 0;          // Newton iterations
    int singular = 0;             // node index KLU found singular, or 0
    double balance = 0.0;         // largest imbalance of a node at x
    double largest = 0.0;         // largest single heat of the balance at x
    std::vector<double> x;        // every node's absolute temperature (entry 0 unused)
    std::vector<double> last;     // the unknowns at the start of the last iteration
    std::vector<double> heaters;  // heater powers at x
};
SteadySolution solve_steady(const model::Model& m);

// The linear solver of an implicit run: chosen from the pattern, or asked.
enum class Linear { automatic, dense, sparse };

struct ImplicitOptions {
    double rtol = 1.0E-8;   // relative tolerance
    double atol = 1.0E-6;   // absolute tolerance, K
    double max_step = 0.0;  // largest step, 0 for none
    Linear linear = Linear::automatic;
};

// What an implicit run cost.
struct ImplicitStats {
    long steps = 0;           // the integrator's steps
    long factorisations = 0;  // LU factorisations (each after a Jacobian)
    long jacobians = 0;       // Jacobian evaluations
    long restarts = 0;        // restarts at a discontinuity after the first start
    long roots = 0;           // corners of heaters and property arrays located
    bool dense = false;       // solved by the dense LU
    bool one_step = false;    // integrated by the one-step method
};

// The transient as a differential-algebraic system (diffusion nodes
// C dT/dt = heat in, arithmetic nodes 0 = heat in) integrated by IDA with
// KLU or a dense LU, adaptive in step and order, the heaters by their law
// inside the balance; restarted exactly at every orbit end, heat table
// point, power switching time and located corner of a heater or property
// array; output and plot times interpolated from the steps.  The listing
// gets the same printouts, the plot file the same blocks, and the final
// temperatures file and heater summary are written as by the explicit run.
// steps: the integrator's steps; stats, where given, the run's costs.
// False when the run had to stop (reported; no final temperatures).  A
// pending signal ends it by the program's stop for the signal.
bool implicit_transient(Zef& z, const ImplicitOptions& o, const solver::TransientOutput& out,
                        long& steps, ImplicitStats* stats = nullptr);

}  // namespace zef::extended
