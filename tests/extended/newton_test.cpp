// The Newton steady state: against closed forms worked out in double
// precision from the model the reader built (a node radiating to a
// boundary, two radiators in series to deep space, a conductor into a node
// whose only way out is radiation, a rod with convection along it), to
// 1E-9 relative; against the classic solver on every steady fixture that
// it converges on; the louver of the issue; a network it cannot solve; and
// whole-program runs of zef1 steady --solver newton.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "extended/loaded.h"
#include "support/plate_deck.h"
#include "support/temp_folder.h"
#include "verify/deck_writer.h"

#ifdef ZEF_HAVE_EXTENDED
#include "extended/extended.h"
#include "solver/solver.h"

namespace {

using extended_test::Loaded;
using verify::Conductor;
using verify::Deck;
using verify::Heating;
using verify::Node;
using zef::model::Model;

double root4(double v) {
    return std::sqrt(std::sqrt(v));
}
double fourth(double t) {
    return (t * t) * (t * t);
}

struct ClosedCase {
    const char* id;
    Deck deck;
    // Expected absolute temperature of each node number, from the model.
    std::function<std::vector<std::pair<int, double>>(const Loaded&)> expected;
};

Deck deck(int isolm, std::vector<Node> nodes, std::vector<Conductor> rad,
          std::vector<Conductor> lin, std::vector<Heating> heat) {
    Deck d;
    d.isolm = isolm;
    d.nodes = std::move(nodes);
    d.rad = std::move(rad);
    d.lin = std::move(lin);
    d.heating = std::move(heat);
    return d;
}

double t(const Loaded& l, int node) {
    return l.z->m.T(l.index(node));
}
double q(const Loaded& l, int node) {
    return l.z->m.Q(l.index(node));
}

// The rod: boundary 0 at the root, nodes 1..n joined by g, each losing h to
// the ambient boundary 99, node n's end insulated.  theta = A r^i + B r^-i
// with r + 1/r = 2 + h/g; theta(0) fixed, theta(n+1) = theta(n).
std::vector<std::pair<int, double>> rod(const Loaded& l, int n) {
    const Model& m = l.z->m;
    const double g = m.GLIN(1), h = m.GLIN(static_cast<int>(n) + 1 + 0 * n);
    const double ta = t(l, 99), th0 = t(l, 100) - ta;
    const double s = 2.0 + h / g;
    const double r = (s + std::sqrt(s * s - 4.0)) / 2.0;
    // A + B = th0; A r^n (r - 1) + B r^-n (1/r - 1) = 0.
    const double p = std::pow(r, n) * (r - 1.0), k = std::pow(r, -n) * (1.0 / r - 1.0);
    const double b = -p * th0 / (k - p), a = th0 - b;
    std::vector<std::pair<int, double>> e;
    for (int i = 1; i <= n; ++i) e.push_back({i, ta + a * std::pow(r, i) + b * std::pow(r, -i)});
    return e;
}

Deck rod_deck(int n) {
    Deck d;
    d.nodes.push_back({100, 100.0, 0.0, true});
    d.nodes.push_back({99, 20.0, 0.0, true});
    for (int i = 1; i <= n; ++i) d.nodes.push_back({i, 20.0, 1.0});
    // Conductor 1..n along the rod (the first from the root), then the
    // convection of each node: all along-rod ones first so GLIN(1) is g
    // and GLIN(n + 1) is h.
    d.lin.push_back({100, 1, 2.0});
    for (int i = 1; i < n; ++i) d.lin.push_back({i, i + 1, 2.0});
    for (int i = 1; i <= n; ++i) d.lin.push_back({i, 99, 0.3});
    return d;
}

std::vector<ClosedCase> closed_cases() {
    return {
        {"RadiatingToBoundary",
         deck(1, {{1, 50.0, 0.0}, {2, 20.0, 0.0, true}}, {{1, 2, 0.5}}, {}, {{1, 1.0, 50.0}}),
         [](const Loaded& l) {
             const double g = l.z->m.GRAD(1);
             return std::vector<std::pair<int, double>>{{1, root4(fourth(t(l, 2)) + q(l, 1) / g)}};
         }},
        {"TwoRadiatorsToDeepSpace",
         deck(1, {{1, 0.0, 0.0}, {2, 0.0, 2.0}, {3, -270.0, 0.0, true}}, {{1, 2, 2.0}, {2, 3, 1.0}},
              {}, {{1, 1.0, 100.0}}),
         [](const Loaded& l) {
             const Model& m = l.z->m;
             const double t2 = root4(fourth(t(l, 3)) + q(l, 1) / m.GRAD(2));
             return std::vector<std::pair<int, double>>{
                 {2, t2}, {1, root4(fourth(t2) + q(l, 1) / m.GRAD(1))}};
         }},
        // Solution mode 1 on a network whose only way out is radiation to a
        // deep-space sink: the classic iteration diverges on it.
        {"ConductorThenRadiationToSpaceMode1",
         deck(1, {{1, 20.0, 1.0}, {2, 20.0, 0.0}, {3, -269.0, 0.0, true}}, {{2, 3, 2.0}},
              {{1, 2, 5.0}}, {{1, 1.0, 100.0}}),
         [](const Loaded& l) {
             const Model& m = l.z->m;
             const double t2 = root4(fourth(t(l, 3)) + q(l, 1) / m.GRAD(1));
             return std::vector<std::pair<int, double>>{{2, t2}, {1, t2 + q(l, 1) / m.GLIN(1)}};
         }},
        {"RodWithConvection", rod_deck(12), [](const Loaded& l) { return rod(l, 12); }},
    };
}

TEST(NewtonSteady, ClosedFormsTo1E9) {
    for (const ClosedCase& c : closed_cases()) {
        SCOPED_TRACE(c.id);
        Loaded l(c.deck.text());
        const zef::extended::SteadySolution r = zef::extended::solve_steady(l.z->m);
        ASSERT_TRUE(r.solved) << "flag " << r.flag;
        for (const auto& [node, want] : c.expected(l)) {
            const double got = r.x[static_cast<std::size_t>(l.index(node))];
            EXPECT_NEAR(got, want, 1.0E-9 * want) << "node " << node;
        }
    }
}

// The classic solver's result, absolute, on a copy of the same model.
std::vector<double> classic(Loaded& l) {
    zef::solver::SSCALC(*l.z);
    const Model& m = l.z->m;
    std::vector<double> x(static_cast<std::size_t>(m.NTOT + 1));
    // SSCALC leaves T on the deck's scale.
    for (int i = 1; i <= m.NTOT; ++i)
        x[static_cast<std::size_t>(i)] = static_cast<double>(m.T(i)) - m.TABS;
    return x;
}

// Every steady fixture the classic solver converges on.  The classic
// iteration stops when its last change is within S.S. CRITERIA, which
// leaves it a few criteria from its own limit where the iteration
// contracts slowly (the louver fixture), and single precision adds 3E-4:
// the two agree within five criteria.
TEST(NewtonSteady, AgreesWithTheClassicSolverOnTheSteadyFixtures) {
    for (const char* name : {"SSLIN.INP", "SSLOUV.INP", "SSFAHR.INP", "EVERY.INP", "BOX.INP",
                             "LOUVER.INP", "PCBCASE.INP", "PCBFULL.INP"}) {
        SCOPED_TRACE(name);
        const std::string text = extended_test::fixture(name);
        Loaded newton(text), old(text);
        const zef::extended::SteadySolution r = zef::extended::solve_steady(newton.z->m);
        ASSERT_TRUE(r.solved) << "flag " << r.flag;
        EXPECT_LE(r.balance, 1.0);
        const std::vector<double> x = classic(old);
        const Model& m = old.z->m;
        ASSERT_LE(m.ITER, m.MAXIT) << "the classic solver does not converge on it";
        for (int i = 1; i <= m.NACT; ++i)
            EXPECT_NEAR(r.x[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)],
                        5.0 * m.SSCRIT + 3.0E-4)
                << "node " << m.NODNUM(i);
    }
}

