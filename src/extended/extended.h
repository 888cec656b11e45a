// The extended solvers: opt-in, double precision, on a sparse system solved
// by SUNDIALS with the KLU direct solver.  Each takes the model the deck
// reader built, solves it, and puts the temperatures back into the model in
// single precision, so the classic output routines write the listing, the
// final temperatures, the plot file and the heat balance.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "model/zef.h"
#include "solver/solver.h"

namespace zef::extended {

class Network;

// The linear solver of a run: chosen from the Jacobian's pattern, or asked
// (krylov: GMRES, for the Newton steady state).
enum class Linear { automatic, dense, sparse, krylov };

// A value of the model the steady state's temperatures are differentiated
// by: a fixed linear or radiation conductor (its slot; radiation per unit
// of the conductance with SIGMA) or the constant load of a node index.
struct ValueSlope {
    enum class Kind { linear, radiation, load } kind = Kind::load;
    int item = 0;
    double factor = 1.0;  // d(value)/d(parameter)
};
// A parameter: the values it moves, each by its factor.
using Direction = std::vector<ValueSlope>;

// Derivatives of every node's temperature by each direction at the
// steady state, by the implicit-function theorem on its Newton system:
// dT/dp = -J^-1 dF/dp with J factorised once at the solution, one solve a
// direction.  d[(i - 1) * directions.size() + j] for node index i
// (boundary nodes 0); done false where they could not be taken (not
// solved, GMRES the linear solver, a singular Jacobian).
struct SteadyDerivatives {
    std::vector<Direction> directions;
    std::vector<double> d;
    bool done = false;
};

// What a solve keeps of a network for the next solve of the same pattern
// (the values changed only): KLU's analysis of its Jacobian with the linear
// solver it chose, the last solution and its factors (refactorised by a
// warm start).  Used by one solve at a time.
class SteadyReuse {
public:
    SteadyReuse();
    ~SteadyReuse();
    SteadyReuse(const SteadyReuse&) = delete;
    SteadyReuse& operator=(const SteadyReuse&) = delete;

