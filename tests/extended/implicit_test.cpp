// The implicit transient: an RC node against its exponential, a node
// radiating to a sink at absolute zero against its closed form, each at the
// tolerance asked; an arithmetic node in balance at every output; a heat
// table and a switched power whose corners are stopped on exactly, the
// temperatures against the piecewise closed form; and whole-program runs
// of zef1 transient --method implicit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "extended/loaded.h"
#include "support/temp_folder.h"
#include "verify/deck_writer.h"

#ifdef ZEF_HAVE_EXTENDED
#include <sys/wait.h>

#include <cstdlib>

#include "extended/extended.h"
#include "extended/linear.h"
#include "extended/network.h"
#include "extended/onestep.h"
#include "extended/triangular.h"
#include "output/output.h"
#include "solver/simd.h"

namespace {

using extended_test::Loaded;
using verify::Deck;
using zef::model::Model;

// What the run showed: every printout's time and temperatures (absolute),
// and the time of every stop of the integrator.
struct Seen {
    double time;
    std::vector<double> t;
};
std::vector<Seen> g_printed;
std::vector<double> g_stops;

void print(zef::Zef& z) {
    zef::output::PRINT(z);
    Seen s{z.m.TIME, {}};
    for (int i = 0; i <= z.m.NTOT; ++i) s.t.push_back(i == 0 ? 0.0 : z.m.T(i));
    g_printed.push_back(s);
}
void stop(zef::Zef& z) {
    g_stops.push_back(z.m.TIME);
}

bool run(Loaded& l, const zef::extended::ImplicitOptions& o, long& steps) {
    g_printed.clear();
    g_stops.clear();
    return zef::extended::implicit_transient(
        *l.z, o, zef::solver::TransientOutput{print, zef::output::PLOTMP, stop}, steps);
}

Deck rc_deck() {
    Deck d;
    d.tstart = 0.0;
    d.tstop = 500.0;
    d.outint = 50.0;
    d.nodes = {{1, 100.0, 20.0}, {2, 0.0, 0.0, true}};
    d.lin = {{1, 2, 0.2}};
    return d;
}

struct Tolerance {
    const char* id;
    double rtol, atol;
};

// C dT/dt = G (Tb - T): T = Tb + (T0 - Tb) exp(-G t / C); the global error
// stays within a few tolerances of the temperature.
TEST(ImplicitTransient, RcNodeFollowsItsExponential) {
    for (const Tolerance& tol :
         {Tolerance{"default", 1.0E-5, 1.0E-4}, Tolerance{"tight", 1.0E-9, 1.0E-9}}) {
        SCOPED_TRACE(tol.id);
        Loaded l(rc_deck().text(), 2);
        const Model& m = l.z->m;
        const double c = m.CAP(1), g = m.GLIN(1), t0 = m.T(1), tb = m.T(2);
        long steps = 0;
        ASSERT_TRUE(run(l, {tol.rtol, tol.atol, 0.0}, steps));
        ASSERT_EQ(g_printed.size(), 11u);
        for (const Seen& s : g_printed) {
            const double want = tb + (t0 - tb) * std::exp(-g * s.time / c);
            // Single precision in the model adds 3E-5 at 373 K.
            EXPECT_NEAR(s.t[1], want, 5.0 * (tol.rtol * want + tol.atol) + 3.0E-5)
                << "time " << s.time;
        }
        EXPECT_GT(steps, 0);
    }
}

// C dT/dt = -G T^4 towards a sink at 0 K: T = (T0^-3 + 3 G t / C)^(-1/3).
TEST(ImplicitTransient, RadiatingNodeFollowsItsClosedForm) {
    Deck d;
    d.tstop = 2000.0;
    d.outint = 200.0;
    d.nodes = {{1, 200.0, 50.0}, {2, -273.15, 0.0, true}};
    d.rad = {{1, 2, 1.0}};
    Loaded l(d.text(), 2);
    const Model& m = l.z->m;
    const double c = m.CAP(1), g = m.GRAD(1), t0 = m.T(1);
    long steps = 0;
    ASSERT_TRUE(run(l, {1.0E-9, 1.0E-9, 0.0}, steps));
    ASSERT_EQ(g_printed.size(), 11u);
    for (const Seen& s : g_printed)
        EXPECT_NEAR(s.t[1], std::pow(1.0 / (t0 * t0 * t0) + 3.0 * g * s.time / c, -1.0 / 3.0),
                    1.0E-4)
            << "time " << s.time;
}

// A no-mass node between a cooling diffusion node and a boundary, one side
// linear and the other radiation: in balance at every output.
TEST(ImplicitTransient, ArithmeticNodeInBalanceAtEveryOutput) {
    Deck d;
    d.tstop = 1000.0;
    d.outint = 100.0;
    d.nodes = {{1, 150.0, 40.0}, {2, 20.0, 0.0}, {3, -50.0, 0.0, true}};
    d.lin = {{1, 2, 0.5}};
    d.rad = {{2, 3, 0.3}};
    Loaded l(d.text(), 2);
    const Model& m = l.z->m;
    const double gl = m.GLIN(1), gr = m.GRAD(1);
    long steps = 0;
    ASSERT_TRUE(run(l, {1.0E-6, 1.0E-6, 0.0}, steps));
    ASSERT_EQ(g_printed.size(), 11u);
    // The first printout shows the deck's temperatures, before the balance.
    for (std::size_t k = 1; k < g_printed.size(); ++k) {
        const std::vector<double>& t = g_printed[k].t;
        const double in = gl * (t[1] - t[2]);
        const double out = gr * (std::pow(t[2], 4) - std::pow(t[3], 4));
        // Up to half a unit of a float's last place in each temperature.
        EXPECT_NEAR(in, out, 1.0E-5 * std::fabs(in) + gl * 3.0E-5) << "time " << g_printed[k].time;
    }
}

// An RC node heated by a table (corners at 30 and 70) and a power on from
// 120 to 160 of a 1000 period; none of these is an output time.  Every
// corner is a stop, and the temperatures follow the piecewise closed form:
// on each piece the load is a + b t and T = Tp(t) + (T(t0) - Tp(t0)) e^(-k
// (t - t0)), Tp = Tb + (a + b t)/G - b C/G^2.
TEST(ImplicitTransient, TableAndPowerCornersAreHitExactly) {
    Deck d = rc_deck();
    d.tstop = 200.0;
    d.outint = 25.0;
    d.nodes = {{1, 0.0, 20.0}, {2, 0.0, 0.0, true}};
    d.times = {0.0, 30.0, 70.0, 200.0};
    d.heating = {{1, 1.0, 0.0, {0.0, 6.0, 6.0, 0.0}}};
    d.powers = {{1, 4.0, 1.0, 120.0, 160.0, 1000.0}};
    Loaded l(d.text(), 2);
    const Model& m = l.z->m;
    const double c = m.CAP(1), g = m.GLIN(1), k = g / c, tb = m.T(2);
    long steps = 0;
    ASSERT_TRUE(run(l, {1.0E-10, 1.0E-10, 0.0}, steps));
    for (double corner : {30.0, 70.0, 120.0, 160.0}) {
        bool hit = false;
        for (double s : g_stops) hit = hit || s == corner;
        EXPECT_TRUE(hit) << "no stop at " << corner;
    }
    // The load's pieces: (start, a, b) with q = a + b t.
    struct Piece {
        double start, a, b;
    };
    const std::vector<Piece> pieces = {{0.0, 0.0, 0.2},
                                       {30.0, 6.0, 0.0},
                                       {70.0, 6.0 + 70.0 * 6.0 / 130.0, -6.0 / 130.0},
                                       {120.0, 4.0 + 6.0 + 70.0 * 6.0 / 130.0, -6.0 / 130.0},
                                       {160.0, 6.0 + 70.0 * 6.0 / 130.0, -6.0 / 130.0}};
    const auto tp = [&](const Piece& p, double t) {
        return tb + (p.a + p.b * t) / g - p.b * c / (g * g);
    };
    const auto exact = [&](double t) {
        double temp = tb;  // the node starts at the boundary's temperature
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const double from = pieces[i].start;
            const double to = i + 1 < pieces.size() ? std::min(t, pieces[i + 1].start) : t;
            if (to <= from) break;
            temp = tp(pieces[i], to) + (temp - tp(pieces[i], from)) * std::exp(-k * (to - from));
        }
        return temp;
    };
    ASSERT_EQ(g_printed.size(), 9u);
    for (const Seen& s : g_printed) EXPECT_NEAR(s.t[1], exact(s.time), 1.0E-4) << "time " << s.time;
}

