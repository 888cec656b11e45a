// The steady-state solver against closed-form solutions of small networks,
// each worked out in double precision from the deck's own numbers: a chain
// of linear conductors, a node radiating to a boundary, a node between a
// linear and a radiation conductor.  Every deck is read by INPUTT and solved
// by SSCALC as menu entry 1 does, and the temperatures are taken from the
// model afterwards (on the deck's scale) and from root.FIN.
//
// Tolerance, 0.001 degrees on the model's temperatures.  The solver works
// in single precision on absolute temperatures, where one unit in the last
// place is 3E-5 between 256 and 512 degrees and 6E-5 up to 1024.  A new
// temperature is a sum of inverse entries times right-hand sides whose
// terms reach ten times the temperature itself (a boundary's conductance
// times its temperature, times a resistance), so a single solve is good to
// some 3E-4: the uneven chain below shows that much, and so does the same
// elimination carried out in single precision by hand.  The iterations stop
// when no temperature changed by more than S.S. CRITERIA (0.0001 here); in
// every case below an iteration shrinks the remaining error by a factor of
// 2 or more, so what is left is within the criterion again.  root.FIN
// rounds to 0.0005 on top.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "verify/deck_writer.h"

namespace {

using verify::Conductor;
using verify::Deck;
using verify::DeckRun;
using verify::Node;

constexpr double kTol = 0.001;

// Compares the model's temperatures (deck scale) and root.FIN with the
// reference, node by node, after a converged run.
void expect_temperatures(DeckRun& run, const verify::Temps& expected) {
    ASSERT_LE(run.m.ITER, run.m.MAXIT) << run.result_line();
    const verify::Temps fin = run.final_temperatures();
    for (int i = 1; i <= run.m.NTOT; ++i) {
        const int node = run.m.NODNUM(i);
        const auto e = expected.find(node);
        ASSERT_NE(e, expected.end()) << "node " << node;
        EXPECT_NEAR(run.m.T(i), e->second, kTol) << "node " << node;
        ASSERT_TRUE(fin.count(node)) << "node " << node << " not in root.FIN";
        // F10.3 rounds to half a unit of the third decimal.
        EXPECT_NEAR(fin.at(node), e->second, kTol + 0.0005) << "root.FIN node " << node;
    }
}

// ---------------------------------------------------------------------------
// A chain: boundary L, inner nodes 1..n, boundary R, conductor k joining
// chain positions k and k+1 (k = 0..n), heat Q(i) into inner node i.  With
// F the heat flowing from L into the chain, conductor k carries
// F + S(k), S(k) = Q(1) + ... + Q(k), so T(k+1) = T(k) - (F + S(k))/G(k),
// and T(n+1) = R fixes F = (L - R - sum S(k)/G(k)) / sum 1/G(k).

struct ChainCase {
    const char* id;
    double tabs;
    int isolm;
    double left, right;       // boundary temperatures, deck scale
    std::vector<double> g;    // n + 1 conductances
    std::vector<double> q;    // n heat loads
    std::vector<double> cap;  // n capacitances: 0 makes an arithmetic node
};

std::vector<double> chain_reference(const ChainCase& c) {
    const std::size_t n = c.q.size();
    double s = 0.0, sum_s = 0.0, sum_r = 0.0;
    for (std::size_t k = 0; k <= n; ++k) {
        if (k > 0) s += c.q[k - 1];
        sum_s += s / c.g[k];
        sum_r += 1.0 / c.g[k];
    }
    const double f = (c.left - c.right - sum_s) / sum_r;
    std::vector<double> t(n + 2);
    t[0] = c.left;
    s = 0.0;
    for (std::size_t k = 0; k <= n; ++k) {
        if (k > 0) s += c.q[k - 1];
        t[k + 1] = t[k] - (f + s) / c.g[k];
    }
    return t;
}

TEST(Analytic, ChainOfLinearConductors) {
    const ChainCase cases[] = {
        // Heat flows out at both ends: the loads sit between a cool and a
        // warm end.  Mode 1 with linear conductors only is exact in one solve.
        {"uniform chain, Celsius, mode 1",
         -273.15,
         1,
         20.0,
         50.0,
         {2, 2, 2, 2, 2, 2},
         {1, 0, 3, 0, 2},
         {5, 5, 5, 5, 5}},
        // Conductances over a factor of 40, diffusion and arithmetic nodes
        // mixed, so the solver's node order differs from the chain's.
        {"uneven chain, mixed kinds, mode 1",
         -273.15,
         1,
         80.0,
         -10.0,
         {0.5, 10, 1.5, 4, 0.25, 7, 2},
         {0.0, 2.5, 0.0, 1.0, 4.0, 0.5},
         {0, 3, 0, 0, 1, 2}},
        // Mode 2 turns the linear conductors into radiative ones on the
        // temperatures of the start of each iteration, so it converges to
        // the same answer over several iterations.
        {"uneven chain, mixed kinds, mode 2",
         -273.15,
         2,
         80.0,
         -10.0,
         {0.5, 10, 1.5, 4, 0.25, 7, 2},
         {0.0, 2.5, 0.0, 1.0, 4.0, 0.5},
         {0, 3, 0, 0, 1, 2}},
        // Temperatures already absolute (ABSOLUTE TEMP 0).
        {"absolute scale, mode 1", 0.0, 1, 300.0, 300.0, {1, 1, 1, 1}, {1.5, 1.5, 1.5}, {1, 1, 1}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.id);
        const std::size_t n = c.q.size();
        Deck d;
        d.tabs = c.tabs;
        d.isolm = c.isolm;
        // Node numbers 10, 20, ... along the chain, 1 and 2 at its ends;
        // the right end is written first.
        auto number = [&](std::size_t pos) {
            return pos == 0 ? 1 : pos == n + 1 ? 2 : static_cast<int>(10 * pos);
        };
        d.nodes.push_back(Node{2, c.right, 0.0, true});
        for (std::size_t i = 1; i <= n; ++i)
            d.nodes.push_back(Node{number(i), 0.5 * (c.left + c.right), c.cap[i - 1]});
        d.nodes.push_back(Node{1, c.left, 0.0, true});
        // Every other conductor written from its far end.
        for (std::size_t k = 0; k <= n; ++k)
            d.lin.push_back(k % 2 == 0 ? Conductor{number(k), number(k + 1), c.g[k]}
                                       : Conductor{number(k + 1), number(k), c.g[k]});
        for (std::size_t i = 1; i <= n; ++i)
            if (c.q[i - 1] != 0.0) d.heating.push_back({number(i), 1.0, c.q[i - 1]});

        const std::vector<double> t = chain_reference(c);
        verify::Temps expected;
        for (std::size_t pos = 0; pos <= n + 1; ++pos) expected[number(pos)] = t[pos];

        DeckRun run(d);
        if (!run.read() || !run.solve()) continue;
        expect_temperatures(run, expected);
    }
}

// ---------------------------------------------------------------------------
// One node radiating to a boundary node and nothing else: the heat Q it
// gets leaves as SIGMA G (T^4 - Tb^4), so T^4 = Tb^4 + Q / (SIGMA G) on the
// absolute scale.

struct PairCase {
    const char* id;
    double sigma, tabs;
    int isolm;
    double tb;   // boundary temperature, deck scale
    double t0;   // the node's initial temperature
    double cap;  // 0: arithmetic node
    double g, q;
};

TEST(Analytic, RadiationToABoundary) {
    const PairCase cases[] = {
        // A plate of 0.01 m2 with 5 W, facing a wall at 20 C; about 84 C.
        {"SI, Celsius, mode 1", 5.67E-8, -273.15, 1, 20.0, 20.0, 0.0, 0.01, 5.0},
        // Mode 2 solves for fourth powers: exact in one solve.
        {"SI, Celsius, mode 2", 5.67E-8, -273.15, 2, 20.0, 20.0, 0.0, 0.01, 5.0},
        // SIGMA 0 reads as 1: the deck's coupling already holds it.
        {"SIGMA in the coupling, absolute, mode 1", 0.0, 0.0, 1, 250.0, 300.0, 4.0, 1.0E-9, 2.0},
        {"SIGMA in the coupling, absolute, mode 2", 0.0, 0.0, 2, 250.0, 300.0, 4.0, 1.0E-9, 2.0},
        // BTU/hr, square feet, Fahrenheit: 50 BTU/hr from 1 ft2 at a 70 F wall.
        {"English units, Fahrenheit, mode 1", 1.714E-9, -460.0, 1, 70.0, 100.0, 0.0, 1.0, 50.0},
        {"English units, Fahrenheit, mode 2", 1.714E-9, -460.0, 2, 70.0, 100.0, 0.0, 1.0, 50.0},
        // The node starts below the wall and has to rise past it.
        {"start below the wall, mode 1", 5.67E-8, -273.15, 1, 40.0, -20.0, 2.0, 0.02, 3.0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.id);
        Deck d;
        d.sigma = c.sigma;
        d.tabs = c.tabs;
        d.isolm = c.isolm;
        d.nodes = {Node{7, c.tb, 0.0, true}, Node{3, c.t0, c.cap}};
        d.rad = {Conductor{7, 3, c.g}};
        d.heating = {{3, 2.0, c.q / 2.0}};  // the multiplier applies

        const double sigma = c.sigma > 0.0 ? c.sigma : 1.0;
        const double tb = c.tb - c.tabs;
        const double t = std::pow(tb * tb * tb * tb + c.q / (sigma * c.g), 0.25);
        DeckRun run(d);
        if (!run.read() || !run.solve()) continue;
        expect_temperatures(run, {{7, c.tb}, {3, t + c.tabs}});
    }
}

// ---------------------------------------------------------------------------
// One arithmetic node with heat Q, a linear conductor Gl to boundary 1 and
// a radiation conductor Gr to boundary 2:
//   f(T) = Gl (T1 - T) + Q - SIGMA Gr (T^4 - T2^4) = 0
// on the absolute scale.  f falls as T rises above 0, so bisection between
// 0 (where f > 0) and max(T1, T2) + Q/Gl + 1 (where f < 0) finds the root.

struct MixedCase {
    const char* id;
    int isolm;
    double t1, t2;  // deck scale, Celsius
    double gl, gr, q;
};

double mixed_root(const MixedCase& c, double sigma, double tabs) {
    const double t1 = c.t1 - tabs, t2 = c.t2 - tabs;
    auto f = [&](double t) {
        return c.gl * (t1 - t) + c.q - sigma * c.gr * (t * t * t * t - t2 * t2 * t2 * t2);
    };
    double lo = 0.0, hi = std::max(t1, t2) + c.q / c.gl + 1.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST(Analytic, NodeBetweenLinearAndRadiationConductors) {
    const MixedCase cases[] = {
        // A component on a 40 C board, radiating to a 20 C case.
        {"component on a board, mode 1", 1, 40.0, 20.0, 0.05, 0.002, 2.0},
        {"component on a board, mode 2", 2, 40.0, 20.0, 0.05, 0.002, 2.0},
        // No load: the node settles between its two boundaries.
        {"no load, radiation to a colder wall, mode 1", 1, 60.0, -40.0, 0.01, 0.01, 0.0},
        {"no load, radiation to a colder wall, mode 2", 2, 60.0, -40.0, 0.01, 0.01, 0.0},
        // A radiator to deep space (3 K): in mode 1 the radiation is made
        // linear on the temperatures of the last iteration, which only
        // settles while conduction outweighs radiation, so deep space is a
        // case for mode 2.
        {"radiator to deep space, mode 2", 2, 20.0, -270.15, 0.02, 0.05, 10.0},
        {"conduction-held node facing deep space, mode 1", 1, 20.0, -270.15, 0.5, 0.05, 10.0},
    };
    for (const MixedCase& c : cases) {
        SCOPED_TRACE(c.id);
        Deck d;
        d.isolm = c.isolm;
        d.nodes = {Node{5, 20.0, 0.0}, Node{1, c.t1, 0.0, true}, Node{2, c.t2, 0.0, true}};
        d.lin = {Conductor{1, 5, c.gl}};
        d.rad = {Conductor{5, 2, c.gr}};
        if (c.q != 0.0) d.heating = {{5, 1.0, c.q}};

        const double t = mixed_root(c, d.sigma, d.tabs) + d.tabs;
        DeckRun run(d);
        if (!run.read() || !run.solve()) continue;
        expect_temperatures(run, {{1, c.t1}, {2, c.t2}, {5, t}});
    }
}

}  // namespace