// A solve that keeps its network, analysis and factors for the next: the
// next solve of the same deck with every conductance and load changed
// takes the new values (a warm start from the last solution), and a deck
// of another pattern is solved on a network of its own, both as a solve
// that keeps nothing.
TEST(NewtonSteady, KeptNetworkTakesTheNextSolvesValues) {
    const auto alone = [](const Model& m) {
        const zef::extended::SteadySolution r = zef::extended::solve_steady(m);
        EXPECT_TRUE(r.solved);
        return r.x;
    };
    const auto same = [](const Model& m, const std::vector<double>& a,
                         const std::vector<double>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (int i = 1; i <= m.NACT; ++i)
            EXPECT_NEAR(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)],
                        5.0 * m.SSCRIT)
                << "node " << m.NODNUM(i);
    };
    zef::extended::SteadyReuse reuse;
    const zef::extended::SteadyExtras warm{nullptr, &reuse, true, nullptr, {}};
    for (const char* name : {"SSLIN.INP", "EVERY.INP", "BOX.INP", "LOUVER.INP", "PCBCASE.INP"}) {
        SCOPED_TRACE(name);
        Loaded l(extended_test::fixture(name));
        Model& m = l.z->m;
        ASSERT_TRUE(zef::extended::solve_steady(m, zef::extended::Linear::sparse, &warm).solved);
        for (int k = 1; k <= m.NLIN; ++k) m.GLIN(k) *= 1.3f;
        for (int k = 1; k <= m.NRAD; ++k) m.GRAD(k) *= 0.7f;
        for (int i = 1; i <= m.NTOT; ++i) m.Q(i) *= 1.5f;
        const zef::extended::SteadySolution r =
            zef::extended::solve_steady(m, zef::extended::Linear::sparse, &warm);
        ASSERT_TRUE(r.solved);
        same(m, r.x, alone(m));
    }
}

