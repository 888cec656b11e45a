// The steady-state solver on small models built directly: the iteration
// count it reports, the node of the largest change, the console pages, and
// the networks it cannot solve.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "solver/kernels.h"
#include "solver/simd.h"
#include "solver/solver.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

using namespace zef;
using model::Model;
using zef::testing::occurrences;

namespace zef::solver {
// The steady-state solver's inversion of AMAT (sscalc.cpp).
model::INTEGER invert_conductances(Model& m);
model::INTEGER invert_conductances(Model& m, const bool* needed, bool& left_out);
}  // namespace zef::solver

namespace {

struct SolveRun : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"ss"};

    SolveRun() : ScriptedZef(std::string(40, '\n')) {
        m.LUOUT = 2;
        m.LUFIN = 8;
        m.LUCON = 0;
        model::clear_for_input(m);
        m.ISOLM = 1;
        m.MAXIT = 100;
        m.SSCRIT = 0.001f;
        m.FLDAMP = 1.0f;
        m.SIGMA = 1.0f;
        m.FLRLX = 0.0f;
        EXPECT_EQ(z->units.open(2, (dir / "r.out").string(), fortio::Status::Replace), 0);
        EXPECT_EQ(z->units.open(8, (dir / "r.fin").string(), fortio::Status::Replace), 0);
    }

    // ndiff diffusion nodes, then narith arithmetic, then boundary nodes,
    // numbered 1.. in that order, absolute temperatures.
    void nodes(int ndiff, int narith, int nbound, float t = 300.0f) {
        m.NDIFF = ndiff;
        m.NARITH = narith;
        m.NBOUND = nbound;
        m.NACT = ndiff + narith;
        m.NTOT = m.NACT + nbound;
        for (int i = 1; i <= m.NTOT; ++i) {
            m.NODNUM(i) = i;
            m.T(i) = t;
            if (i <= ndiff) m.CAP(i) = 1.0f;
        }
    }
    void lin(int a, int b, float g) {
        ++m.NLIN;
        m.LINA(m.NLIN) = a;
        m.LINB(m.NLIN) = b;
        m.GLIN(m.NLIN) = g;
    }
    void rad(int a, int b, float g) {
        ++m.NRAD;
        m.RADA(m.NRAD) = a;
        m.RADB(m.NRAD) = b;
        m.GRAD(m.NRAD) = g;
    }
    bool solve() {
        const bool ok = solver::SSCALC(*z);
        z->units.close_all();
        return ok;
    }
    std::string after_line(const std::string& text) const {
        const std::string l = dir.read("r.out");
        const auto p = l.find(text);
        return p == std::string::npos ? "" : l.substr(p, l.find('\n', p) - p);
    }
};

}  // namespace

TEST(Sscalc, LinearModelConvergesInTheSecondIteration) {
    // 1 -- 2 -- boundary 3, heat 10 on node 1: T1 = 300 + 10/2 + 10/4.
    SolveRun r;
    r.nodes(2, 0, 1, 300.0f);
    r.lin(1, 2, 2.0f);
    r.lin(2, 3, 4.0f);
    r.m.Q(1) = 10.0f;
    ASSERT_TRUE(r.solve());
    EXPECT_NEAR(r.m.T(1), 307.5f, 1e-3f);
    EXPECT_NEAR(r.m.T(2), 302.5f, 1e-3f);
    EXPECT_EQ(r.m.ITER, 2);
    EXPECT_EQ(r.after_line(" AFTER"),
              " AFTER   2 ITERATIONS, THE MAX TEMP DIFF WAS 0.0000E+00 ON NODE     1");
    EXPECT_EQ(r.dir.read("r.fin"), "    1   307.500    2   302.500    3   300.000\n");
}

TEST(Sscalc, IterationLimitReportsOneMoreAndTheLastChange) {
    // Radiation to a cold boundary from far away needs several iterations.
    SolveRun r;
    r.nodes(1, 0, 1, 1000.0f);
    r.m.T(2) = 100.0f;
    r.rad(1, 2, 1.0e-3f);
    r.m.Q(1) = 1.0f;
    r.m.MAXIT = 2;
    r.m.SSCRIT = 1.0e-9f;
    ASSERT_TRUE(r.solve());
    EXPECT_EQ(r.m.ITER, 3);
    EXPECT_NE(r.after_line(" AFTER   3 ITERATIONS"), "");
}