// A pulsed node behind a no-mass node, 100 switchings: the one-step method
// at the default tolerances within 1E-3 K of the piecewise closed form at
// every printout, the no-mass node in balance, the factors kept across the
// switchings (fewer factorisations than half of them).
TEST(ImplicitTransient, PulsedPowerSteppedAcrossOnKeptFactors) {
    Deck d = rc_deck();
    d.outint = 10.0;
    d.nodes = {{1, 100.0, 20.0}, {2, 50.0, 0.0}, {3, 0.0, 0.0, true}};
    d.lin = {{1, 2, 0.4}, {2, 3, 0.4}};
    d.powers = {{1, 5.0, 1.0, 1.0, 3.5, 5.0}};
    Loaded l(d.text(), 3);
    const Model& m = l.z->m;
    const double c = m.CAP(1), g = m.GLIN(1) * m.GLIN(2) / (m.GLIN(1) + m.GLIN(2));
    const double tb = m.T(3), t0 = m.T(1);
    zef::extended::ImplicitStats stats;
    long steps = 0;
    g_printed.clear();
    ASSERT_TRUE(zef::extended::implicit_transient(
        *l.z, {}, zef::solver::TransientOutput{print, zef::output::PLOTMP, nullptr}, steps,
        &stats));
    EXPECT_TRUE(stats.one_step);
    EXPECT_GE(stats.restarts, 199);
    EXPECT_LT(stats.factorisations, stats.restarts / 2);
    // On at 1 to 3.5 s of every 5: exponential pieces from 20 degrees.
    const auto exact = [&](double t) {
        double temp = t0, from = 0.0;
        while (from < t) {
            const double phase = std::fmod(from, 5.0);
            const bool on = phase >= 1.0 && phase < 3.5;
            const double to = std::min(t, from - phase + (phase < 1.0 ? 1.0 : on ? 3.5 : 6.0));
            const double end = tb + (on ? 5.0 : 0.0) / g;
            temp = end + (temp - end) * std::exp(-g / c * (to - from));
            from = to;
        }
        return temp;
    };
    ASSERT_EQ(g_printed.size(), 51u);
    for (const Seen& s : g_printed) {
        const double t1 = exact(s.time - m.TSTART);
        EXPECT_NEAR(s.t[1], t1, 1.0E-3) << "time " << s.time;
        EXPECT_NEAR(s.t[2], (t1 + tb) / 2.0, 1.0E-3) << "time " << s.time;
    }
}

