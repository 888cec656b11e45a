// The Newton steady state.
//
// The unknowns are the temperatures of the non-boundary nodes; the system
// is their heat balance (network.h) with the steady-state loads: the
// reader's heat per node, the orbital average of every heat flux table
// (louver tables through their array), the heater law of each heater and
// the flow conductors' heats, undamped.  KINSOL takes full Newton steps
// with a line search, a new Jacobian every iteration, factorised by KLU.
// Nodes with radiation conductors are kept above absolute zero.
//
// The balance is measured against the largest single heat of the network
// (a conductor's, a load's): it is solved when no node is out of balance by
// more than 1.0E-11 of that, re-measured at the solution, so a first guess
// far from it does not set the scale.  The listing's iteration count is the
// Newton iterations; its largest change is that of the last one.
#include <kinsol/kinsol.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "console/screen.h"
#include "extended/extended.h"
#include "extended/sparse.h"
#include "model/fintemps.h"
#include "solver/report.h"

namespace zef::extended {

using model::Model;

namespace {

constexpr double kBalance = 1.0E-11;

struct Problem {
    Network* net;
    SparseSystem* sys;
    std::vector<double> x;     // every node's temperature
    std::vector<double> last;  // the unknowns at the last Jacobian
    void take(N_Vector u) {
        const double* v = N_VGetArrayPointer(u);
        for (int i = 0; i < net->unknowns(); ++i) x[static_cast<std::size_t>(i + 1)] = v[i];
    }
};

int residual(N_Vector u, N_Vector f, void* data) {
    Problem& p = *static_cast<Problem*>(data);
    p.take(u);
    double* fv = N_VGetArrayPointer(f);
    p.net->heat(p.x, fv);
    for (int i = 0; i < p.net->unknowns(); ++i)
        if (!std::isfinite(fv[i])) return 1;
    return 0;
}

int jacobian(N_Vector u, N_Vector, SUNMatrix, void* data, N_Vector, N_Vector) {
    Problem& p = *static_cast<Problem*>(data);
    p.take(u);
    p.last.assign(p.x.begin() + 1, p.x.begin() + 1 + p.net->unknowns());
    p.sys->fill(p.x, 1.0, nullptr);
    return 0;
}

void quiet(int, const char*, const char*, char*, void*) {}

std::string i6(int v) {
    return fortio::write_string("(I6)", v).front();
}

void stop(Zef& z, const std::string& what) {
    solver::report_stop(z, what, what,
                        "NEWTON STEADY STATE STOPPED IN ITERATION" +
                            fortio::write_string("(I4)", z.m.ITER).front() +
                            " - NO FINAL TEMPERATURES WRITTEN");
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

}  // namespace

SteadySolution solve_steady(const Model& m) {
    SteadySolution r;
    Network net(m);
    steady_loads(m, net);
    const int n = net.unknowns();
    Problem p{&net, nullptr, model_temperatures(m), {}};
    if (n == 0) {
        r.solved = true;
        r.x = p.x;
        return r;
    }
    SparseSystem sys(net);
    p.sys = &sys;

    // A radiating node starts above absolute zero, at the warmest
    // temperature of the deck when its own is not.
    double warm = 1.0;
    for (int i = 1; i <= m.NTOT; ++i) warm = std::max(warm, p.x[static_cast<std::size_t>(i)]);
    N_Vector u = sys.vector(), scale_u = sys.vector(), scale_f = sys.vector(),
             limits = sys.vector();
    double* uv = N_VGetArrayPointer(u);
    double* cv = N_VGetArrayPointer(limits);
    for (int i = 1; i <= n; ++i) {
        const auto s = static_cast<std::size_t>(i);
        cv[i - 1] = net.radiates(i) ? 2.0 : 0.0;
        if (net.radiates(i) && !(p.x[s] > 0.0)) p.x[s] = warm;
        uv[i - 1] = p.x[s];
    }
    N_VConst(1.0, scale_u);

    void* kin = KINCreate(sys.context());
    KINInit(kin, residual, u);
    KINSetUserData(kin, &p);
    KINSetErrHandlerFn(kin, quiet, nullptr);
    KINSetLinearSolver(kin, sys.solver(), sys.matrix());
    KINSetJacFn(kin, jacobian);
    KINSetConstraints(kin, limits);
    KINSetMaxSetupCalls(kin, 1);
    KINSetFuncNormTol(kin, kBalance);
    KINSetScaledStepTol(kin, 1.0E-15);
    KINSetMaxBetaFails(kin, 100);

    int flag = 0;
    const long limit = std::max(1, static_cast<int>(m.MAXIT));
    // Measured at the first guess, then again at the solution found.
    for (int pass = 0; pass < 4 && !r.solved; ++pass) {
        p.take(u);
        const double big = net.largest_flow(p.x);
        N_VConst(big > 0.0 ? 1.0 / big : 1.0, scale_f);
        KINSetNumMaxIters(kin, std::max(1L, limit - r.iterations));
        flag = KINSol(kin, u, KIN_LINESEARCH, scale_u, scale_f);
        long iters = 0;
        KINGetNumNonlinSolvIters(kin, &iters);
        r.iterations += iters;
        if (flag < 0 && flag != KIN_MAXITER_REACHED) break;
        p.take(u);
        std::vector<double> f(static_cast<std::size_t>(n));
        net.heat(p.x, f.data());
        double worst = 0.0;
        for (double v : f) worst = std::max(worst, std::fabs(v));
        r.balance = worst;
        r.largest = net.largest_flow(p.x);
        r.solved = worst <= kBalance * 10.0 * r.largest || worst == 0.0;
        if (!r.solved && (flag == KIN_MAXITER_REACHED || r.iterations >= limit)) {
            flag = KIN_MAXITER_REACHED;
            break;
        }
        if (!r.solved && flag == KIN_STEP_LT_STPTOL) {
            flag = KIN_LINESEARCH_NONCONV;
            break;
        }
    }
    KINFree(&kin);
    r.flag = flag;
    r.singular = r.solved ? 0 : sys.singular_node();
    r.x = p.x;
    r.last = p.last;
    for (int h = 1; h <= m.NHTR; ++h) r.heaters.push_back(net.heater_power(h, p.x));
    return r;
}

bool newton_steady(Zef& z) {
    Model& m = z.m;
    console::CHGSCR(z.units, 7);
    m.NPAGE = (m.NTOT + solver::kPageNodes - 1) / solver::kPageNodes;
    m.DTMAX = 0.0f;
    m.DTSGN = 0.0f;
    m.IMAX = 1;
    const SteadySolution r = solve_steady(m);
    m.ITER = static_cast<int>(r.iterations);
    if (!r.solved) {
        stop(z, failure(r.flag, m, r.singular));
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
