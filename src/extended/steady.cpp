// The Newton steady state.
//
// The unknowns are the temperatures of the non-boundary nodes; the system
// is their heat balance (network.h) with the steady-state loads: the
// reader's heat per node, the orbital average of every heat flux table
// (louver tables through their array), the heater law of each heater and
// the flow conductors' heats, undamped.  KINSOL takes Newton steps with a
// line search, a new Jacobian every iteration, one iteration a call, so the
// balance is measured and a signal noticed between any two.  Nodes with
// radiation conductors are kept above absolute zero.
//
// Each node is balanced on its own scale: the solution is found when every
// node's imbalance is within 1E-9 of the heats that meet at it (or would
// move its temperature by less than a thousandth of S.S. CRITERIA) and the
// last iteration changed no temperature by more than S.S. CRITERIA.  A
// 10 microwatt sensor is then as well balanced as a 10 kW stage beside it.
//
// Where Newton's method stalls (a steep switch, an answer at absolute zero
// that it nears only linearly, a line search that cannot go on) the run
// starts again from the deck's temperatures by pseudo-transient
// continuation: backward Euler steps in a pseudo-time with each node's
// "capacity" its own conductance sum, the step grown as the imbalance falls,
// until the steps are Newton's again.
//
// The linear solver is chosen once per run (krylov.h): KLU, or GMRES with an
// incomplete LU where KLU's factors would fill in; SUNDIALS' dense LU when
// asked for.  The listing says which.
#include <kinsol/kinsol.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunlinsol/sunlinsol_spgmr.h>
#include <sunmatrix/sunmatrix_dense.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "console/screen.h"
#include "extended/extended.h"
#include "extended/krylov.h"
#include "extended/sparse.h"
#include "model/fintemps.h"
#include "solver/report.h"

namespace zef::extended {

using model::Model;

namespace {

constexpr double kBalance = 1.0E-9;       // of the heats that meet at a node
constexpr double kTemperature = 1.0E-3;   // of S.S. CRITERIA
constexpr int kContinuationSteps = 1000;  // pseudo-time steps at most
constexpr long kDenseLimit = 8000;        // unknowns a dense LU may have
constexpr int kChordSteps = 4;            // chord steps on one factorisation at most

// KLU's first factorisation of a KINSOL call on the analysis the choice of
// the linear solver made, where SUNDIALS would make the same one again.
// KINSOL starts every call as a first factorisation; factors already held
// (the last call's, or those a warm start lent) are refactorised on the new
// values with their pivots instead, and made afresh only where those pivots
// leave the factors poorly conditioned (SUNDIALS' own test of a refactor).
int factor_on_analysis(SUNLinearSolver s, SUNMatrix a) {
    auto* c = static_cast<SUNLinearSolverContent_KLU>(s->content);
    if (c->first_factorize == 0 || c->symbolic == nullptr) return SUNLinSolSetup_KLU(s, a);
    if (c->numeric != nullptr) {
        static const double poor = std::pow(SUN_UNIT_ROUNDOFF, 2.0 / 3.0);
        if (klu_l_refactor(SUNSparseMatrix_IndexPointers(a), SUNSparseMatrix_IndexValues(a),
                           SUNSparseMatrix_Data(a), c->symbolic, c->numeric, &c->common) != 0 &&
            klu_l_rcond(c->symbolic, c->numeric, &c->common) != 0 && c->common.rcond >= poor) {
            c->first_factorize = 0;
            c->last_flag = SUNLS_SUCCESS;
            return c->last_flag;
        }
        klu_l_free_numeric(&c->numeric, &c->common);
    }
    c->numeric = klu_l_factor(SUNSparseMatrix_IndexPointers(a), SUNSparseMatrix_IndexValues(a),
                              SUNSparseMatrix_Data(a), c->symbolic, &c->common);
    c->last_flag = c->numeric == nullptr ? SUNLS_PACKAGE_FAIL_REC : SUNLS_SUCCESS;
    if (c->numeric != nullptr) c->first_factorize = 0;
    return c->last_flag;
}

// The analysis to KLU where it is the solver, else freed.
void hand_analysis(SUNLinearSolver klu, klu_l_symbolic* analysis, bool used) {
    auto* c = static_cast<SUNLinearSolverContent_KLU>(klu->content);
    if (analysis == nullptr) return;
    if (!used || c->symbolic != nullptr) {
        klu_l_free_symbolic(&analysis, &c->common);
        return;
    }
    c->symbolic = analysis;
    klu->ops->setup = factor_on_analysis;
}

// How far a node is from balanced: 0 within its bound, else the imbalance
// over the bound (the larger of kBalance of its heats and the heat that
// would move it by kTemperature of the criterion).
double excess(double f, double heats, double slope, double criterion) {
    const double bound = std::max(kBalance * heats, kTemperature * criterion * std::fabs(slope));
    const double off = std::fabs(f);
    if (!std::isfinite(off)) return HUGE_VAL;
    return off <= bound ? 0.0 : bound > 0.0 ? off / bound : HUGE_VAL;
}

struct Problem {
    Network* net = nullptr;
    SparseSystem* sys = nullptr;
    Linear linear = Linear::sparse;
    double criterion = 0.0;
    std::vector<double> x;       // every node's temperature
    std::vector<double> last;    // the unknowns at the last Jacobian, empty before the first
    std::vector<double> damp;    // pseudo-time: each unknown's capacity over the step
    std::vector<double> base;    // pseudo-time: the unknowns at the step's start
    std::vector<double> minus;   // -damp, for the Jacobian's diagonal
    std::vector<double> values;  // a Jacobian in the pattern's order
    std::vector<double> heats;   // the heats that meet at each unknown
    std::vector<long> diag;      // the pattern's diagonal entries
    std::unique_ptr<IncompleteLU> ilu;
    bool signalled = false;
    const std::atomic<bool>* cancel = nullptr;
    const std::function<bool(long)>* progress = nullptr;
    // The iterations of the calls to the nonlinear solver made before, and
    // the one under way.
    const long* iterations = nullptr;
    void* kinsol = nullptr;
    bool converged = false;
    std::vector<double> solution;  // the chord steps' solution, when they found one
    int chord_steps = 0;           // how many they took
    // KLU holds factors of a Jacobian of this pattern near the start (the
    // last solve's, at its solution): chord steps may begin on them.
    bool held = false;
    N_Vector chord = nullptr, rhs = nullptr;