// The one-step method by itself on two nodes, C1 dy1/dt = g (y2 - y1) + q(t)
// and 0 = g (y1 - y2) + g (b - y2), stepped between stops of lengths that
// never repeat, with room for two sets of factors: the replaced factors
// serve no later step wrongly, and every stop is within 1E-6 K of the
// closed form.
TEST(ImplicitTransient, OneStepOnIrregularStopsWithFewFactors) {
    const double c = 10.0, g = 2.0, b = 300.0;
    double q = 0.0;
    zef::extended::Esdirk::System sys;
    sys.heat = [&](double, const double* y, double* f) {
        f[0] = g * (y[1] - y[0]) + q;
        f[1] = g * (y[0] - y[1]) + g * (b - y[1]);
        return true;
    };
    struct Factors {
        double a = 0, b2 = 0, c2 = 0, d = 0;
    };
    std::vector<Factors> slots(2);
    sys.factorise = [&](double, const double*, double cj, int k) {
        EXPECT_LT(k, 2);
        slots[static_cast<std::size_t>(k)] = {cj * c + g, -g, -g, 2.0 * g};
        return true;
    };
    sys.solve = [&](double* v, int k) {
        const Factors& f = slots[static_cast<std::size_t>(k)];
        const double det = f.a * f.d - f.b2 * f.c2;
        const double x0 = (f.d * v[0] - f.b2 * v[1]) / det;
        v[1] = (f.a * v[1] - f.c2 * v[0]) / det;
        v[0] = x0;
        return true;
    };
    zef::extended::Esdirk step(sys, {c, 0.0}, 1.0E-8, 1.0E-6, 0.0, 2);
    // y1 relaxes to b + 2 q / g with rate g / (2 c).
    std::vector<double> y = {280.0, 290.0};
    double t = 0.0, exact = y[0];
    for (int k = 1; k <= 40; ++k) {
        q = k % 2 == 0 ? 0.0 : 8.0;
        ASSERT_TRUE(step.jump(t, y.data()));
        const double from = t, stop = t + 0.7 + 3.7 * std::fmod(k * 0.618, 1.0);
        ASSERT_EQ(step.advance(t, stop, y, [](double) {}), zef::extended::Esdirk::Result::reached);
        const double end = b + 2.0 * q / g;
        exact = end + (exact - end) * std::exp(-g / (2.0 * c) * (stop - from));
        ASSERT_DOUBLE_EQ(t, stop);
        EXPECT_NEAR(y[0], exact, 1.0E-6) << "stop " << k;
        EXPECT_NEAR(y[1], (y[0] + b) / 2.0, 1.0E-9) << "stop " << k;
    }
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

class ImplicitCommand : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"BOX.INP", "TRHTR.INP", "TRARITH.INP"})
            dir_.put(f, extended_test::fixture(f));
    }
    Outcome zef(const std::string& args) {
        const std::string cmd = "cd '" + dir_.path().string() +
                                "' && timeout 60 '" ZEF_BINARY_DIR "/src/zef1' " + args +
                                " >out.txt 2>err.txt </dev/null";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, file("out.txt"), file("err.txt")};
    }
    std::string file(const std::string& name) { return dir_.read(name); }
    zef::testing::TempFolder dir_{"implicit"};
};