TEST(Sscalc, TieInTheLargestChangeReportsTheLowestIndex) {
    // Nodes 1 and 2 mirror each other: equal changes, node 1 reported.
    SolveRun r;
    r.nodes(2, 0, 2, 300.0f);
    r.m.NODNUM(1) = 17;
    r.m.NODNUM(2) = 5;
    r.lin(1, 3, 1.0f);
    r.lin(2, 4, 1.0f);
    r.m.Q(1) = 3.0f;
    r.m.Q(2) = 3.0f;
    ASSERT_TRUE(r.solve());
    EXPECT_NE(r.after_line(" AFTER").find("ON NODE    17"), std::string::npos)
        << r.after_line(" AFTER");
}

TEST(Sscalc, NoChangeAtAllReportsTheFirstNode) {
    SolveRun r;
    r.nodes(1, 1, 1, 300.0f);
    r.m.NODNUM(1) = 42;
    r.lin(1, 2, 1.0f);
    r.lin(2, 3, 1.0f);
    ASSERT_TRUE(r.solve());
    EXPECT_EQ(r.m.ITER, 1);
    EXPECT_NE(r.after_line(" AFTER").find("ON NODE    42"), std::string::npos)
        << r.after_line(" AFTER");
}

TEST(Sscalc, ConsolePagesOf55Nodes) {
    struct Case {
        int nodes;
        int prompts;
    } cases[] = {{55, 1}, {56, 2}, {111, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodes);
        SolveRun r;
        r.nodes(c.nodes - 1, 0, 1, 300.0f);
        for (int i = 1; i < c.nodes; ++i) r.lin(i, c.nodes, 1.0f);
        ASSERT_TRUE(r.solve());
        EXPECT_EQ(occurrences(r.screen.str(), "Press RETURN to continue:"), c.prompts);
        // After every page of several, rows 12 to 24 are erased.
        EXPECT_EQ(occurrences(r.screen.str(), "\x1b[2K"), c.prompts == 1 ? 0 : 13 * c.prompts);
    }
}

TEST(Sscalc, FahrenheitListingInCelsiusFileInFahrenheit) {
    SolveRun r;
    r.m.TABS = -460.0f;
    r.m.IOCONV = 1;
    r.nodes(1, 0, 1, 672.0f);  // 212 F
    r.lin(1, 2, 1.0f);
    ASSERT_TRUE(r.solve());
    EXPECT_EQ(r.dir.read("r.fin"), "    1   212.000    2   212.000\n");
    EXPECT_NE(r.dir.read("r.out").find("STEADY STATE TEMPERATURES, DEGREES CENTIGRADE"),
              std::string::npos);
    EXPECT_NE(r.dir.read("r.out").find("     1  100.000     2  100.000"), std::string::npos);
    EXPECT_FLOAT_EQ(r.m.T(1), 212.0f);
}