// The louver panel: the classic iteration runs to MAX ITERATIONS; Newton
// balances the panel (checked here by bisection of its own balance).
TEST(NewtonSteady, LouverThatTheClassicIterationCannotSettle) {
    Loaded l(extended_test::kLouverDeck);
    const Model& m = l.z->m;
    const zef::extended::SteadySolution r = zef::extended::solve_steady(m);
    ASSERT_TRUE(r.solved) << "flag " << r.flag;
    EXPECT_LE(r.balance, 1.0);
    const auto emittance = [&](double c) {
        const double x0 = m.ARRX(1, 1), x1 = m.ARRX(1, 8), y0 = m.ARRY(1, 1), y1 = m.ARRY(1, 8);
        if (c <= x0) return y0;
        if (c >= x1) return y1;
        for (int k = 2; k <= 8; ++k)
            if (c <= m.ARRX(1, k))
                return m.ARRY(1, k - 1) + (c - m.ARRX(1, k - 1)) *
                                              (m.ARRY(1, k) - m.ARRY(1, k - 1)) /
                                              (m.ARRX(1, k) - m.ARRX(1, k - 1));
        return y1;
    };
    const double ts = m.T(2);
    const auto balance = [&](double tk) {
        return m.Q(1) - m.VRMULT(1) * emittance(tk + m.TABS) * (fourth(tk) - fourth(ts));
    };
    double lo = 200.0, hi = 400.0;
    for (int k = 0; k < 200; ++k) (balance((lo + hi) / 2.0) > 0.0 ? lo : hi) = (lo + hi) / 2.0;
    EXPECT_NEAR(r.x[1], lo, 1.0E-9 * lo);
    EXPECT_NEAR(r.x[1] + m.TABS, 16.6, 0.05);

    Loaded old(extended_test::kLouverDeck);
    zef::solver::SSCALC(*old.z);
    EXPECT_GT(old.z->m.ITER, old.z->m.MAXIT);
}

