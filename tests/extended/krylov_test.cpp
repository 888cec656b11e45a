// The Newton steady state's linear solvers: the incomplete LU against an
// exact solution where it is exact, the choice each kind of network gets,
// and the same temperatures from all three.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "extended/loaded.h"
#include "support/plate_deck.h"
#include "verify/deck_writer.h"

#ifdef ZEF_HAVE_EXTENDED
#include "extended/extended.h"
#include "extended/krylov.h"

namespace {

using extended_test::Loaded;
using zef::extended::Linear;

// A random network of n nodes, the last five boundary nodes: a chain, then
// about 1.5 n further linear and n / 4 radiation conductors between random
// pairs (average degree 5), 2.5 W at every seventh node.
std::string random_network(int n) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any(1, n);
    std::uniform_real_distribution<double> g(0.05, 2.0);
    verify::Deck d;
    d.maxit = 200;
    for (int i = 1; i <= n; ++i)
        d.nodes.push_back({i, i > n - 5 ? -20.0 + 10.0 * (i - n + 5) : 20.0, 0.0, i > n - 5});
    for (int i = 1; i < n - 5; ++i) d.lin.push_back({i, i + 1, g(rng)});
    const auto pair = [&](std::vector<verify::Conductor>& to, double scale) {
        const int a = any(rng) % (n - 5) + 1, b = any(rng);
        if (a != b) to.push_back({a, b, g(rng) * scale});
    };
    for (int k = 0; k < 3 * n / 2; ++k) pair(d.lin, 1.0);
    for (int k = 0; k < n / 4; ++k) pair(d.rad, 0.01);
    for (int i = 1; i <= n - 5; i += 7) d.heating.push_back({i, 1.0, 2.5});
    return d.text();
}

// A tridiagonal matrix has no fill: its incomplete LU is its LU, and the
// solution exact.
TEST(IncompleteLU, ExactWhereThereIsNoFill) {
    const int n = 50;
    std::vector<long> rows{0}, cols;
    std::vector<double> a;
    for (int r = 0; r < n; ++r) {
        for (int c = std::max(0, r - 1); c <= std::min(n - 1, r + 1); ++c) {
            cols.push_back(c);
            a.push_back(c == r ? 4.0 + r : -1.0 - 0.01 * (r + c));
        }
        rows.push_back(static_cast<long>(cols.size()));
    }
    std::vector<double> x(n), b(n), got(n);
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = std::sin(i + 1.0);
    zef::extended::multiply(rows, cols, a.data(), x.data(), b.data());
    zef::extended::IncompleteLU ilu(rows, cols);
    ASSERT_TRUE(ilu.factor(a.data()));
    ilu.solve(b.data(), got.data());
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(got[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)], 1.0E-13);
    // A zero pivot is refused.
    a[0] = 0.0;
    EXPECT_FALSE(ilu.factor(a.data()));
}

// KLU where its factors stay sparse (a plate, a small fixture), GMRES on
// random couplings; a solver asked for is the one used.
TEST(LinearChoice, FromTheFillOfTheFactors) {
    const struct {
        const char* id;
        std::string deck;
        Linear asked, used;
    } cases[] = {
        {"Plate", zef_test::radiating_plate_deck(3000, 42), Linear::automatic, Linear::sparse},
        {"RandomNetwork", random_network(3000), Linear::automatic, Linear::krylov},
        {"SmallFixture", extended_test::fixture("BOX.INP"), Linear::automatic, Linear::sparse},
        {"AskedFor", random_network(3000), Linear::sparse, Linear::sparse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Loaded l(c.deck, 1, true);
        const zef::extended::Network net(l.z->m);
        zef::extended::FillEstimate e;
        EXPECT_EQ(zef::extended::choose_linear(net, c.asked, e), c.used);
        EXPECT_GE(e.factors, e.matrix);
    }
}

// The three solvers give the same temperatures on a random network.
TEST(LinearChoice, EverySolverGivesTheSameTemperatures) {
    Loaded l(random_network(600), 1, true);
    const auto sparse = zef::extended::solve_steady(l.z->m, Linear::sparse);
    ASSERT_TRUE(sparse.solved);
    for (Linear other : {Linear::krylov, Linear::dense}) {
        SCOPED_TRACE(zef::extended::linear_name(other));
        const auto r = zef::extended::solve_steady(l.z->m, other);
        ASSERT_TRUE(r.solved) << r.flag;
        EXPECT_EQ(r.linear, other);
        for (int i = 1; i <= l.z->m.NACT; ++i)
            EXPECT_NEAR(r.x[static_cast<std::size_t>(i)], sparse.x[static_cast<std::size_t>(i)],
                        1.0E-6);
    }
}

}  // namespace

#endif