// The listing, plot file and final temperatures of the explicit run, with
// the integrator's lines in place of the time step's: the linear solver
// asked or chosen from the pattern (a network this small is dense), no
// largest step shown as NONE, what the default tolerances promise, and
// the cost of the run.
TEST_F(ImplicitCommand, WritesTheFilesOfTheExplicitRun) {
    struct Case {
        const char* root;
        const char* args;
        const char* lines;
        bool defaults;  // the default tolerances: the accuracy line
    };
    for (const Case& c : {
             Case{"BOX", "--rtol 1E-6 --atol 1E-5 --max-step 50 --linear sparse",
                  " IMPLICIT INTEGRATION: VARIABLE ORDER BDF, KLU SPARSE SOLVER\n"
                  " RELATIVE TOLERANCE       =  0.100E-05\n"
                  " ABSOLUTE TOLERANCE       =  0.100E-04\n"
                  " MAXIMUM TIME STEP        =  0.500E+02\n"
                  " LINEAR SOLVER            = AS ASKED,               ",
                  false},
             Case{"TRHTR", "--linear dense",
                  " IMPLICIT INTEGRATION: VARIABLE ORDER BDF, DENSE LU SOLVER\n"
                  " RELATIVE TOLERANCE       =  0.100E-07\n"
                  " ABSOLUTE TOLERANCE       =  0.100E-05\n"
                  " MAXIMUM TIME STEP        =       NONE\n"
                  " LINEAR SOLVER            = AS ASKED,               ",
                  true},
             Case{"TRARITH", "",
                  " MAXIMUM TIME STEP        =       NONE\n"
                  " LINEAR SOLVER            = CHOSEN FROM THE PATTERN,",
                  true},
         }) {
        SCOPED_TRACE(c.root);
        const Outcome r = zef(std::string("transient --method implicit ") + c.args + " " + c.root);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string out = file(std::string(c.root) + ".OUT");
        EXPECT_NE(out.find(c.lines), std::string::npos) << out.substr(0, 3000);
        EXPECT_EQ(out.find(" ACCURACY                 = DEFAULT TOLERANCES") != std::string::npos,
                  c.defaults);
        EXPECT_EQ(out.find("CSGMIN"), std::string::npos);
        EXPECT_NE(out.find(" STEPS\n FACTORISATIONS "), std::string::npos);
        EXPECT_NE(out.find("<<<<< END OF JOB >>>>>"), std::string::npos);
        EXPECT_NE(r.out.find(" steps;"), std::string::npos) << r.out;
        EXPECT_FALSE(file(std::string(c.root) + ".FIN").empty());
    }
}