    int n() const { return net->unknowns(); }
    // A signal, or a cancel from another thread: the solve ends.
    bool interrupted() {
        if (fortio::pending_signal() != 0 || (cancel != nullptr && cancel->load()))
            signalled = true;
        if (!signalled && progress != nullptr && *progress) {
            long now = 0;
            if (kinsol != nullptr) KINGetNumNonlinSolvIters(kinsol, &now);
            if (!(*progress)((iterations != nullptr ? *iterations : 0) + now)) signalled = true;
        }
        return signalled;
    }
    void take(N_Vector u) {
        const double* v = N_VGetArrayPointer(u);
        for (int i = 0; i < n(); ++i) x[static_cast<std::size_t>(i + 1)] = v[i];
    }
    // The Jacobian at x into values, the pseudo-time's diagonal included.
    void jacobian_values() {
        net->jacobian(x, values.data());
        for (std::size_t r = 0; r < damp.size(); ++r) values[diag[r]] -= damp[r];
    }
    // The largest change from the last Jacobian's unknowns to x.
    double change() const {
        double c = 0.0;
        for (std::size_t i = 0; i < last.size(); ++i)
            c = std::max(c, std::fabs(x[i + 1] - last[i]));
        return c;
    }
    // At a Newton Jacobian (f the balance at x, jac a Jacobian near x for
    // the bound): whether x is the solution, every node balanced and the
    // last change within the criterion.  Then the Jacobian's caller stops
    // KINSOL.
    bool settled(const double* f, const double* jac) {
        bool done = damp.empty() && !last.empty() && change() <= criterion;
        if (done) {
            net->heat_scale(x, heats.data());
            for (std::size_t r = 0; r < diag.size() && done; ++r)
                done = excess(f[r], heats[r], jac[diag[r]], criterion) == 0.0;
        }
        converged = done;
        return done;
    }
    // x's unknowns as those of the last Jacobian.
    void keep() { last.assign(x.begin() + 1, x.begin() + 1 + n()); }
};

int residual(N_Vector u, N_Vector f, void* data) {
    Problem& p = *static_cast<Problem*>(data);
    if (p.interrupted()) return -1;
    p.take(u);
    double* fv = N_VGetArrayPointer(f);
    const double* uv = N_VGetArrayPointer(u);
    p.net->heat(p.x, fv);
    for (int i = 0; i < p.n(); ++i) {
        if (!p.damp.empty())
            fv[i] -=
                p.damp[static_cast<std::size_t>(i)] * (uv[i] - p.base[static_cast<std::size_t>(i)]);
        if (!std::isfinite(fv[i])) return 1;
    }
    return 0;
}

// At iterate u with balance f, before a new Jacobian is made: chord steps
// with the factors KLU holds of the last one.  Where the last change was
// small already, they shrink fast (each to a tenth of the one before at
// most, else a new Jacobian is made); the first within the criterion that
// leaves every node balanced is the solution's last iteration, without
// further factorisations.
bool chord_solved(Problem& p, N_Vector u, N_Vector f) {
    if (!p.damp.empty() || (p.last.empty() && !p.held) || p.linear != Linear::sparse) return false;
    const auto n = static_cast<std::size_t>(p.n());
    const double* uv = N_VGetArrayPointer(u);
    std::vector<double> at(uv, uv + n), f1(n);
    N_VScale(-1.0, f, p.rhs);
    const double* jac = SUNSparseMatrix_Data(p.sys->matrix());
    double previous = p.last.empty() ? HUGE_VAL : p.change();
    for (int step = 0; step < kChordSteps; ++step) {
        if (SUNLinSolSolve(p.sys->solver(), p.sys->matrix(), p.chord, p.rhs, 0.0) != 0)
            return false;
        const double* d = N_VGetArrayPointer(p.chord);
        double big = 0.0;
        for (std::size_t i = 0; i < n; ++i) big = std::max(big, std::fabs(d[i]));
        if (!(big <= 0.1 * previous)) return false;
        for (std::size_t i = 0; i < n; ++i) {
            p.x[i + 1] = at[i] + d[i];
            if (p.net->radiates(static_cast<int>(i + 1)) && !(p.x[i + 1] > 0.0)) return false;
        }
        p.net->heat(p.x, f1.data());
        if (big <= p.criterion) {
            p.net->heat_scale(p.x, p.heats.data());
            for (std::size_t r = 0; r < p.diag.size(); ++r)
                if (excess(f1[r], p.heats[r], jac[p.diag[r]], p.criterion) != 0.0) return false;
            p.last = at;
            p.solution.assign(p.x.begin() + 1, p.x.begin() + 1 + p.n());
            p.chord_steps = step + 1;
            p.converged = true;
            return true;
        }
        previous = big;
        at.assign(p.x.begin() + 1, p.x.begin() + 1 + p.n());
        double* rv = N_VGetArrayPointer(p.rhs);
        for (std::size_t i = 0; i < n; ++i) rv[i] = -f1[i];
    }
    return false;
}

// The Jacobians of the three linear solvers.  Each returns -1, which ends
// KINSOL's call, where the iterate is the solution.
int sparse_jacobian(N_Vector u, N_Vector f, SUNMatrix, void* data, N_Vector, N_Vector) {
    Problem& p = *static_cast<Problem*>(data);
    p.take(u);
    // The last Jacobian's diagonal serves the bound: its copy, as KINSOL
    // clears the matrix before it asks for the next.
    if (p.settled(N_VGetArrayPointer(f), p.values.data()) || chord_solved(p, u, f)) return -1;
    p.take(u);
    p.keep();
    p.sys->fill(p.x, 1.0, p.damp.empty() ? nullptr : &p.minus);
    const double* filled = SUNSparseMatrix_Data(p.sys->matrix());
    std::copy(filled, filled + p.values.size(), p.values.begin());
    return 0;
}

int dense_jacobian(N_Vector u, N_Vector f, SUNMatrix a, void* data, N_Vector, N_Vector) {
    Problem& p = *static_cast<Problem*>(data);
    p.take(u);
    p.jacobian_values();
    if (p.settled(N_VGetArrayPointer(f), p.values.data())) return -1;
    p.keep();
    SUNMatZero(a);
    const auto& rows = p.net->row_start();
    const auto& cols = p.net->columns();
    for (int r = 0; r < p.n(); ++r)
        for (long q = rows[static_cast<std::size_t>(r)]; q < rows[static_cast<std::size_t>(r + 1)];
             ++q)
            SUNDenseMatrix_Column(a, cols[static_cast<std::size_t>(q)])[r] =
                p.values[static_cast<std::size_t>(q)];
    return 0;
}

// GMRES: the Jacobian at the iterate, its incomplete LU, its products.
int krylov_setup(N_Vector u, N_Vector, N_Vector f, N_Vector, void* data) {
    Problem& p = *static_cast<Problem*>(data);
    p.take(u);
    p.jacobian_values();
    if (p.settled(N_VGetArrayPointer(f), p.values.data())) return -1;
    p.keep();
    return p.ilu->factor(p.values.data()) ? 0 : 1;
}

// A signal ends GMRES at its next product or preconditioning, so a long
// iteration stops within moments.
int krylov_solve(N_Vector, N_Vector, N_Vector, N_Vector, N_Vector v, void* data) {
    Problem& p = *static_cast<Problem*>(data);
    if (p.interrupted()) return -1;
    double* vv = N_VGetArrayPointer(v);
    p.ilu->solve(vv, vv);
    return 0;
}

int krylov_times(N_Vector v, N_Vector jv, N_Vector u, booleantype* fresh, void* data) {
    Problem& p = *static_cast<Problem*>(data);
    if (p.interrupted()) return -1;
    if (*fresh) {
        p.take(u);
        p.jacobian_values();
        *fresh = SUNFALSE;
    }
    multiply(p.net->row_start(), p.net->columns(), p.values.data(), N_VGetArrayPointer(v),
             N_VGetArrayPointer(jv));
    return 0;
}

void quiet(int, const char*, const char*, char*, void*) {}

void stop(Zef& z, const std::string& what) {
    solver::report_stop(z, what, what,
                        "NEWTON STEADY STATE STOPPED IN ITERATION" +
                            fortio::write_string("(I4)", z.m.ITER).front() +
                            " - NO FINAL TEMPERATURES WRITTEN");
}

// The listing's line of the linear solver used and the factors' fill that
// chose it.
void solver_line(Zef& z, const SteadySolution& r) {
    z.units.write(z.m.LUOUT,
                  "(/,' NEWTON LINEAR SOLVER: ',A,', FACTORS ESTIMATED AT',F8.1,"
                  "' TIMES THE JACOBIAN',A)",
                  std::string(linear_name(r.linear)), static_cast<float>(r.fill),
                  std::string(r.continued ? ", PSEUDO-TRANSIENT CONTINUATION USED" : ""));
}

std::string i6(int v) {
    return fortio::write_string("(I6)", v).front();
}

// The reason of a failed solve in the listing's words.
std::string failure(int flag, const Model& m, int singular) {
    switch (flag) {
        case KIN_LSETUP_FAIL:
        case KIN_LSOLVE_FAIL:
        case KIN_LINSOLV_NO_RECOVERY:
            if (singular != 0)
                return "SINGULAR JACOBIAN AT NODE" + i6(m.NODNUM(singular)) +
                       ": THE NETWORK CANNOT BE SOLVED";
            return "SINGULAR JACOBIAN: THE NETWORK CANNOT BE SOLVED";
        case KIN_MAXITER_REACHED:
            return "NEWTON ITERATION NOT CONVERGED WITHIN MAX ITERATIONS (" +
                   std::to_string(m.MAXIT) + ")";
        case KIN_MXNEWT_5X_EXCEEDED:
            return "THE NEWTON STEP KEEPS GROWING: THE HEAT BALANCE HAS NO BOUNDED SOLUTION";
        case KIN_SYSFUNC_FAIL:
        case KIN_FIRST_SYSFUNC_ERR:
        case KIN_REPTD_SYSFUNC_ERR: return "THE HEAT BALANCE IS NOT A FINITE NUMBER";
        default:
            return "NO PROGRESS OF THE LINE SEARCH: THE HEAT BALANCE CANNOT BE REDUCED FURTHER";
    }
}

// The loads of the steady state that do not depend on temperature.
void steady_loads(const Model& m, Network& net) {
    for (int i = 1; i <= m.NTOT; ++i) net.loads[static_cast<std::size_t>(i)] = m.Q(i);
    for (int j = 1; j <= m.NFLUX; ++j) {
        if (j <= m.NVARQ)
            net.louver_heat[static_cast<std::size_t>(j)] = m.FLXQ(j, 1);
        else
            net.loads[static_cast<std::size_t>(m.FLXNOD(j))] += m.FLXQ(j, 1);
    }
    net.live_heaters = true;
}

// Each unknown's balance at x: its imbalance, the heats that meet at it and
// how far it is from balanced (the largest of all in worst).
struct Measure {
    std::vector<double> f, excess;
    double worst = 0.0;
};
Measure measure(Problem& p) {
    const auto n = static_cast<std::size_t>(p.n());
    Measure b;
    b.f.resize(n);
    b.excess.resize(n);
    p.net->heat(p.x, b.f.data());
    p.net->heat_scale(p.x, p.heats.data());
    p.net->jacobian(p.x, p.values.data());
    for (std::size_t r = 0; r < n; ++r) {
        b.excess[r] = excess(b.f[r], p.heats[r], p.values[p.diag[r]], p.criterion);
        b.worst = std::max(b.worst, b.excess[r]);
    }
    return b;
}

// KINSOL set up for the network with the linear solver chosen.
struct Kinsol {
    void* mem = nullptr;
    SUNLinearSolver own = nullptr;
    SUNMatrix dense = nullptr;
    ~Kinsol() {
        if (mem != nullptr) KINFree(&mem);
        if (own != nullptr) SUNLinSolFree(own);
        if (dense != nullptr) SUNMatDestroy(dense);
    }
};

bool set_up(Kinsol& k, Problem& p, N_Vector u, N_Vector limits) {
    SparseSystem& sys = *p.sys;
    k.mem = KINCreate(sys.context());
    KINInit(k.mem, residual, u);
    KINSetUserData(k.mem, &p);
    KINSetErrHandlerFn(k.mem, quiet, nullptr);
    switch (p.linear) {
        case Linear::dense:
            if (p.n() > kDenseLimit) return false;
            k.dense = SUNDenseMatrix(p.n(), p.n(), sys.context());
            if (k.dense == nullptr) return false;
            k.own = SUNLinSol_Dense(u, k.dense, sys.context());
            KINSetLinearSolver(k.mem, k.own, k.dense);
            KINSetJacFn(k.mem, dense_jacobian);
            break;
        case Linear::krylov:
            p.ilu = std::make_unique<IncompleteLU>(p.net->row_start(), p.net->columns());
            k.own = SUNLinSol_SPGMR(u, SUN_PREC_RIGHT, 100, sys.context());
            SUNLinSol_SPGMRSetMaxRestarts(k.own, 5);
            KINSetLinearSolver(k.mem, k.own, nullptr);
            KINSetPreconditioner(k.mem, krylov_setup, krylov_solve);
            KINSetJacTimesVecFn(k.mem, krylov_times);
            // Each call is one iteration: a constant forcing term keeps the
            // convergence quadratic where KINSOL's adaptive one would start
            // loose at every call.
            KINSetEtaForm(k.mem, KIN_ETACONSTANT);
            KINSetEtaConstValue(k.mem, 1.0E-6);
            break;
        default:
            KINSetLinearSolver(k.mem, sys.solver(), sys.matrix());
            KINSetJacFn(k.mem, sparse_jacobian);
    }
    KINSetConstraints(k.mem, limits);
    KINSetMaxSetupCalls(k.mem, 1);
    // The balance is judged here, at each Jacobian: KINSOL never stops on it.
    KINSetFuncNormTol(k.mem, 1.0E-300);
    KINSetScaledStepTol(k.mem, 1.0E-15);
    KINSetMaxBetaFails(k.mem, 100);
    return true;
}

// The line search weighs every node's heat alike, by the largest heat at
// u: scaled node by node it would chase the smallest nodes' rounding.
void weigh(Problem& p, N_Vector u, N_Vector scale_f) {
    p.take(u);
    const double big = p.net->largest_flow(p.x);
    N_VConst(big > 0.0 ? 1.0 / big : 1.0, scale_f);
}

// Newton's steps from u in one call, at most limit of them: KINSOL's flag,
// the iterations added.
int newton(Kinsol& k, Problem& p, N_Vector u, N_Vector scale_u, N_Vector scale_f, long limit,
           long& iterations) {
    weigh(p, u, scale_f);
    p.last.clear();
    KINSetNumMaxIters(k.mem, limit);
    const int flag = KINSol(k.mem, u, KIN_LINESEARCH, scale_u, scale_f);
    long it = 0;
    KINGetNumNonlinSolvIters(k.mem, &it);
    // KINSOL counts the iteration whose Jacobian found the solution; chord
    // steps count one each.
    iterations += !p.converged ? it : p.solution.empty() ? it - 1 : it - 1 + p.chord_steps;
    if (!p.solution.empty()) std::copy(p.solution.begin(), p.solution.end(), N_VGetArrayPointer(u));
    p.take(u);
    return flag;
}

// One pseudo-time step from u: KINSOL's flag, the largest change.
int pseudo_step(Kinsol& k, Problem& p, N_Vector u, N_Vector scale_u, N_Vector scale_f,
                double& change) {
    weigh(p, u, scale_f);
    p.base.assign(N_VGetArrayPointer(u), N_VGetArrayPointer(u) + p.n());
    p.minus.resize(p.damp.size());
    for (std::size_t i = 0; i < p.damp.size(); ++i) p.minus[i] = -p.damp[i];
    KINSetNumMaxIters(k.mem, 1);
    const int flag = KINSol(k.mem, u, KIN_LINESEARCH, scale_u, scale_f);
    p.take(u);
    change = 0.0;
    for (int i = 0; i < p.n(); ++i)
        change = std::max(change, std::fabs(p.x[static_cast<std::size_t>(i + 1)] -
                                            p.base[static_cast<std::size_t>(i)]));
    return flag;
}

// The flags of a call that could not reduce the balance.
bool stalled(int flag) {
    return flag == KIN_LINESEARCH_NONCONV || flag == KIN_LINESEARCH_BCFAIL ||
           flag == KIN_MXNEWT_5X_EXCEEDED || flag == KIN_STEP_LT_STPTOL ||
           flag == KIN_MAXITER_REACHED;
}

// The derivatives at the solution x: the Jacobian there factorised by
// KLU, then for each direction dF/dp (exact: F is linear in every fixed
// conductance and load) and one solve.
void derive(const Network& net, SparseSystem& sys, const std::vector<double>& x,
            SteadyDerivatives& out) {
    const int n = net.unknowns();
    const std::size_t nd = out.directions.size();
    sys.fill(x, 1.0, nullptr);
    if (SUNLinSolSetup(sys.solver(), sys.matrix()) != 0) return;
    N_Vector b = sys.vector(), dx = sys.vector();
    double* bv = N_VGetArrayPointer(b);
    out.d.assign(static_cast<std::size_t>(net.nodes()) * nd, 0.0);
    for (std::size_t j = 0; j < nd; ++j) {
        N_VConst(0.0, b);
        for (const ValueSlope& v : out.directions[j]) {
            if (v.kind == ValueSlope::Kind::load) {
                if (v.item >= 1 && v.item <= n) bv[v.item - 1] += v.factor;
            } else {
                net.conductor_slope(v.kind == ValueSlope::Kind::radiation, v.item, v.factor, x, bv);
            }
        }
        N_VScale(-1.0, b, b);
        if (SUNLinSolSolve(sys.solver(), sys.matrix(), dx, b, 0.0) != 0) return;
        const double* dv = N_VGetArrayPointer(dx);
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(dv[i])) return;
            out.d[static_cast<std::size_t>(i) * nd + j] = dv[i];
        }
    }
    out.done = true;
}

}  // namespace

