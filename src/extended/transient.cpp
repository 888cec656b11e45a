// The implicit transient.
//
// The network as a differential-algebraic system over the orbit time t:
//
//     diffusion node i:   CAP(i) dT(i)/dt = F(i)(T, t)
//     arithmetic node i:  0 = F(i)(T, t)
//
// F the heat balance of network.h with the transient loads: the constant
// heat QCON, the heat flux tables at t (louver tables through their array
// at their node's temperature), the switched powers, the heaters by their
// law at the current control temperatures (events.h) and the flow
// conductors (undamped, from the current temperatures).  IDA integrates it
// by variable-order, variable-step BDF with the Jacobian factorised by KLU
// or by a dense LU (linear.h), to the tolerances asked.
//
// The integrator stops exactly at every discontinuity of the loads in
// time (the end of each orbit, every point of the heat tables, every time
// a power switches) and at every corner its root finding locates (a
// heater's band ends or its jump, a property array's breakpoint), and is
// restarted there: the no-mass nodes are balanced anew and the history of
// the steps is dropped, so no step straddles a discontinuity, while the
// linear solver keeps its analysis and factors.  Output and plot times are
// stops without a restart: the steps are cut to land on them, and nothing
// of the physics is evaluated there only.  Between two restarts the
// switched powers are those of the middle.
#include <ida/ida.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunmatrix/sunmatrix_sparse.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "extended/events.h"
#include "extended/extended.h"
#include "extended/linear.h"
#include "extended/onestep.h"
#include "extended/sparse.h"
#include "fortio/units.h"
#include "model/fintemps.h"
#include "solver/report.h"