// The linear solver is the implicit run's: asked of another, or named
// wrongly, it is a usage error.
TEST_F(ImplicitCommand, LinearSolverOnlyForTheImplicitRun) {
    for (const char* args : {"transient --linear dense BOX",
                             "transient --method implicit "
                             "--linear banded BOX"}) {
        SCOPED_TRACE(args);
        const Outcome r = zef(args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("--linear"), std::string::npos) << r.err;
        EXPECT_TRUE(file("BOX.OUT").empty());
    }
}

// A tolerance not given is the integrator's own (the one-step method's
// looser, as its fifth-order solution is far better than its estimate); a
// tolerance given is kept whichever integrator runs.
TEST(ImplicitOptions, ToleranceNotGivenIsTheIntegratorsOwn) {
    struct Case {
        double rtol, atol;
        bool one_step;
        double want_rtol, want_atol;
    };
    for (const Case& c :
         {Case{0, 0, false, 1.0E-8, 1.0E-6}, Case{0, 0, true, 1.0E-7, 1.0E-5},
          Case{1.0E-4, 0, true, 1.0E-4, 1.0E-5}, Case{0, 2.0E-3, false, 1.0E-8, 2.0E-3}}) {
        zef::extended::ImplicitOptions o;
        o.rtol = c.rtol;
        o.atol = c.atol;
        o.max_step = 3.0;
        const zef::extended::ImplicitOptions r = zef::extended::with_defaults(o, c.one_step);
        EXPECT_EQ(r.rtol, c.want_rtol);
        EXPECT_EQ(r.atol, c.want_atol);
        EXPECT_EQ(r.max_step, 3.0);
    }
}