SteadyReuse::SteadyReuse() = default;

SteadyReuse::~SteadyReuse() {
    klu_l_common common;
    klu_l_defaults(&common);
    auto* f = static_cast<klu_l_numeric*>(factors);
    if (f != nullptr) klu_l_free_numeric(&f, &common);
    auto* a = static_cast<klu_l_symbolic*>(analysis);
    if (a != nullptr) klu_l_free_symbolic(&a, &common);
}

namespace {

// What a SteadyReuse keeps lent to KLU for one solve and taken back before
// the solver is freed: the analysis, and on a warm start the factors of the
// last solve, refactorised on the new values (KLU factorises afresh where
// their pivots no longer serve).
class Lent {
public:
    Lent(SUNLinearSolver klu, SteadyReuse* reuse, bool factors) : klu_(klu), reuse_(reuse) {
        if (reuse_ == nullptr || reuse_->analysis == nullptr) {
            reuse_ = nullptr;
            return;
        }
        auto* c = content();
        c->symbolic = static_cast<klu_l_symbolic*>(reuse_->analysis);
        klu_->ops->setup = factor_on_analysis;
        if (factors && reuse_->factors != nullptr) {
            c->numeric = static_cast<klu_l_numeric*>(reuse_->factors);
            c->first_factorize = 0;
            reuse_->factors = nullptr;
            factors_ = true;
        }
    }
    // The factors KLU holds kept for the next solve.
    void keep() { keep_ = true; }
    // Whether the last solve's factors were lent.
    bool factors() const { return factors_; }
    ~Lent() {
        if (reuse_ == nullptr) return;
        auto* c = content();
        if (c->symbolic == reuse_->analysis) c->symbolic = nullptr;
        if (!keep_ || c->numeric == nullptr) return;
        auto* old = static_cast<klu_l_numeric*>(reuse_->factors);
        if (old != nullptr) klu_l_free_numeric(&old, &c->common);
        reuse_->factors = c->numeric;
        c->numeric = nullptr;
    }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;

private:
    SUNLinearSolverContent_KLU content() const {
        return static_cast<SUNLinearSolverContent_KLU>(klu_->content);
    }
    SUNLinearSolver klu_;
    SteadyReuse* reuse_;
    bool keep_ = false;
    bool factors_ = false;
};

}  // namespace