    void* analysis = nullptr;  // KLU's symbolic analysis, owned
    void* factors = nullptr;   // KLU's factors of the last solve, owned
    Linear asked = Linear::automatic, linear = Linear::sparse;
    double fill = 0.0;
    long unknowns = -1, entries = -1;  // the pattern analysed
    std::vector<double> x;             // the last solution, every node (entry 0 unused)
    std::unique_ptr<Network> network;  // the last solve's, its values taken again by the next
};

// What a caller may add to a Newton solve: derivatives at the solution,
// what it keeps between solves, and whether to start from the last
// solution kept there instead of the deck's temperatures (fewer
// iterations; the solution the same within S.S. CRITERIA).
struct SteadyExtras {
    SteadyDerivatives* derivatives = nullptr;
    SteadyReuse* reuse = nullptr;
    bool warm = false;
    // A stop asked from another thread: the solve ends at its next heat
    // balance or GMRES product, signalled set, nothing written.
    const std::atomic<bool>* cancel = nullptr;
    // Called at each heat balance and GMRES product with the Newton
    // iterations made so far; false stops the solve as a cancel does.  It
    // runs inside the nonlinear solver's iterations and must not throw.
    std::function<bool(long iterations)> progress;
};

// The steady state by Newton's method with line search (KINSOL) on the
// whole non-linear heat balance, with the analytic Jacobian solved by the
// linear solver asked for, or chosen from the fill of its factors (KLU or
// GMRES, krylov.h).  Each node is balanced on the heats that meet at it and
// the last change is within S.S. CRITERIA; where Newton's method stalls, a
// pseudo-transient continuation from the deck's temperatures follows.  On
// success the listing gets the linear solver's line and the result block of
// the classic solver (iterations, the largest change of the last one), the
// temperatures, the louver lists, and the final temperatures file is
// written; the caller appends the heat balance (QDUMP).  False when the
// network cannot be solved: a singular Jacobian (its node named), no
// progress of the line search, no convergence within MAX ITERATIONS, a node
// joined only by flows into it, each reported in the listing and on the
// console with the nodes furthest from balance, no final temperatures.  A
// signal ends the solve and the program (ProgramStop, 128 + N); a cancel
// (extras) ends the solve, false and nothing written.
// extras as solve_steady's.
bool newton_steady(Zef& z, Linear linear = Linear::automatic, const SteadyExtras* extras = nullptr);

// The Newton solution itself, in double precision, the model unchanged.
struct SteadySolution {
    bool solved = false;
    int flag = 0;                    // KINSOL's return flag
    long iterations = 0;             // Newton and pseudo-time iterations
    int singular = 0;                // node index KLU found singular, or 0
    double balance = 0.0;            // how far the worst node is from balanced (1: at the bound)
    Linear linear = Linear::sparse;  // the linear solver used
    double fill = 0.0;               // the factors' estimated entries over the Jacobian's
    bool continued = false;          // pseudo-transient continuation was needed
    bool too_large = false;          // a dense LU was asked for a network too large for it
    bool signalled = false;          // stopped by a signal or a cancel
    int flow_only = 0;               // a node joined only by flows into it (not solved)
    struct Node {
        int node;          // node index
        double imbalance;  // its net heat, W
        double heats;      // the heats that meet at it, W
    };
    std::vector<Node> worst;      // the nodes furthest from balance when not solved
    std::vector<double> x;        // every node's absolute temperature (entry 0 unused)
    std::vector<double> last;     // the unknowns at the start of the last iteration
    std::vector<double> heaters;  // heater powers at x
};
SteadySolution solve_steady(const model::Model& m, Linear linear = Linear::automatic,
                            const SteadyExtras* extras = nullptr);

// Where an implicit run stands after an accepted step of its integrator,
// or at a start or restart (start: the loads were set anew there, so no
// step ends there).  x: every node's temperature on the solver's scale, by
// node index (entry 0 unused).  With heats asked: q, the heat impressed on
// every node as the balance took it (loads, heat tables, switched powers,
// heaters, flows; by node index), and f, the net heat into every unknown
// (0-based); else both empty.
struct AcceptedStep {
    double t;  // orbit time
    bool start;
    const std::vector<double>& x;
    const std::vector<double>& q;
    const std::vector<double>& f;
};

// A tolerance not given (0) is the integrator's own: rtol 1E-8 and atol
// 1E-6 K for BDF; rtol 1E-7 and atol 1E-5 K for the one-step method, which
// advances with its fifth-order solution, so that its true error is far
// below its fourth-order estimate.  Each keeps every printed temperature
// within 1E-3 K of the exact answer on the networks it was checked on.
struct ImplicitOptions {
    double rtol = 0.0;      // relative tolerance, 0 for the integrator's own
    double atol = 0.0;      // absolute tolerance, K, 0 for the integrator's own
    double max_step = 0.0;  // largest step, 0 for none
    Linear linear = Linear::automatic;
};
// The options with the tolerances not given set to the integrator's own.
ImplicitOptions with_defaults(const ImplicitOptions& o, bool one_step);

// A caller that follows an implicit run step by step (it may stop the run
// by throwing): told of every accepted step, with its heats when asked.
struct StepHook {
    std::function<void(const AcceptedStep&)> stepped;
    bool heats = false;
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
// steps: the integrator's steps; stats, where given, the run's costs; hook,
// where given, told of the steps.  False when the run had to stop
// (reported; no final temperatures).  A pending signal ends it by the
// program's stop for the signal.
bool implicit_transient(Zef& z, const ImplicitOptions& o, const solver::TransientOutput& out,
                        long& steps, ImplicitStats* stats = nullptr,
                        const StepHook* hook = nullptr);

}  // namespace zef::extended