namespace zef::extended {

using model::Model;

namespace {

struct Problem {
    const Model* m;
    Network* net;
    SparseSystem* sys;
    Switching* sw;
    DenseLU* dense;             // the dense LU, or null for KLU
    std::vector<double> x;      // every node's temperature
    std::vector<double> base;   // loads fixed between two stops
    std::vector<double> shift;  // cj CAP on the diagonal
    void take(N_Vector y) {
        const double* v = N_VGetArrayPointer(y);
        for (int i = 0; i < net->unknowns(); ++i) x[static_cast<std::size_t>(i + 1)] = v[i];
    }
    // The loads at orbit time t and the temperatures x: the fixed loads,
    // the heat flux tables at t, the heaters.
    void at(double t) {
        net->loads = base;
        const Model& md = *m;
        for (int j = 1; j <= md.NFLUX; ++j) {
            int i = 2;
            while (i <= md.NTIMES && !(md.TIMES(i) >= t)) ++i;
            double q = 0.0;
            if (i <= md.NTIMES) {
                const double t0 = md.TIMES(i - 1), t1 = md.TIMES(i);
                q = (t - t0) / (t1 - t0) *
                        (static_cast<double>(md.FLXQ(j, i)) - md.FLXQ(j, i - 1)) +
                    md.FLXQ(j, i - 1);
            }
            if (j <= md.NVARQ)
                net->louver_heat[static_cast<std::size_t>(j)] = q;
            else
                net->loads[static_cast<std::size_t>(md.FLXNOD(j))] += q;
        }
        sw->add_powers(x, net->loads);
    }
    // Net heat into every unknown at orbit time t and the temperatures x.
    void heat(double t, double* f) {
        at(t);
        net->heat(x, f);
    }
};

int residual(double t, N_Vector y, N_Vector yp, N_Vector r, void* data) {
    // A pending signal ends the run: the integrator gives up at once.
    if (fortio::pending_signal() != 0) return -1;
    Problem& p = *static_cast<Problem*>(data);
    p.take(y);
    double* rv = N_VGetArrayPointer(r);
    const double* dv = N_VGetArrayPointer(yp);
    p.heat(t, rv);
    const Model& m = *p.m;
    for (int i = 1; i <= p.net->unknowns(); ++i) {
        rv[i - 1] = -rv[i - 1];
        if (i <= m.NDIFF) rv[i - 1] += static_cast<double>(m.CAP(i)) * dv[i - 1];
        if (!std::isfinite(rv[i - 1])) return 1;
    }
    return 0;
}

int jacobian(double t, double cj, N_Vector y, N_Vector, N_Vector, SUNMatrix, void* data, N_Vector,
             N_Vector, N_Vector) {
    Problem& p = *static_cast<Problem*>(data);
    p.take(y);
    p.at(t);
    const Model& m = *p.m;
    for (int i = 1; i <= p.net->unknowns(); ++i)
        p.shift[static_cast<std::size_t>(i - 1)] =
            i <= m.NDIFF ? cj * static_cast<double>(m.CAP(i)) : 0.0;
    p.sys->fill(p.x, -1.0, &p.shift);
    p.sw->add_slopes(p.x, -1.0, SUNSparseMatrix_Data(p.sys->matrix()));
    if (p.dense != nullptr) p.dense->load(p.sys->matrix());
    return 0;
}

int corners(double, N_Vector y, N_Vector, double* g, void* data) {
    Problem& p = *static_cast<Problem*>(data);
    p.take(y);
    p.sw->evaluate(p.x, g);
    return 0;
}

void quiet(int, const char*, const char*, char*, void*) {}

std::string i6(int v) {
    return fortio::write_string("(I6)", v).front();
}
std::string e12(double v) {
    return fortio::write_string("(E12.5)", static_cast<float>(v)).front();
}

void stop_run(Zef& z, const std::string& what) {
    solver::report_stop(z, what, what,
                        "TRANSIENT SOLUTION STOPPED - NO FINAL TEMPERATURES WRITTEN");
}

// Whether power p is on at absolute time a, as the explicit run decides.
bool power_on(const Model& m, int p, double a) {
    const double per = m.PWPER(p);
    if (!(per > 0.0)) return false;
    double tau = (a / per - std::trunc(a / per)) * per;
    if (tau >= -1.0E-4 && tau <= 1.0E-4) tau = per;
    return m.PWON(p) <= tau && tau <= m.PWOFF(p);
}

// The first switching time of any power after absolute time a, or +inf.
double next_switch(const Model& m, double a) {
    double best = HUGE_VAL;
    for (int p = 1; p <= m.NPOWER; ++p) {
        const double per = m.PWPER(p);
        if (!(per > 0.0)) continue;
        for (double b : {static_cast<double>(m.PWON(p)), static_cast<double>(m.PWOFF(p))}) {
            double e = (std::floor((a - b) / per) + 1.0) * per + b;
            if (e <= a) e += per;
            best = std::min(best, e);
        }
    }
    return best;
}

// The node index of a zero pivot of the last factorisation, or 0.
int singular(const SparseSystem& sys, const DenseLU* dense) {
    if (dense == nullptr) return sys.singular_node();
    const long col = static_cast<long>(SUNLinSolLastFlag(dense->solver()));
    return col > 0 && col <= SUNDenseMatrix_Rows(dense->matrix()) ? static_cast<int>(col) : 0;
}

// The reason IDA gave up, in the listing's words.
std::string failure(int flag, const Model& m, int singular, double time) {
    switch (flag) {
        case IDA_LSETUP_FAIL:
        case IDA_LSOLVE_FAIL:
            if (singular != 0)
                return "SINGULAR JACOBIAN AT NODE" + i6(m.NODNUM(singular)) + " AT TIME" +
                       e12(time);
            return "SINGULAR JACOBIAN AT TIME" + e12(time);
        case IDA_ERR_FAIL:
        case IDA_TOO_MUCH_ACC: return "THE ERROR TEST FAILS REPEATEDLY AT TIME" + e12(time);
        case IDA_RES_FAIL:
        case IDA_REP_RES_ERR:
        case IDA_FIRST_RES_FAIL: return "A TEMPERATURE IS NOT A FINITE NUMBER AT TIME" + e12(time);
        case IDA_NO_RECOVERY:
        case IDA_LINESEARCH_FAIL:
        case IDA_CONSTR_FAIL: return "THE NO-MASS NODES CANNOT BE BALANCED AT TIME" + e12(time);
        default: return "THE CORRECTOR DOES NOT CONVERGE AT TIME" + e12(time);
    }
}

// The next stop of the integrator after orbit time t: the orbit's end, a
// heat table point, a power switching.
double next_stop(const Model& m, double offset, double t) {
    double stop = m.TSTOP;
    if (m.NFLUX != 0)
        for (int k = 1; k <= m.NTIMES; ++k)
            if (m.TIMES(k) > t) stop = std::min(stop, static_cast<double>(m.TIMES(k)));
    return std::min(stop, next_switch(m, offset + t) - offset);
}

// The no-mass nodes brought into balance at orbit time t with the
// diffusion nodes held, by Newton sweeps on their own diagonal: the
// interpolant of a step leaves them a tolerance away from it.  The
// diagonal is the first sweep's (the sweeps move the temperatures little).
void balance(Problem& p, double t, std::vector<double>& f) {
    const Model& m = *p.m;
    if (m.NARITH == 0) return;
    std::vector<double> jac(p.net->columns().size());
    for (int sweep = 0; sweep < 50; ++sweep) {
        p.heat(t, f.data());
        if (sweep == 0) {
            p.net->jacobian(p.x, jac.data());
            p.sw->add_slopes(p.x, 1.0, jac.data());
        }
        double worst = 0.0;
        for (int i = m.NDIFF + 1; i <= m.NACT; ++i) {
            const double d = jac[static_cast<std::size_t>(p.net->entry(i, i))];
            if (!(d < 0.0)) return;
            const double step = -f[static_cast<std::size_t>(i - 1)] / d;
            p.x[static_cast<std::size_t>(i)] += step;
            worst = std::max(worst, std::fabs(step));
        }
        if (worst <= 1.0E-9) return;
    }
}

// The model at orbit time t: its times and temperatures from the
// integrator's; false when a temperature is not a finite number.
bool mark(Zef& z, const Problem& p, double offset, double t) {
    Model& m = z.m;
    m.TPREV = m.TORB;
    m.TORB = static_cast<float>(t);
    m.TIME = static_cast<float>(offset + t);
    for (int i = 1; i <= p.net->unknowns(); ++i)
        m.T(i) = static_cast<float>(p.x[static_cast<std::size_t>(i)]);
    for (int i = 1; i <= p.net->unknowns(); ++i)
        if (!std::isfinite(m.T(i))) return false;
    return true;
}

// The first node whose temperature is not a finite number, or 1.
int unfinite(const Model& m) {
    for (int i = 1; i <= m.NACT; ++i)
        if (!std::isfinite(m.T(i))) return i;
    return 1;
}

struct IdaFree {
    void operator()(void* ida) const { IDAFree(&ida); }
};

// IDA set up on the problem from time t0 at (y, yp).
void configure(void* ida, Problem& p, const ImplicitOptions& o, N_Vector y, N_Vector yp,
               N_Vector id, double t0, int roots) {
    IDAInit(ida, residual, t0, y, yp);
    IDASetUserData(ida, &p);
    IDASetErrHandlerFn(ida, quiet, nullptr);
    IDASStolerances(ida, o.rtol, o.atol);
    if (p.dense != nullptr) {
        IDASetLinearSolver(ida, p.dense->solver(), p.dense->matrix());
    } else {
        IDASetLinearSolver(ida, p.sys->solver(), p.sys->matrix());
        keep_analysis(p.sys->solver());
    }
    IDASetJacFn(ida, jacobian);
    IDASetId(ida, id);
    IDASetMaxNumSteps(ida, -1);
    // The factors serve while cj is within half of theirs (IDA's own
    // bound is a quarter): a third fewer factorisations on a pulsed
    // network, at the same accuracy.
    IDASetDeltaCjLSetup(ida, 0.5);
    if (o.max_step > 0.0) IDASetMaxStep(ida, o.max_step);
    if (roots > 0) {
        IDARootInit(ida, roots, corners);
        IDASetNoInactiveRootWarn(ida);
    }
}

// The run's state at orbit time t for the caller that follows it.
void tell(const StepHook& h, Problem& p, double t, bool start) {
    std::vector<double> q, f;
    if (h.heats) {
        f.resize(static_cast<std::size_t>(p.net->unknowns()));
        p.at(t);
        p.net->impressed(p.x, q);
        p.net->heat(p.x, f.data());
    }
    h.stepped(AcceptedStep{t, start, p.x, q, f});
}

// Whether a power of the deck switches: its jumps come every period.
bool pulsed(const Model& m) {
    for (int k = 1; k <= m.NPOWER; ++k)
        if (m.PWPER(k) > 0.0f) return true;
    return false;
}

// The reason a heat evaluation of the one-step method failed.
std::string stopped(const Model&, double time) {
    fortio::stop_if_signalled();
    return "A TEMPERATURE IS NOT A FINITE NUMBER AT TIME" + e12(time);
}

// The factors the one-step method keeps, each set numbered: KLU's on one
// analysis of the pattern, or a dense matrix and solver for each set, the
// first the problem's own.
class Slots {
public:
    Slots(Problem& p, bool held_dense, int sets) : p_(p), held_dense_(held_dense), sets_(sets) {}
    // The matrix the system has filled factorised into set k; false when
    // singular.
    bool factor(int k) {
        last_ = k;
        if (p_.dense == nullptr) {
            if (!klu_) klu_ = std::make_unique<KluFactors>(*p_.net, held_dense_, sets_);
            return klu_->factor(k, SUNSparseMatrix_Data(p_.sys->matrix()));
        }
        DenseLU* d = dense(k);
        d->load(p_.sys->matrix());
        return SUNLinSolSetup(d->solver(), d->matrix()) == SUNLS_SUCCESS;
    }
    // b replaced by the solution with set k.
    bool solve(int k, double* b) {
        if (p_.dense == nullptr) return klu_->solve(k, b);
        if (x_ == nullptr) {
            x_ = p_.sys->vector();
            b_ = p_.sys->vector();
        }
        const int n = p_.net->unknowns();
        std::copy(b, b + n, N_VGetArrayPointer(b_));
        DenseLU* d = dense(k);
        if (SUNLinSolSolve(d->solver(), d->matrix(), x_, b_, 0.0) != SUNLS_SUCCESS) return false;
        const double* xv = N_VGetArrayPointer(x_);
        std::copy(xv, xv + n, b);
        return true;
    }
    // The node index of a zero pivot of the last factorisation, or 0.
    int singular() {
        if (p_.dense == nullptr) return klu_ ? klu_->singular() : 0;
        return zero_pivot(dense(last_)->solver(), true, p_.net->unknowns());
    }

private:
    DenseLU* dense(int k) {
        while (static_cast<int>(dense_.size()) < k)
            dense_.push_back(std::make_unique<DenseLU>(*p_.sys));
        return k == 0 ? p_.dense : dense_[static_cast<std::size_t>(k - 1)].get();
    }
    Problem& p_;
    bool held_dense_;
    int sets_;
    int last_ = 0;
    N_Vector x_ = nullptr, b_ = nullptr;  // the dense solver's, freed with the system
    std::unique_ptr<KluFactors> klu_;
    std::vector<std::unique_ptr<DenseLU>> dense_;
};

// The sets of factors the one-step method keeps: as many as some 4E6
// nonzeros hold, 4 to 64.
int sets_kept(const PatternCost& cost, int n) {
    const double full = std::max(1.0, (cost.held_dense ? 1.0 : cost.fill) * n * n);
    return static_cast<int>(std::clamp(4.0E6 / full, 4.0, 64.0));
}

// The one-step method on the problem, its factors kept in slots.
std::unique_ptr<Esdirk> one_step(Problem& p, Slots& slots, const ImplicitOptions& o,
                                 const PatternCost& cost) {
    const Model& m = *p.m;
    const int n = p.net->unknowns();
    std::vector<double> cap(static_cast<std::size_t>(n), 0.0);
    for (int i = 1; i <= m.NDIFF && i <= n; ++i) cap[static_cast<std::size_t>(i - 1)] = m.CAP(i);
    if (p.dense != nullptr) SUNLinSolInitialize(p.dense->solver());
    Esdirk::System sys;
    sys.heat = [&p, n](double t, const double* y, double* f) {
        if (fortio::pending_signal() != 0) return false;
        for (int i = 0; i < n; ++i) p.x[static_cast<std::size_t>(i + 1)] = y[i];
        p.heat(t, f);
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(f[i])) return false;
        return true;
    };
    sys.factorise = [&p, &slots, n](double t, const double* y, double cj, int k) {
        const Model& md = *p.m;
        for (int i = 0; i < n; ++i) p.x[static_cast<std::size_t>(i + 1)] = y[i];
        p.at(t);
        for (int i = 1; i <= n; ++i)
            p.shift[static_cast<std::size_t>(i - 1)] =
                i <= md.NDIFF ? cj * static_cast<double>(md.CAP(i)) : 0.0;
        p.sys->fill(p.x, -1.0, &p.shift);
        p.sw->add_slopes(p.x, -1.0, SUNSparseMatrix_Data(p.sys->matrix()));
        return slots.factor(k);
    };
    sys.solve = [&slots](double* v, int k) { return slots.solve(k, v); };
    return std::make_unique<Esdirk>(std::move(sys), std::move(cap), o.rtol, o.atol, o.max_step,
                                    static_cast<std::size_t>(sets_kept(cost, n)));
}

void header(Zef& z, const ImplicitOptions& o, const PatternCost& cost, bool dense, bool one_step) {
    const Model& m = z.m;
    const ImplicitOptions defaults = with_defaults(ImplicitOptions{}, one_step);
    z.units.write(m.LUOUT,
                  "(/,1X,'IMPLICIT INTEGRATION: ',A,', ',A,/,1X,"
                  "'RELATIVE TOLERANCE       = ',E10.3,/,1X,'ABSOLUTE TOLERANCE       = ',E10.3)",
                  std::string(one_step ? "ONE-STEP ESDIRK5(4)" : "VARIABLE ORDER BDF"),
                  std::string(dense ? "DENSE LU SOLVER" : "KLU SPARSE SOLVER"),
                  static_cast<float>(o.rtol), static_cast<float>(o.atol));
    if (o.max_step > 0.0)
        z.units.write(m.LUOUT, "(1X,'MAXIMUM TIME STEP        = ',E10.3)",
                      static_cast<float>(o.max_step));
    else
        z.units.write(m.LUOUT, "(1X,'MAXIMUM TIME STEP        =       NONE')");
    z.units.write(m.LUOUT, "(1X,'LINEAR SOLVER            = ',A,F6.1,'% FULL FACTORS')",
                  std::string(o.linear == Linear::automatic ? "CHOSEN FROM THE PATTERN,"
                                                            : "AS ASKED,               "),
                  static_cast<float>(100.0 * cost.fill));
    if (o.rtol == defaults.rtol && o.atol == defaults.atol)
        z.units.write(m.LUOUT,
                      "(1X,'ACCURACY                 = DEFAULT TOLERANCES: EVERY PRINTED ',"
                      "'TEMPERATURE WITHIN 1E-3 K')");
}

}  // namespace