// A node radiating through a switch 0.001 K wide (emittance 0.1 below
// 4.7600 C, 0.8 above 4.7610 C) to deep space, with 150 W: the balance has
// its zero inside the switch, where Newton's steps from either side
// overshoot.
// The louver deck with the switch for its array and 150 W.
std::string switch_deck() {
    std::string d = extended_test::kLouverDeck;
    const auto swap = [&](const std::string& from, const std::string& to) {
        d.replace(d.find(from), from.size(), to);
    };
    swap("     0.001       0.0\n       0.0       0.0       0.0    1    0    0    0    0    0  100",
         "    0.0001       0.0\n       0.0       0.0       0.0    1    0    0    0    0    0  200");
    swap(
        "     -20.0     -10.0       0.0      10.0      20.0      30.0      40.0      50.0\n"
        "       0.1       0.2       0.3       0.4       0.5       0.6       0.7       0.8",
        "    -100.0     -50.0       0.0    4.7600    4.7610      10.0      50.0     100.0\n"
        "       0.1       0.1       0.1       0.1       0.8       0.8       0.8       0.8");
    swap("     186.2", "     150.0");
    return d;
}

// The root of a decreasing balance between lo and hi, by bisection.
double bisect(const std::function<double(double)>& balance, double lo, double hi) {
    for (int k = 0; k < 200; ++k) (balance((lo + hi) / 2.0) > 0.0 ? lo : hi) = (lo + hi) / 2.0;
    return (lo + hi) / 2.0;
}

struct HardCase {
    const char* id;
    std::string deck;
    int node;
    // The node's absolute temperature, from the model, and the tolerance.
    std::function<double(const Loaded&)> expected;
    double tolerance;
    bool continued = false;  // reached by pseudo-transient continuation
};

std::vector<HardCase> hard_cases() {
    // A 10 kW stage held to the ambient by 100 W/K, a 10 microwatt sensor
    // radiating to it and to deep space.
    Deck stage = deck(
        1, {{1, 20.0, 0.0}, {2, 20.0, 0.0}, {3, -270.0, 0.0, true}, {4, 20.0, 0.0, true}},
        {{2, 3, 1.0E-6}, {2, 1, 1.0E-7}}, {{1, 4, 100.0}}, {{1, 1.0, 10000.0}, {2, 1.0, 1.0E-5}});
    // The switch with MAX ITERATIONS 5, fewer than Newton's method needs.
    std::string few = switch_deck();
    few.replace(few.find("    0    0    0    0    0  200"), 30, "    0    0    0    0    0    5");
    const auto switched = [](const Loaded& l) {
        const Model& m = l.z->m;
        return bisect(
            [&](double x) {
                const double c = x + m.TABS;
                const double e = c <= 4.76    ? 0.1
                                 : c >= 4.761 ? 0.8
                                              : 0.1 + 0.7 * (c - 4.76) / 0.001;
                return m.FLXQ(1, 1) + m.Q(1) - m.VRMULT(1) * e * (fourth(x) - fourth(t(l, 2)));
            },
            200.0, 400.0);
    };
    // No heat, radiation to a sink at absolute zero.
    Deck cold = deck(1, {{1, 20.0, 0.0}, {2, -273.15, 0.0, true}}, {{1, 2, 1.0}}, {}, {});
    return {
        {"MicrowattSensorBesideTenKilowattStage", stage.text(), 2,
         [](const Loaded& l) {
             const Model& m = l.z->m;
             double t1 = t(l, 1) + q(l, 1) / m.GLIN(1), t2 = 0.0;
             for (int k = 0; k < 20; ++k) {
                 t2 = bisect(
                     [&](double x) {
                         return q(l, 2) + m.GRAD(1) * (fourth(t(l, 3)) - fourth(x)) +
                                m.GRAD(2) * (fourth(t1) - fourth(x));
                     },
                     1.0, 1000.0);
                 t1 = t(l, 4) + (q(l, 1) + m.GRAD(2) * (fourth(t2) - fourth(t1))) / m.GLIN(1);
             }
             return t2;
         },
         1.0E-4},
        {"RadiationSwitchOneMillikelvinWide", switch_deck(), 1, switched, 1.0E-4},
        {"SwitchBeyondMaxIterationsByContinuation", few, 1, switched, 1.0E-4, true},
        {"AnswerAtAbsoluteZero", cold.text(), 1, [](const Loaded&) { return 0.0; }, 1.0E-4},
    };
}