SteadySolution solve_steady(const Model& m, Linear asked, const SteadyExtras* extras) {
    SteadyDerivatives* derivatives = extras != nullptr ? extras->derivatives : nullptr;
    SteadyReuse* reuse = extras != nullptr ? extras->reuse : nullptr;
    SteadySolution r;
    // The network of the last solve of this deck where it has its pattern.
    std::unique_ptr<Network> built;
    if (reuse == nullptr || !reuse->network || !reuse->network->refresh(m))
        built = std::make_unique<Network>(m);
    Network& net = built ? *built : *reuse->network;
    steady_loads(m, net);
    const int n = net.unknowns();
    Problem p;
    p.net = &net;
    if (extras != nullptr) {
        p.cancel = extras->cancel;
        p.progress = &extras->progress;
    }
    p.x = model_temperatures(m);
    if (derivatives != nullptr) derivatives->done = false;
    if (n == 0) {
        r.solved = true;
        r.x = p.x;
        if (derivatives != nullptr) {
            derivatives->d.assign(static_cast<std::size_t>(m.NTOT) * derivatives->directions.size(),
                                  0.0);
            derivatives->done = true;
        }
        return r;
    }
    if ((r.flow_only = net.flow_only()) != 0) {
        r.x = p.x;
        return r;
    }
    // The pattern's analysis and the choice it made, kept from the last
    // solve of the same pattern or made now (and kept for the next).
    const auto entries = static_cast<long>(net.columns().size());
    klu_l_symbolic* analysis = nullptr;
    if (reuse != nullptr && reuse->unknowns == n && reuse->entries == entries &&
        reuse->asked == asked) {
        p.linear = r.linear = reuse->linear;
        r.fill = reuse->fill;
    } else {
        FillEstimate fill;
        p.linear = r.linear = choose_linear(net, asked, fill, &analysis);
        r.fill = fill.matrix > 0.0 ? fill.factors / fill.matrix : 0.0;
        if (reuse != nullptr) {
            klu_l_common common;
            klu_l_defaults(&common);
            auto* old = static_cast<klu_l_symbolic*>(reuse->analysis);
            if (old != nullptr) klu_l_free_symbolic(&old, &common);
            auto* factors = static_cast<klu_l_numeric*>(reuse->factors);
            if (factors != nullptr) klu_l_free_numeric(&factors, &common);
            reuse->factors = nullptr;
            if (analysis != nullptr && p.linear != Linear::sparse)
                klu_l_free_symbolic(&analysis, &common);
            reuse->analysis = analysis;
            analysis = nullptr;
            reuse->asked = asked;
            reuse->linear = p.linear;
            reuse->fill = r.fill;
            reuse->unknowns = n;
            reuse->entries = entries;
            reuse->x.clear();
        }
    }
    SparseSystem sys(net);
    hand_analysis(sys.solver(), analysis, p.linear == Linear::sparse);
    Lent lent(sys.solver(), reuse,
              extras != nullptr && extras->warm && reuse != nullptr && !reuse->x.empty());
    p.sys = &sys;
    p.criterion = m.SSCRIT > 0.0f ? m.SSCRIT : 1.0E-9;
    p.values.resize(net.columns().size());
    p.heats.resize(static_cast<std::size_t>(n));
    for (int row = 0; row < n; ++row)
        for (long q = net.row_start()[static_cast<std::size_t>(row)];
             q < net.row_start()[static_cast<std::size_t>(row + 1)]; ++q)
            if (net.columns()[static_cast<std::size_t>(q)] == row) p.diag.push_back(q);

    // A radiating node starts above absolute zero, at the warmest
    // temperature of the deck when its own is not.
    double warm = 1.0;
    for (int i = 1; i <= m.NTOT; ++i) warm = std::max(warm, p.x[static_cast<std::size_t>(i)]);
    N_Vector u = sys.vector(), scale_u = sys.vector(), scale_f = sys.vector(),
             limits = sys.vector(), start = sys.vector();
    double* uv = N_VGetArrayPointer(u);
    double* cv = N_VGetArrayPointer(limits);
    for (int i = 1; i <= n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        cv[i - 1] = net.radiates(i) ? 2.0 : 0.0;
        if (net.radiates(i) && !(p.x[s] > 0.0)) p.x[s] = warm;
        uv[i - 1] = p.x[s];
    }
    N_VScale(1.0, u, start);
    // From the last solution where asked: the continuation still starts
    // from the deck's temperatures.
    const bool warmed =
        extras != nullptr && extras->warm && reuse != nullptr && reuse->x.size() == p.x.size();
    if (warmed) {
        for (int i = 1; i <= n; ++i) uv[i - 1] = reuse->x[static_cast<std::size_t>(i)];
        p.take(u);
        p.held = lent.factors();
    }
    N_VConst(1.0, scale_u);
    p.chord = sys.vector();
    p.rhs = sys.vector();

    Kinsol k;
    if (!set_up(k, p, u, limits)) {
        r.flag = KIN_LSETUP_FAIL;
        r.too_large = true;
        r.x = p.x;
        return r;
    }
    p.kinsol = k.mem;
    p.iterations = &r.iterations;
    const long limit = std::max(1, static_cast<int>(m.MAXIT));
    // Newton's method from the deck's temperatures; where it cannot settle,
    // pseudo-time from them, handing back to Newton once the steps are long.
    int flag = newton(k, p, u, scale_u, scale_f, limit, r.iterations);
    // A start from the last solution that is already this one's to the
    // rounding of the balance: the line search finds nothing to reduce.
    // Solved where every node is balanced and the step it refused is within
    // the criterion, else Newton's method again from the deck's temperatures.
    if (warmed && stalled(flag) && !p.converged) {
        double step = HUGE_VAL;
        KINGetStepLength(k.mem, &step);
        if (step <= p.criterion && measure(p).worst <= 1.0) {
            p.converged = true;
        } else {
            N_VScale(1.0, start, u);
            p.take(u);
            flag = newton(k, p, u, scale_u, scale_f, limit, r.iterations);
        }
    }
    int newton_flag = flag;
    bool continuing = false;
    double dtau = 1.0E-2, before = 0.0;
    for (int step = 0; !p.signalled;) {
        if (p.converged) {
            r.solved = true;
            break;
        }
        if (!continuing) {
            // KINSOL's own ends, its last iterate judged here: a balance of
            // exactly zero (success) leaves no change for a next iteration.
            const bool zero = flag == KIN_SUCCESS || flag == KIN_INITIAL_GUESS_OK;
            if ((flag == KIN_MAXITER_REACHED || flag >= 0) && (zero || p.change() <= p.criterion) &&
                measure(p).worst <= 1.0) {
                r.solved = true;
                break;
            }
            newton_flag = flag == KIN_STEP_LT_STPTOL ? KIN_LINESEARCH_NONCONV : flag;
            if (!stalled(flag) || r.continued) break;
            continuing = r.continued = true;
            N_VScale(1.0, start, u);
            p.take(u);
            const Measure b0 = measure(p);
            double most = 0.0;
            for (std::size_t i = 0; i < p.diag.size(); ++i)
                most = std::max(most, std::fabs(p.values[p.diag[i]]));
            p.damp.resize(p.diag.size());
            for (std::size_t i = 0; i < p.diag.size(); ++i)
                p.damp[i] = std::max(std::fabs(p.values[p.diag[i]]), 1.0E-12 * most) / dtau;
            before = b0.worst;
        }
        double change = 0.0;
        flag = pseudo_step(k, p, u, scale_u, scale_f, change);
        ++r.iterations;
        if (p.signalled) break;
        const bool ok = flag == KIN_MAXITER_REACHED || flag >= 0;
        const Measure b = measure(p);
        if (ok && b.worst <= 1.0 && change <= p.criterion) {
            r.solved = true;
            break;
        }
        // A step that made the balance worse is tried again shorter from
        // where it began; one that improved it lengthens the next.
        const bool worse = !ok || !(b.worst <= before * 10.0);
        if (worse) {
            std::copy(p.base.begin(), p.base.end(), N_VGetArrayPointer(u));
            p.take(u);
        }
        const double grow =
            worse ? 0.1 : std::clamp(before / std::max(b.worst, 1.0E-300), 0.5, 10.0);
        if (!worse) before = b.worst;
        for (double& v : p.damp) v /= grow;
        dtau *= grow;
        if (++step >= kContinuationSteps || dtau < 1.0E-12) break;
        if (dtau > 1.0E8) {
            // The pseudo-time no longer damps: Newton's steps again.
            p.damp.clear();
            continuing = false;
            flag = newton(k, p, u, scale_u, scale_f, limit, r.iterations);
        }
    }
    r.signalled = p.signalled || fortio::pending_signal() != 0;
    r.flag = r.solved ? 0 : newton_flag;
    // GMRES chosen, not asked for, that its preconditioner or iteration
    // failed: the direct factors, however full, before giving up.
    if (!r.solved && !r.signalled && asked == Linear::automatic && p.linear == Linear::krylov &&
        (r.flag == KIN_LSETUP_FAIL || r.flag == KIN_LSOLVE_FAIL ||
         r.flag == KIN_LINSOLV_NO_RECOVERY)) {
        SteadyExtras plain{derivatives, nullptr, false, p.cancel, {}};
        if (extras != nullptr) plain.progress = extras->progress;
        return solve_steady(m, Linear::sparse, &plain);
    }
    r.singular = r.solved ? 0 : sys.singular_node();
    r.x = p.x;
    r.last = p.last;
    // Found at a Jacobian, every node was within its bound there: measured
    // again only where the solution was judged otherwise.
    if (p.converged) {
        r.balance = 0.0;
    } else {
        const Measure b = measure(p);
        r.balance = b.worst;
        std::vector<int> order(r.solved ? 0 : static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(), [&](int a, int c) {
            return b.excess[static_cast<std::size_t>(a)] > b.excess[static_cast<std::size_t>(c)];
        });
        for (std::size_t j = 0; j < order.size() && j < 3; ++j) {
            const auto i = static_cast<std::size_t>(order[j]);
            if (b.excess[i] == 0.0) break;
            r.worst.push_back({order[j] + 1, b.f[i], p.heats[i]});
        }
    }
    for (int h = 1; h <= m.NHTR; ++h) r.heaters.push_back(net.heater_power(h, p.x));
    if (derivatives != nullptr && r.solved && p.linear != Linear::krylov)
        derive(net, sys, p.x, *derivatives);
    if (r.solved && p.linear == Linear::sparse) lent.keep();
    if (reuse != nullptr) {
        if (r.solved)
            reuse->x = p.x;
        else
            reuse->x.clear();
        if (built) reuse->network = std::move(built);
    }
    return r;
}