// KLU's sets of factors on one analysis: each set solves its own matrix
// (values not symmetric, as a flow conductor makes them), a set factorised
// again on its old pivots solves the new one, and a zero matrix is found
// singular.
TEST(KluFactors, EachSetSolvesItsOwnMatrix) {
    Loaded l(extended_test::fixture("BOX.INP"));
    const zef::extended::Network net(l.z->m);
    const auto& rows = net.row_start();
    const auto& cols = net.columns();
    const auto n = static_cast<std::size_t>(net.unknowns());
    ASSERT_GT(n, 2u);
    // A matrix diagonally dominant by its rows, its diagonal growing down
    // the rows (so that KLU's row scales differ), off the diagonal from -1
    // to -1 - part along the columns.
    const auto matrix = [&](double part) {
        std::vector<double> v(cols.size());
        for (std::size_t r = 0; r < n; ++r)
            for (long p = rows[r]; p < rows[r + 1]; ++p) {
                const auto c = static_cast<std::size_t>(cols[static_cast<std::size_t>(p)]);
                v[static_cast<std::size_t>(p)] =
                    c == r ? 20.0 + part + static_cast<double>(r)
                           : -1.0 - part * static_cast<double>(c) / static_cast<double>(n);
            }
        return v;
    };
    const auto check = [&](int set, const std::vector<double>& a, zef::extended::KluFactors& f) {
        std::vector<double> x(n), b(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) x[i] = std::sin(1.0 + static_cast<double>(i));
        for (std::size_t r = 0; r < n; ++r)
            for (long p = rows[r]; p < rows[r + 1]; ++p)
                b[r] += a[static_cast<std::size_t>(p)] *
                        x[static_cast<std::size_t>(cols[static_cast<std::size_t>(p)])];
        ASSERT_TRUE(f.solve(set, b.data()));
        for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(b[i], x[i], 1.0E-12) << "unknown " << i;
    };
    // Solved by KLU, and held as dense matrices.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held dense" : "KLU's solves");
        zef::extended::KluFactors f(net, held, 2);
        std::vector<double> a0 = matrix(0.1), a1 = matrix(0.7), a2 = matrix(0.3);
        ASSERT_TRUE(f.factor(0, a0.data()));
        ASSERT_TRUE(f.factor(1, a1.data()));
        check(0, a0, f);
        check(1, a1, f);
        ASSERT_TRUE(f.factor(0, a2.data()));
        check(0, a2, f);
        check(1, a1, f);
        // A singular matrix leaves its set unusable and the others as they were.
        std::vector<double> zero(cols.size(), 0.0);
        EXPECT_FALSE(f.factor(1, zero.data()));
        EXPECT_GT(f.singular(), 0);
        std::vector<double> b(n, 1.0);
        EXPECT_FALSE(f.solve(1, b.data()));
        check(0, a2, f);
    }
}

// The sweeps over held dense factors, on every vector target this
// processor has and for every size up to three groups of four (so that the
// last group is whole or one to three short): the solution of (L U)' x = b
// to the rounding, and the same bits on every target.
TEST(HeldSweeps, SolveTheTransposedSystemAlikeOnEveryTarget) {
    for (int n = 1; n <= 13; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const std::size_t stride = (static_cast<std::size_t>(n) + 7) / 8 * 8;
        const auto at = [&](int r, int c) {
            return static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c);
        };
        // L unit lower and U upper (its diagonal well away from zero), by
        // rows in one matrix, then M = (L U)'.
        std::vector<double> a(stride * static_cast<std::size_t>(n), 0.0), u_diag(n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                a[at(r, c)] = c == r ? 3.0 + std::sin(1.0 + r) : 0.5 * std::cos(7.0 * r + 3.0 * c);
        std::vector<double> m(static_cast<std::size_t>(n * n), 0.0);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                double sum = 0.0;
                for (int k = 0; k <= std::min(r, c); ++k)
                    sum += (k == r ? 1.0 : a[at(r, k)]) * a[at(k, c)];
                m[static_cast<std::size_t>(c * n + r)] = sum;
            }
        for (int r = 0; r < n; ++r) a[at(r, r)] = 1.0 / a[at(r, r)];
        std::vector<double> x(static_cast<std::size_t>(n)), b(stride, 0.0);
        for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = std::sin(2.0 + i);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                b[static_cast<std::size_t>(r)] +=
                    m[static_cast<std::size_t>(r * n + c)] * x[static_cast<std::size_t>(c)];
        std::vector<double> first;
        for (zef::solver::simd::Target target : zef::solver::simd::available()) {
            SCOPED_TRACE(zef::solver::simd::name(target));
            ASSERT_EQ(zef::solver::simd::choose(zef::solver::simd::name(target)), "");
            std::vector<double> v = b;
            zef::extended::detail::held_sweeps(a.data(), stride, n, v.data());
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(v[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)], 1.0E-12)
                    << "unknown " << i;
            v.resize(static_cast<std::size_t>(n));
            if (first.empty())
                first = v;
            else
                EXPECT_EQ(v, first);
        }
        zef::solver::simd::choose("");
    }
}

}  // namespace

#else

TEST(ImplicitTransient, NeedsTheExtendedSolvers) {
    GTEST_SKIP() << "SUNDIALS or KLU was not found when this build was made: the extended solvers "
                    "are not built";
}

#endif