// Networks the balance against the largest heat or plain Newton steps got
// wrong: each node within its own heats, the answer within the criterion.
TEST(NewtonSteady, HardNetworksBalancedNodeByNode) {
    for (const HardCase& c : hard_cases()) {
        SCOPED_TRACE(c.id);
        Loaded l(c.deck);
        const zef::extended::SteadySolution r = zef::extended::solve_steady(l.z->m);
        ASSERT_TRUE(r.solved) << "flag " << r.flag << " after " << r.iterations;
        EXPECT_LE(r.balance, 1.0);
        EXPECT_EQ(r.continued, c.continued);
        EXPECT_NEAR(r.x[static_cast<std::size_t>(l.index(c.node))], c.expected(l), c.tolerance);
    }
}

// Two nodes radiating to sinks at one temperature: at the answer no heat
// meets them, so only the heat that would move a node by a thousandth of
// the criterion bounds its balance, and the solve stops once the last
// change is within the criterion instead of iterating to the rounding.
TEST(NewtonSteady, NetworkAtRestStopsOnTheTemperatureBound) {
    const Deck d =
        deck(1, {{1, 50.0, 2.0}, {2, 10.0, 4.0}, {3, 20.0, 0.0, true}, {4, 20.0, 0.0, true}},
             {{1, 3, 0.05}, {2, 4, 0.05}}, {{1, 2, 1.0}}, {});
    Loaded l(d.text());
    const zef::extended::SteadySolution r = zef::extended::solve_steady(l.z->m);
    ASSERT_TRUE(r.solved) << "flag " << r.flag << " after " << r.iterations;
    EXPECT_LE(r.iterations, 4);
    for (int node : {1, 2})
        EXPECT_NEAR(r.x[static_cast<std::size_t>(l.index(node))], 20.0 - l.z->m.TABS, 1.0E-3);
}

TEST(NewtonSteady, NodesWithNoPathToABoundaryMakeTheJacobianSingular) {
    Deck d = deck(1, {{1, 20.0, 1.0}, {2, 20.0, 1.0}, {3, 20.0, 1.0}, {4, 0.0, 0.0, true}}, {},
                  {{1, 4, 1.0}, {2, 3, 1.0}}, {{2, 1.0, 5.0}});
    Loaded l(d.text());
    const zef::extended::SteadySolution r = zef::extended::solve_steady(l.z->m);
    EXPECT_FALSE(r.solved);
    ASSERT_NE(r.singular, 0);
    const int node = l.z->m.NODNUM(r.singular);
    EXPECT_TRUE(node == 2 || node == 3) << node;
}

using extended_test::Outcome;
Outcome zef(const std::filesystem::path& d, const std::string& args) {
    return extended_test::run_zef(d, args);
}

class NewtonCommand : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text) { dir_.put(name, text); }
    std::string file(const std::string& name) { return dir_.read(name); }
    zef::testing::TempFolder dir_{"newton"};
};