TEST(Sscalc, NetworksThatCannotBeSolvedAreReported) {
    struct Case {
        const char* id;
        void (*build)(SolveRun&);
        const char* listing;
        const char* screen;
    };
    const Case cases[] = {
        {"two nodes joined only to each other",
         [](SolveRun& r) {
             r.nodes(2, 0, 1);
             r.m.NODNUM(2) = 20;
             r.lin(1, 2, 1.0f);
             r.m.Q(1) = 1.0f;
         },
         " *** ERROR ---> NODE     1 HAS NO PATH TO A BOUNDARY NODE",
         "ERROR --> NODE     1 HAS NO PATH TO A BOUNDARY NODE"},
        {"a node kept only by a zero conductance",
         [](SolveRun& r) {
             r.nodes(2, 0, 1);
             r.m.NODNUM(2) = 20;
             r.lin(1, 3, 1.0f);
             r.lin(2, 3, 0.0f);
         },
         " *** ERROR ---> NODE    20 HAS NO PATH TO A BOUNDARY NODE",
         "ERROR --> NODE    20 HAS NO PATH TO A BOUNDARY NODE"},
        {"radiation at absolute zero gives no conductance",
         [](SolveRun& r) {
             r.nodes(1, 0, 1, 0.0f);
             r.rad(1, 2, 1.0f);
         },
         " *** ERROR ---> NODE     1 HAS NO PATH TO A BOUNDARY NODE",
         "HAS NO PATH TO A BOUNDARY NODE"},
        {"linear to radiative with a heat drain below absolute zero",
         [](SolveRun& r) {
             r.m.ISOLM = 2;
             r.nodes(1, 0, 1, 10.0f);
             r.lin(1, 2, 1.0f);
             r.m.Q(1) = -1.0e6f;
         },
         " *** ERROR ---> NEGATIVE FOURTH POWER OF TEMPERATURE ON NODE     1",
         "ERROR --> NEGATIVE FOURTH POWER OF TEMPERATURE ON NODE     1"},
        {"a temperature beyond single precision",
         [](SolveRun& r) {
             r.nodes(1, 0, 1, 300.0f);
             r.lin(1, 2, 1.0e-30f);
             r.m.Q(1) = 1.0e30f;
         },
         " *** ERROR ---> TEMPERATURE OF NODE     1 IS NOT A FINITE NUMBER",
         "ERROR --> TEMPERATURE OF NODE     1 IS NOT A FINITE NUMBER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SolveRun r;
        c.build(r);
        EXPECT_FALSE(r.solve());
        const std::string out = r.dir.read("r.out");
        EXPECT_NE(out.find(c.listing), std::string::npos) << out;
        EXPECT_NE(
            out.find(
                "STEADY STATE SOLUTION STOPPED IN ITERATION   1 - NO FINAL TEMPERATURES WRITTEN"),
            std::string::npos)
            << out;
        EXPECT_NE(r.screen.str().find(c.screen), std::string::npos);
        EXPECT_EQ(r.dir.read("r.fin"), "");
        EXPECT_EQ(out.find("NaN"), std::string::npos);
        EXPECT_EQ(out.find("Inf"), std::string::npos);
    }
}

namespace {

// The inversion as it was made before two pivots shared a pass, one pivot
// at a time, column by column: the order the solver's results are defined
// by (the same bits as row by row).
model::INTEGER invert_one_pivot_at_a_time(Model& m) {
    const int n = m.NACT;
    if (n == 0) return 0;
    // A column holds rows rows; they are updated in blocks of kLane, the
    // rows of a block outside the updated ones (and those beyond n) written
    // back with their own bits.
    constexpr int rows = decltype(m.AMAT)::rows();
    constexpr int kLane = 8;
    // The multipliers of the pivot, by row from 0, 0 on the pivot row.
    float f[rows] = {};
    std::uint32_t take[rows] = {};  // all bits set where f is non-zero
    model::INTEGER cols[rows + 1];  // the columns whose pivot-row entry is non-zero
    float* const aux = &m.AMAT(1, n + 1);
    for (int p = 1; p <= n; ++p) {
        for (int i = 0; i < n; ++i) aux[i] = 0.0f;
        aux[p - 1] = 1.0f;
        const float pivot = m.AMAT(p, p);
        if (pivot == 0.0f || !std::isfinite(pivot)) return p;
        int ncols = 0;
        for (int c = 1; c <= n + 1; ++c) {
            if (c == p) continue;
            if (m.AMAT(p, c) != 0.0f) {
                m.AMAT(p, c) = m.AMAT(p, c) / pivot;
                m.NONZ(c) = 1;
                cols[ncols++] = c;
            } else {
                m.NONZ(c) = 0;
            }
        }
        m.AMAT(p, p) = 1.0f;
        m.NONZ(p) = 0;
        // The rows to update lie between the first and the last non-zero
        // multiplier; zeros between them are skipped by the select below.
        const float* const pcol = &m.AMAT(1, p);
        int lo = n, hi = -1;
        for (int r = 0; r < n; ++r) {
            const float fr = r == p - 1 ? 0.0f : pcol[r];
            f[r] = fr;
            take[r] = fr != 0.0f ? ~std::uint32_t{0} : 0;
            if (fr != 0.0f) {
                if (lo == n) lo = r;
                hi = r;
            }
        }
        if (hi < 0) ncols = 0;
        const int first = lo / kLane * kLane;
        const int end = std::min((hi / kLane + 1) * kLane, rows);
        const int blocks_end = first + (end - first) / kLane * kLane;
        for (int k = 0; k < ncols; ++k) {
            float* const col = &m.AMAT(1, cols[k]);
            const float pc = col[p - 1];
            // The update is computed for every row and its bits kept where
            // the multiplier is non-zero: a select without branches, which
            // the compiler vectorises.
            auto update = [&](int r) {
                const auto updated = std::bit_cast<std::uint32_t>(col[r] - pc * f[r]);
                const auto old = std::bit_cast<std::uint32_t>(col[r]);
                col[r] = std::bit_cast<float>((updated & take[r]) | (old & ~take[r]));
            };
            for (int b = first; b < blocks_end; b += kLane)
                for (int r = b; r < b + kLane; ++r) update(r);
            for (int r = blocks_end; r < end; ++r) update(r);
        }
        float* const out = &m.AMAT(1, p);
        for (int i = 0; i < n; ++i) out[i] = aux[i];
    }
    return 0;
}

// A matrix of the given density, diagonal dominant, with a share of
// extreme entries: -0, denormals, huge and tiny values, NaN and infinities.
// A harsh one draws every entry from a few values chosen to meet each
// other: products and quotients that underflow to zero or overflow, zeros
// of both signs, infinities against zeros.
// negative_zeros: -0 among the entries; without, a -0 can only come from
// a division that underflows, as it does for the share `tiny` of entries
// that are denormal.
void random_matrix(Model& m, int n, double density, double extreme, bool harsh, bool negative_zeros,
                   double tiny, std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    const float extremes[] = {-0.0f,    1.0e-40f, -3.0e-42f, 1.0e-45f, 3.0e38f,
                              -1.0e30f, 1.0e-30f, NAN,       INFINITY, -INFINITY};
    const float few[] = {0.0f, -0.0f, 1.0e-45f, -1.0e-45f, 1.0f, -2.0f, 3.0e38f, -3.0e38f};
    const float diagonal[] = {1.0e-30f, 1.0f, 3.0f, 300.0f, -3.0e38f, 1.0e20f};
    auto entry = [&]() {
        float v;
        if (harsh)
            v = coin(rng) < extreme ? extremes[rng() % std::size(extremes)]
                                    : few[rng() % std::size(few)];
        else if (coin(rng) < extreme)
            v = extremes[rng() % std::size(extremes)];
        else if (tiny > 0.0 && coin(rng) < tiny)
            v = u(rng) * 1.0e-38f;
        else
            v = u(rng);
        return !negative_zeros && v == 0.0f ? 0.0f : v;
    };
    m.NACT = n;
    m.AMAT.reserve();
    for (int c = 1; c <= model::MXNODE + 1; ++c) {
        for (int r = 1; r <= model::MXNODE; ++r) {
            float v = 0.0f;
            if (r > n || c > n)
                v = u(rng);  // never read: must come back as it was
            else if (r == c && harsh)
                v = diagonal[rng() % std::size(diagonal)];
            else if (r == c)
                v = coin(rng) < extreme ? entry() : 2.0f * static_cast<float>(n) + u(rng);
            else if (coin(rng) < density)
                v = entry();
            else if (coin(rng) < 0.1 && negative_zeros)
                v = -0.0f;
            m.AMAT(r, c) = v;
        }
    }
    for (int c = 1; c <= model::MXNODE + 1; ++c) m.NONZ(c) = static_cast<int>(rng() % 3);
}

}  // namespace

TEST(Sscalc, InversionMatchesOnePivotAtATimeToTheBit) {
    struct Case {
        int n;
        double density, extreme;
        bool harsh, negative_zeros;
        double tiny = 0.0;
    };
    // With and without -0 in the matrix: the passes that need no cut are
    // taken only where there is none and every value is finite.
    std::vector<Case> cases;
    for (bool negative_zeros : {true, false}) {
        for (int n : {1, 2, 3, 4, 15, 16, 17, 32, 33, 64, 135, 149, 150})
            for (double density : {0.02, 0.2, 1.0})
                for (double extreme : {0.0, 0.002, 0.05})
                    cases.push_back({n, density, extreme, false, negative_zeros});
        for (int k = 0; k < 400; ++k)
            cases.push_back(
                {2 + k % 19, k % 2 ? 0.3 : 0.8, k % 3 ? 0.0 : 0.02, true, negative_zeros});
    }
    for (int n : {3, 16, 33, 64, 150})
        for (double density : {0.2, 1.0})
            for (double tiny : {0.05, 0.5}) cases.push_back({n, density, 0.0, false, false, tiny});
    // On every vector target this processor runs, each on the same matrices.
    for (solver::simd::Target target : solver::simd::available()) {
        SCOPED_TRACE(solver::simd::name(target));
        ASSERT_EQ(solver::simd::choose(solver::simd::name(target)), "");
        std::mt19937 rng(20240611);
        int faults = 0, whole = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "n " << c.n << " density " << c.density << " extreme " << c.extreme
                         << " harsh " << c.harsh << " -0 " << c.negative_zeros);
            auto a = std::make_unique<Model>();
            random_matrix(*a, c.n, c.density, c.extreme, c.harsh, c.negative_zeros, c.tiny, rng);
            auto b = std::make_unique<Model>(*a);
            const model::INTEGER got = solver::invert_conductances(*a);
            const model::INTEGER want = invert_one_pivot_at_a_time(*b);
            ASSERT_EQ(got, want);
            (want == 0 ? whole : faults) += 1;
            // Every bit, except that any two NaNs match: which NaN an operation
            // on two NaNs gives is the compiler's choice of operand order, and a
            // NaN never reaches a file (the solver stops on it).
            const auto same = [](float x, float y) {
                return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y) ||
                       (std::isnan(x) && std::isnan(y));
            };
            int differ = 0;
            for (int col = 1; col <= model::MXNODE + 1; ++col)
                for (int r = 1; r <= model::MXNODE; ++r)
                    if (!same(a->AMAT(r, col), b->AMAT(r, col)) && ++differ <= 3)
                        ADD_FAILURE() << "AMAT(" << r << "," << col << ") " << a->AMAT(r, col)
                                      << " against " << b->AMAT(r, col);
            ASSERT_EQ(differ, 0);
            for (int col = 1; col <= model::MXNODE + 1; ++col)
                ASSERT_EQ(a->NONZ(col), b->NONZ(col)) << "NONZ(" << col << ")";
        }
        // Both ends are met: inversions made whole and stopped on a pivot.
        EXPECT_GT(whole, 100);
        EXPECT_GT(faults, 100);
    }
    solver::simd::choose("");
}