bool newton_steady(Zef& z, Linear linear, const SteadyExtras* extras) {
    Model& m = z.m;
    console::CHGSCR(z.units, 7);
    m.NPAGE = (m.NTOT + solver::kPageNodes - 1) / solver::kPageNodes;
    m.DTMAX = 0.0f;
    m.DTSGN = 0.0f;
    m.IMAX = 1;
    const SteadySolution r = solve_steady(m, linear, extras);
    m.ITER = static_cast<int>(r.iterations);
    if (r.signalled) {
        fortio::stop_if_signalled();
        return false;  // cancelled by the caller: nothing to report
    }
    if (r.flow_only != 0) {
        stop(z, flow_only_message(m, r.flow_only));
        return false;
    }
    if (m.NACT > 0) solver_line(z, r);
    if (!r.solved) {
        std::string why = r.too_large ? "THE NETWORK HAS TOO MANY NODES FOR A DENSE LU (AT MOST " +
                                            std::to_string(kDenseLimit) + ")"
                                      : failure(r.flag, m, r.singular);
        if (!r.worst.empty())
            why += "; NODE" + i6(m.NODNUM(r.worst.front().node)) + " IS OUT OF BALANCE BY" +
                   fortio::write_string("(E11.3)", r.worst.front().imbalance).front() + " W";
        stop(z, why);
        for (const SteadySolution::Node& w : r.worst)
            z.units.write(m.LUOUT,
                          "(' *** NODE',I6,' OUT OF BALANCE BY',E11.3,' W OF',E11.3,"
                          "' W THAT MEET AT IT')",
                          m.NODNUM(w.node), w.imbalance, w.heats);
        return false;
    }
    const int n = m.NACT;
    const long total = r.iterations;
    // The largest change of the last iteration, signed old minus new.
    if (!r.last.empty() && total > 0) {
        double big = -1.0;
        for (int i = 1; i <= n; ++i) {
            const double d =
                r.last[static_cast<std::size_t>(i - 1)] - r.x[static_cast<std::size_t>(i)];
            if (std::fabs(d) > big) {
                big = std::fabs(d);
                m.DTMAX = static_cast<float>(std::fabs(d));
                m.DTSGN = static_cast<float>(d);
                m.IMAX = i;
            }
        }
    }
    if (z.run_watch != nullptr) z.run_watch->solved(z, r.x);
    for (int i = 1; i <= n; ++i) m.T(i) = static_cast<float>(r.x[static_cast<std::size_t>(i)]);
    for (int i = 1; i <= m.NTOT; ++i) {
        if (!std::isfinite(m.T(i) + m.TABS)) {
            stop(z, "TEMPERATURE OF NODE" + i6(m.NODNUM(i)) + " IS NOT A FINITE NUMBER");
            return false;
        }
    }
    // The conductances, heater powers and flow heats of the solution, for
    // the heat balance.
    solver::VARG2(z);
    solver::VARR2(z, 0);
    for (int h = 1; h <= m.NHTR; ++h)
        m.HTQLST(h) = m.HTQ(h) = static_cast<float>(r.heaters[static_cast<std::size_t>(h - 1)]);
    for (int k = 1; k <= m.NFLOW; ++k) {
        double g = m.FLG(k);
        if (m.FLC(k) != 0) {
            float h = 0.0f;
            solver::HETBAL(z, m.FLC(k), h, 0.0f);
            g *= h;
        }
        m.FLQ(k) = static_cast<float>(g * (r.x[static_cast<std::size_t>(m.FLA(k))] -
                                           r.x[static_cast<std::size_t>(m.FLB(k))]));
    }
    console::CURSOR(z.units, 8, 24);
    z.units.write(m.LUCON, "('&',I4)", m.ITER);
    console::CURSOR(z.units, 8, 67);
    z.units.write(m.LUCON, "('&',E10.3)", m.DTSGN);
    solver::steady_results(z);
    return true;
}

}  // namespace zef::extended