TEST_F(NewtonCommand, WritesTheClassicFilesOfTheSolution) {
    write("LVR.INP", extended_test::kLouverDeck);
    const Outcome r = zef(dir_.path(), "steady --solver newton LVR");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("LVR.FIN"), "    1    16.595    2  -270.000\n");
    const std::string out = file("LVR.OUT");
    EXPECT_NE(out.find(" AFTER   3 ITERATIONS, THE MAX TEMP DIFF WAS"), std::string::npos) << out;
    EXPECT_NE(out.find("     1   16.595     2 -270.000"), std::string::npos);
    EXPECT_NE(out.find("LOUVER RADIATION CONDUCTORS"), std::string::npos);
    // The heat balance, in single precision: 186 W closed to a float's
    // rounding.
    const auto big = out.find("LARGEST ENERGY INBALANCE IS");
    ASSERT_NE(big, std::string::npos);
    EXPECT_LT(std::fabs(std::stod(out.substr(big + 28, 10))), 1.0E-6 * 186.2);
    EXPECT_NE(r.out.find("3 iterations"), std::string::npos) << r.out;
    // The classic solver on the same deck: MAX ITERATIONS and its warning.
    EXPECT_EQ(zef(dir_.path(), "steady LVR").status, 6);
}

TEST_F(NewtonCommand, SaysWhyItCannotSolveAndWritesNoFinalTemperatures) {
    Deck d = deck(1, {{1, 20.0, 1.0}, {2, 20.0, 1.0}, {3, 20.0, 1.0}, {4, 0.0, 0.0, true}}, {},
                  {{1, 4, 1.0}, {2, 3, 1.0}}, {{2, 1.0, 5.0}});
    write("FLOAT.INP", d.text());
    const Outcome r = zef(dir_.path(), "steady --solver newton FLOAT");
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("FLOAT.INP: error: SINGULAR JACOBIAN AT NODE"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "FLOAT.FIN"));
    EXPECT_NE(file("FLOAT.OUT").find("NEWTON STEADY STATE STOPPED IN ITERATION"),
              std::string::npos);
}

// A signal in the middle of a long solve (GMRES on a plate of 20,000
// nodes, some seconds) ends it at once with 128 + N, the final temperatures
// of an earlier run kept.
TEST_F(NewtonCommand, ASignalEndsALongSolveAtOnce) {
    write("P.INP", zef_test::radiating_plate_deck(20000, 110));
    write("P.FIN", "earlier\n");
    const auto begin = std::chrono::steady_clock::now();
    const std::string cmd = "cd '" + dir_.path().string() +
                            "' && timeout --preserve-status -s INT 0.4 '" ZEF_BINARY_DIR
                            "/src/zef1' steady --large --linear krylov P >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 130);
    EXPECT_LT(seconds, 1.4);
    EXPECT_EQ(file("P.FIN"), "earlier\n");
}

TEST_F(NewtonCommand, UsageErrors) {
    write("LVR.INP", extended_test::kLouverDeck);
    for (const char* args :
         {"steady --solver newtonian LVR", "transient --rtol 1E-6 LVR",
          "transient --method implicit --atol -1 LVR", "steady --method implicit LVR",
          "steady --linear krylov LVR", "steady --solver newton --linear banded LVR"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(zef(dir_.path(), args).status, 64);
    }
}

}  // namespace

#else

TEST(NewtonSteady, NeedsTheExtendedSolvers) {
    GTEST_SKIP() << "SUNDIALS or KLU was not found when this build was made: the extended solvers "
                    "are not built";
}

// Without them the program says so, before it reads or writes anything.
TEST(NewtonSteady, ABuildWithoutThemSaysSo) {
    for (const char* args : {"steady --solver newton NONE", "transient --method implicit NONE"}) {
        SCOPED_TRACE(args);
        const std::string run = "'" ZEF_BINARY_DIR "/src/zef1' " + std::string(args);
        int raw = std::system((run + " 2>/dev/null").c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 69);
        raw = std::system((run + " 2>&1 | grep -q 'this build has no extended solvers'").c_str());
        EXPECT_EQ(raw, 0);
    }
}

#endif