ImplicitOptions with_defaults(const ImplicitOptions& o, bool one_step) {
    ImplicitOptions r = o;
    if (!(r.rtol > 0.0)) r.rtol = one_step ? 1.0E-7 : 1.0E-8;
    if (!(r.atol > 0.0)) r.atol = one_step ? 1.0E-5 : 1.0E-6;
    return r;
}

bool implicit_transient(Zef& z, const ImplicitOptions& given, const solver::TransientOutput& out,
                        long& steps, ImplicitStats* stats, const StepHook* hook) {
    Model& m = z.m;
    const StepHook& watch = hook != nullptr ? *hook : StepHook{};
    steps = 0;
    ImplicitStats count;
    if (m.TSTOP <= m.TSTART) {
        stop_run(z, "THE ORBIT STOP TIME IS NOT AFTER THE ORBIT START TIME");
        return false;
    }
    solver::VARG(z);
    solver::VARR(z, 0);
    // The printout's test for the last output of the run reads DTIME.
    if (!(m.DTIME > 0.0f)) m.DTIME = m.OUTINT;

    Network net(m);
    net.live_heaters = false;
    const int n = net.unknowns();
    if (n == 0) {
        header(z, with_defaults(given, false), PatternCost{}, false, false);
        stop_run(z, "THE NETWORK HAS NO DIFFUSION OR ARITHMETIC NODE TO INTEGRATE");
        return false;
    }
    const PatternCost cost = pattern_cost(net);
    count.dense =
        given.linear == Linear::dense || (given.linear == Linear::automatic && cost.dense);
    Switching sw(m, net);
    count.one_step = sw.roots() == 0 && pulsed(m);
    const ImplicitOptions o = with_defaults(given, count.one_step);
    header(z, o, cost, count.dense, count.one_step);
    if (const int lone = net.flow_only(); lone != 0) {
        stop_run(z, flow_only_message(m, lone));
        return false;
    }
    SparseSystem sys(net);
    std::unique_ptr<DenseLU> dense;
    if (count.dense) dense = std::make_unique<DenseLU>(sys);
    Problem p{&m,
              &net,
              &sys,
              &sw,
              dense.get(),
              model_temperatures(m),
              std::vector<double>(static_cast<std::size_t>(m.NTOT + 1)),
              std::vector<double>(static_cast<std::size_t>(n))};
    N_Vector y = sys.vector(), yp = sys.vector(), id = sys.vector(), yo = sys.vector();
    double* yv = N_VGetArrayPointer(y);
    double* iv = N_VGetArrayPointer(id);
    for (int i = 1; i <= n; ++i) iv[i - 1] = i <= m.NDIFF ? 1.0 : 0.0;

    std::unique_ptr<void, IdaFree> owner(IDACreate(sys.context()));
    void* ida = owner.get();
    Slots slots(p, cost.held_dense, sets_kept(cost, n));
    std::unique_ptr<Esdirk> stepper;
    if (count.one_step) stepper = one_step(p, slots, o, cost);
    const auto tally = [&] {
        if (stepper) {
            count.steps = stepper->steps;
            count.factorisations = count.jacobians = stepper->factorisations;
            return;
        }
        IDAGetNumSteps(ida, &count.steps);
        IDAGetNumLinSolvSetups(ida, &count.factorisations);
        IDAGetNumJacEvals(ida, &count.jacobians);
    };
    // Totals over the restarts: IDA's counters start again at each.
    ImplicitStats done;
    const auto total = [&] {
        tally();
        ImplicitStats t = count;
        t.steps += done.steps;
        t.factorisations += done.factorisations;
        t.jacobians += done.jacobians;
        steps = t.steps;
        if (stats != nullptr) *stats = t;
        return t;
    };
    const auto fail = [&](const std::string& what) {
        total();
        fortio::stop_if_signalled();
        stop_run(z, what);
        return false;
    };
    N_VConst(0.0, yp);
    for (int i = 1; i <= n; ++i) yv[i - 1] = p.x[static_cast<std::size_t>(i)];
    if (!stepper) configure(ida, p, o, y, yp, id, m.TSTART, sw.roots());

    std::vector<int> found(static_cast<std::size_t>(sw.roots()));
    std::vector<double> on_time(static_cast<std::size_t>(m.NHTR + 1), 0.0);
    std::vector<double> energy(on_time);
    std::vector<double> f(static_cast<std::size_t>(n)), state;
    bool first = true;

    const bool plotting = m.PLTINT != 0.0f;
    m.TIME = m.TSTART;
    for (m.IORBIT = 1; m.IORBIT <= m.NORBIT; ++m.IORBIT) {
        if (m.IORBIT == 1)
            m.TORB = m.TNXOUT = m.TNXPLT = m.TSTART;
        else
            m.TORB = m.TNXOUT = m.TNXPLT = 0.0f;
        m.TPREV = 0.0f;
        for (int h = 1; h <= m.NHTR; ++h) m.HTQ(h) = static_cast<float>(sw.power(h, p.x));
        out.print(z);
        if (m.PLTINT > 0.0f) out.plot(z);
        // Absolute time minus orbit time, for the whole orbit.
        const double offset = static_cast<double>(m.TIME) - m.TORB;
        double t = m.TORB, cut = t;
        bool restart = true;
        while (t < m.TSTOP) {
            if (restart) {
                cut = next_stop(m, offset, t);
                if (!(cut > t))
                    return fail("THE TIME STEP NO LONGER ADVANCES THE TIME: STEP" + e12(cut - t) +
                                " AT TIME" + e12(offset + t));
                // The powers between here and the next stop, those of its
                // middle.
                std::fill(p.base.begin(), p.base.end(), 0.0);
                for (int i = 1; i <= m.NACT; ++i) p.base[static_cast<std::size_t>(i)] = m.QCON(i);
                const double middle = offset + (t + cut) / 2.0;
                for (int k = 1; k <= m.NPOWER; ++k)
                    if (power_on(m, k, middle))
                        p.base[static_cast<std::size_t>(m.PWNOD(k))] += m.PWR(k);
                // Slopes of the diffusion nodes from their balance; the
                // no-mass nodes balanced by IDA.
                for (int i = 1; i <= n; ++i) yv[i - 1] = p.x[static_cast<std::size_t>(i)];
                p.heat(t, f.data());
                double* dv = N_VGetArrayPointer(yp);
                for (int i = 1; i <= n; ++i)
                    dv[i - 1] = i <= m.NDIFF ? f[static_cast<std::size_t>(i - 1)] / m.CAP(i) : 0.0;
                if (stepper) {
                    if (!first) ++count.restarts;
                    first = false;
                    // The no-mass nodes balanced under the new loads, so
                    // that the first stage's heats are the new ones.
                    balance(p, t, f);
                    for (int i = 1; i <= n; ++i) yv[i - 1] = p.x[static_cast<std::size_t>(i)];
                    if (!stepper->jump(t, yv)) return fail(stopped(m, offset + t));
                    if (watch.stepped) tell(watch, p, t, true);
                    restart = false;
                    continue;
                }
                if (!first) {
                    tally();
                    done.steps += count.steps;
                    done.factorisations += count.factorisations;
                    done.jacobians += count.jacobians;
                    ++count.restarts;
                }
                IDAReInit(ida, t, y, yp);
                first = false;
                if (m.NARITH != 0 && IDACalcIC(ida, IDA_YA_YDP_INIT, cut) < 0)
                    return fail("THE NO-MASS NODES CANNOT BE BALANCED AT TIME" + e12(offset + t));
                if (watch.stepped) {
                    // The no-mass nodes as balanced for the restart.
                    if (m.NARITH != 0) IDAGetConsistentIC(ida, yo, nullptr);
                    p.take(m.NARITH != 0 ? yo : y);
                    tell(watch, p, t, true);
                    p.take(y);
                }
                restart = false;
            }
            std::vector<double> q0(static_cast<std::size_t>(m.NHTR + 1));
            for (int h = 1; h <= m.NHTR; ++h) q0[static_cast<std::size_t>(h)] = sw.power(h, p.x);
            double reached = t;
            int flag = 0;
            if (stepper) {
                // To the next stop or printout, whichever comes first.
                double next = m.TNXOUT;
                if (plotting) next = std::min(next, static_cast<double>(m.TNXPLT));
                const double target = std::min(cut, std::max(next, t));
                state.assign(yv, yv + n);
                const Esdirk::Result r =
                    stepper->advance(reached, target > t ? target : cut, state, [&](double at) {
                        fortio::stop_if_signalled();
                        if (!watch.stepped) return;
                        std::copy(state.begin(), state.end(), p.x.begin() + 1);
                        tell(watch, p, at, false);
                    });
                fortio::stop_if_signalled();
                if (r == Esdirk::Result::stopped) return fail(stopped(m, offset + t));
                if (r == Esdirk::Result::singular)
                    return fail(failure(IDA_LSETUP_FAIL, m, slots.singular(), offset + t));
                if (r != Esdirk::Result::reached) return fail(failure(0, m, 0, offset + t));
                std::copy(state.begin(), state.end(), yv);
                if (reached >= cut) flag = IDA_TSTOP_RETURN;
            } else {
                IDASetStopTime(ida, cut);
                flag = IDASolve(ida, cut, &reached, y, yp, IDA_ONE_STEP);
                fortio::stop_if_signalled();
                if (flag < 0) return fail(failure(flag, m, singular(sys, dense.get()), offset + t));
            }
            // Every printout the step covers, from the step's interpolant
            // with the no-mass nodes balanced there: printing does not cut
            // the steps.
            for (;;) {
                double next = m.TNXOUT;
                if (plotting) next = std::min(next, static_cast<double>(m.TNXPLT));
                next = std::min(next, static_cast<double>(m.TSTOP));
                if (next > reached) break;
                if (next < reached) {
                    IDAGetDky(ida, next, 0, yo);
                    p.take(yo);
                    balance(p, next, f);
                } else {
                    p.take(y);
                }
                const float before_out = m.TNXOUT, before_plt = m.TNXPLT;
                if (!mark(z, p, offset, next))
                    return fail("TEMPERATURE OF NODE" + i6(m.NODNUM(unfinite(m))) +
                                " IS NOT A FINITE NUMBER AT TIME" + e12(m.TIME));
                // The heat loads of the printout, at its time.
                std::vector<double> q;
                p.at(next);
                net.impressed(p.x, q);
                for (int i = 1; i <= m.NACT; ++i)
                    m.Q(i) = static_cast<float>(q[static_cast<std::size_t>(i)]);
                for (int h = 1; h <= m.NHTR; ++h) m.HTQ(h) = static_cast<float>(sw.power(h, p.x));
                if (m.TORB >= m.TSTOP) m.TNXOUT = m.TNXPLT = m.TSTOP;
                if (m.TNXOUT == m.TORB) out.print(z);
                if (m.TNXPLT == m.TORB && m.PLTINT > 0.0f) out.plot(z);
                if (out.step != nullptr) out.step(z);
                if (m.TORB >= m.TSTOP) break;
                if (m.TNXOUT == before_out && m.TNXPLT == before_plt)
                    return fail("THE TIME STEP NO LONGER ADVANCES THE TIME: STEP" +
                                e12(plotting && m.TNXPLT <= m.TNXOUT ? m.PLTINT : m.OUTINT) +
                                " AT TIME" + e12(m.TIME));
            }
            p.take(y);
            if (watch.stepped && !stepper) tell(watch, p, reached, false);
            if ((flag == IDA_TSTOP_RETURN || flag == IDA_ROOT_RETURN) && m.TORB != reached) {
                if (!mark(z, p, offset, reached))
                    return fail("TEMPERATURE OF NODE" + i6(m.NODNUM(unfinite(m))) +
                                " IS NOT A FINITE NUMBER AT TIME" + e12(m.TIME));
                if (out.step != nullptr) out.step(z);
            }
            // On time and energy of the heaters over the step, its power
            // taken as the mean of its ends (the corners are stops).
            for (int h = 1; h <= m.NHTR; ++h) {
                const double mean = (q0[static_cast<std::size_t>(h)] + sw.power(h, p.x)) / 2.0;
                if (mean != 0.0) on_time[static_cast<std::size_t>(h)] += reached - t;
                energy[static_cast<std::size_t>(h)] += (reached - t) * mean;
            }
            t = reached;
            if (flag == IDA_ROOT_RETURN) {
                IDAGetRootInfo(ida, found.data());
                sw.crossed(found.data(), offset + t);
                ++count.roots;
                restart = true;
            }
            if (flag == IDA_TSTOP_RETURN && reached == cut) restart = true;
            if (sw.settle(p.x, offset + t)) restart = true;
        }
        m.TORB = m.TSTOP;
    }
    const ImplicitStats t = total();
    owner.reset();

    for (int h = 1; h <= m.NHTR; ++h) {
        m.HTONT(h) += static_cast<float>(on_time[static_cast<std::size_t>(h)]);
        m.HTENG(h) += static_cast<float>(energy[static_cast<std::size_t>(h)]);
    }
    for (int i = 1; i <= m.NTOT; ++i) {
        if (!std::isfinite(m.T(i) + m.TABS)) {
            stop_run(z, "TEMPERATURE OF NODE" + i6(m.NODNUM(i)) +
                            " IS NOT A FINITE NUMBER AT TIME" + e12(m.TIME));
            return false;
        }
    }
    for (int i = 1; i <= m.NTOT; ++i) m.T(i) = m.T(i) + m.TABS;
    model::write_final_temperatures(z.units, m.LUFIN, m);
    if (m.NHTR != 0) solver::heater_summary(z);
    const auto clip = [](long v) { return static_cast<int>(std::min(v, 2147483647L)); };
    z.units.write(m.LUOUT, "(/,1X,'IMPLICIT INTEGRATION: ',I10,' STEPS')", clip(t.steps));
    z.units.write(m.LUOUT,
                  "(1X,'FACTORISATIONS ',I10,', JACOBIANS ',I10,', RESTARTS ',I10,"
                  "', CORNERS ',I10)",
                  clip(t.factorisations), clip(t.jacobians), clip(t.restarts), clip(t.roots));
    z.units.write(m.LUOUT, "(/,20X,'        <<<<< END OF JOB >>>>> ')");
    return true;
}

}  // namespace zef::extended