// The inversion for a right-hand side with zeros (either sign) may leave
// the inverse's columns of those zeros out: the product over the columns
// kept, as the solver takes it, has the bits of the product with the whole
// inverse one pivot at a time, the columns kept are the same to the bit,
// and so are the faults.  Where a left-out column could not be shown
// finite, or a pass needs cuts, the inversion is made whole again.
TEST(Sscalc, InversionLeavingColumnsOutGivesTheProductToTheBit) {
    // twist: 1 an infinity, 2 a NaN in the last row, met only by the last
    // pivots; 3 to 6 the row and column of one node left out scaled down by
    // 1E-17 to 1E-20, so that the inverse's entries there grow past the
    // largest float or nearly.
    struct Case {
        int n;
        double density, extreme, tiny;
        bool harsh;
        int twist = 0;
    };
    std::vector<Case> cases;
    for (int twist = 1; twist <= 6; ++twist)
        for (int n : {9, 40, 135})
            for (int k = 0; k < 4; ++k) cases.push_back({n, 0.3 + 0.2 * k, 0.0, 0.0, false, twist});
    for (int n : {2, 5, 16, 33, 64, 100, 135, 150})
        for (double density : {0.05, 0.3, 1.0})
            for (double extreme : {0.0, 0.001, 0.02})
                cases.push_back({n, density, extreme, 0.0, false});
    for (int n : {16, 64, 150}) cases.push_back({n, 1.0, 0.0, 0.3, false});
    for (int k = 0; k < 150; ++k) cases.push_back({2 + k % 19, k % 2 ? 0.3 : 0.8, 0.02, 0.0, true});
    const auto same = [](float x, float y) {
        return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y) ||
               (std::isnan(x) && std::isnan(y));
    };
    for (solver::simd::Target target : solver::simd::available()) {
        SCOPED_TRACE(solver::simd::name(target));
        ASSERT_EQ(solver::simd::choose(solver::simd::name(target)), "");
        std::mt19937 rng(20261231);
        std::uniform_real_distribution<float> u(-5.0f, 5.0f);
        int left = 0, again = 0;
        for (const Case& c : cases)
            for (double share : {0.1, 0.5, 0.9}) {
                SCOPED_TRACE(::testing::Message()
                             << "n " << c.n << " density " << c.density << " extreme " << c.extreme
                             << " share " << share << " harsh " << c.harsh);
                auto a = std::make_unique<Model>();
                random_matrix(*a, c.n, c.density, c.extreme, c.harsh, false, c.tiny, rng);
                auto b = std::make_unique<Model>(*a);
                bool needed[model::MXNODE];
                float rhs[model::MXNODE];
                for (int j = 0; j < c.n; ++j) {
                    needed[j] = std::uniform_real_distribution<double>(0, 1)(rng) < share;
                    rhs[j] = needed[j] ? u(rng) : (rng() % 2 ? -0.0f : 0.0f);
                }
                if (c.twist == 1 || c.twist == 2) {
                    a->AMAT(c.n, c.n - 1) = c.twist == 1 ? INFINITY : NAN;
                } else if (c.twist > 2) {
                    const int node = 1 + static_cast<int>(rng() % static_cast<unsigned>(c.n / 2));
                    const float by = std::pow(10.0f, -14.0f - static_cast<float>(c.twist));
                    for (int j = 1; j <= c.n; ++j) {
                        a->AMAT(node, j) *= by;
                        a->AMAT(j, node) *= by;
                    }
                    needed[node - 1] = false;
                    rhs[node - 1] = 0.0f;
                }
                *b = *a;
                bool left_out = false;
                const model::INTEGER got = solver::invert_conductances(*a, needed, left_out);
                const model::INTEGER want = invert_one_pivot_at_a_time(*b);
                ASSERT_EQ(got, want);
                if (got != 0) continue;
                bool some_zero = false;
                for (int j = 0; j < c.n; ++j) some_zero |= !needed[j];
                (left_out ? left : again) += some_zero ? 1 : 0;
                float sum_a[model::MXNODE] = {}, sum_b[model::MXNODE] = {};
                for (int j = 1; j <= c.n; ++j) {
                    for (int i = 0; i < c.n; ++i) sum_b[i] += b->AMAT(i + 1, j) * rhs[j - 1];
                    if (left_out && !needed[j - 1]) continue;
                    for (int i = 0; i < c.n; ++i) sum_a[i] += a->AMAT(i + 1, j) * rhs[j - 1];
                }
                for (int i = 0; i < c.n; ++i)
                    ASSERT_TRUE(same(sum_a[i], sum_b[i]))
                        << "row " << i + 1 << ": " << sum_a[i] << " against " << sum_b[i];
                for (int j = 1; j <= c.n + 1; ++j) {
                    if (left_out && j <= c.n && !needed[j - 1]) continue;
                    for (int r = 1; r <= c.n; ++r)
                        ASSERT_TRUE(same(a->AMAT(r, j), b->AMAT(r, j)))
                            << "AMAT(" << r << "," << j << ")";
                }
                // A column left out holds working values, its NONZ too.
                for (int col = 1; col <= c.n + 1; ++col) {
                    if (left_out && col <= c.n && !needed[col - 1]) continue;
                    ASSERT_EQ(a->NONZ(col), b->NONZ(col)) << "NONZ(" << col << ")";
                }
            }
        // Both ways are taken: columns left out, and the inversion made whole.
        EXPECT_GT(left, 100);
        EXPECT_GT(again, 20);
    }
    solver::simd::choose("");
}

// The search for a node with no path to a boundary node, on every vector
// target, against a plain search from the grounded nodes: chains of
// couplings in one direction only (an entry AMAT(j, i) alone couples i to
// j), NaN and -0 among the entries (a NaN couples, a -0 does not), and
// sizes around the vectors' widths.  The search that remembers how it
// reached the nodes is given each matrix changed a little after the last:
// couplings made zero (the links it remembers among them), new ones, nodes
// grounded and no longer grounded.
TEST(Sscalc, FloatingNodeMatchesAPlainSearch) {
    const auto plain = [](const Model& m, const bool* grounded) {
        const int n = m.NACT;
        std::vector<char> reached(static_cast<std::size_t>(n), 0);
        std::vector<int> todo;
        for (int i = 0; i < n; ++i)
            if (grounded[i + 1]) {
                reached[static_cast<std::size_t>(i)] = 1;
                todo.push_back(i);
            }
        while (!todo.empty()) {
            const int i = todo.back();
            todo.pop_back();
            for (int j = 0; j < n; ++j)
                if (!reached[static_cast<std::size_t>(j)] && m.AMAT(j + 1, i + 1) != 0.0f) {
                    reached[static_cast<std::size_t>(j)] = 1;
                    todo.push_back(j);
                }
        }
        for (int i = 0; i < n; ++i)
            if (!reached[static_cast<std::size_t>(i)]) return i + 1;
        return 0;
    };
    for (solver::simd::Target target : solver::simd::available()) {
        SCOPED_TRACE(solver::simd::name(target));
        ASSERT_EQ(solver::simd::choose(solver::simd::name(target)), "");
        std::mt19937 rng(20270101);
        std::uniform_real_distribution<double> coin(0.0, 1.0);
        int floating = 0, none = 0;
        for (int n : {1, 3, 4, 7, 8, 9, 15, 16, 17, 33, 135, 150})
            for (double density : {0.0, 0.01, 0.05, 0.3})
                for (int k = 0; k < 12; ++k) {
                    SCOPED_TRACE(::testing::Message()
                                 << "n " << n << " density " << density << " draw " << k);
                    auto m = std::make_unique<Model>();
                    m->NACT = n;
                    m->AMAT.reserve();
                    for (int c = 1; c <= n; ++c)
                        for (int r = 1; r <= n; ++r) {
                            const double u = coin(rng);
                            m->AMAT(r, c) = u >= density ? (u < density + 0.05 ? -0.0f : 0.0f)
                                            : u < density * 0.1 ? NAN
                                                                : 1.0f;
                        }
                    bool grounded[model::MXNODE + 1] = {};
                    for (int i = 1; i <= n; ++i) grounded[i] = coin(rng) < 0.02 * (k % 4);
                    solver::Reached last;
                    for (int change = 0; change < 4; ++change) {
                        SCOPED_TRACE(::testing::Message() << "change " << change);
                        const model::INTEGER want = plain(*m, grounded);
                        ASSERT_EQ(solver::floating_node(*m, grounded), want);
                        ASSERT_EQ(solver::floating_node(*m, grounded, last), want);
                        (want == 0 ? none : floating) += 1;
                        for (int c = 1; c <= n; ++c)
                            for (int r = 1; r <= n; ++r) {
                                float& v = m->AMAT(r, c);
                                if (v != 0.0f && coin(rng) < 0.1)
                                    v = coin(rng) < 0.5 ? -0.0f : 0.0f;
                                else if (coin(rng) < density * 0.1)
                                    v = 2.0f;
                            }
                        for (int i = 1; i <= n; ++i)
                            if (coin(rng) < 0.05) grounded[i] = !grounded[i];
                    }
                }
        EXPECT_GT(none, 50);
        EXPECT_GT(floating, 50);
    }
    solver::simd::choose("");
}
