// Property array lookup and the variable conductors.  Expected values are
// worked by hand from the interpolation and conductor rules, in single
// precision and in the order the rules write them; where that order decides
// the last bit the value is given in hexadecimal.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "solver/solver.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

using namespace zef;
using namespace zef::solver;
using model::Model;

namespace {

struct Fixture : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"tables"};

    void open_listing() {
        ASSERT_EQ(z->units.open(m.LUOUT, (dir / "t.out").string(), fortio::Status::Replace), 0);
    }
    std::string listing() {
        z->units.close(m.LUOUT);
        return dir.read("t.out");
    }
    // Array n from the points given; the places not given stay 0, as the
    // reader leaves them for a short array.
    void array(int n, std::initializer_list<float> x, std::initializer_list<float> y) {
        for (int k = 1; k <= model::MXAPT; ++k) m.ARRX(n, k) = m.ARRY(n, k) = 0.0f;
        int k = 0;
        for (float v : x) m.ARRX(n, ++k) = v;
        k = 0;
        for (float v : y) m.ARRY(n, ++k) = v;
    }
};

}  // namespace

TEST(D11tim, InterpolatesAndHoldsTheEnds) {
    Fixture r;
    r.array(3, {0, 10, 20, 40, 50, 60, 80, 100}, {2, 1, 8, 4, 3, 8, 9, 10});
    r.array(5, {10, 20, 30}, {1, 2, 3});  // short: X(8) = 0
    r.array(7, {-50, -20}, {5, 7});       // short, below 0
    r.array(25, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 4, 9, 16, 25, 36, 49});
    struct Case {
        const char* id;
        int n;
        float x, f, y;
    } cases[] = {
        {"below the first point", 3, -5, 1, 2},
        {"at the first point", 3, 0, 3, 6},
        {"between points 1 and 2", 3, 5, 1, 1.5f},
        {"at point 2", 3, 10, 1, 1},
        {"at point 3, with a factor", 3, 20, 0.5f, 4},
        // (3 x 7) / 10 = 2.1 rounds below 2.1f; + 1 keeps it below 3.1f.
        {"between 2 and 3, product before quotient", 3, 13, 1, 0x1.8cccccp+1f},
        {"the factor multiplies the interpolated value", 3, 13, 2, 0x1.8cccccp+2f},
        {"falling segment", 3, 30, 1, 6},
        {"between points 4 and 5", 3, 45, 1, 3.5f},
        {"between points 7 and 8", 3, 90, 2, 19},
        {"at the last point", 3, 100, 1, 10},
        {"above the last point", 3, 1000, -1, -10},
        {"last array", 25, 2.5f, 1, 6.5f},
        {"short array, below its first point", 5, 5, 1, 1},
        {"short array, at its first point", 5, 10, 1, 1},
        {"short array, between given points gives Y(8)", 5, 15, 1, 0},
        {"short array, above its points", 5, 40, 1, 0},
        {"negative short array, between given points", 7, -35, 1, 6},
        {"negative short array, towards the zero points", 7, -10, 1, 3.5f},
        {"negative short array, at 0", 7, 0, 1, 0},
        {"negative short array, below", 7, -60, 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        float y = 123.0f;
        D11TIM(*r.z, c.n, c.x, y, c.f);
        EXPECT_EQ(y, c.y);
    }
}

#ifdef ZEF_BOUNDS_CHECK
TEST(D11tim, ArrayNumberOutsideTheTablesIsCaught) {
    Fixture r;
    for (int n : {0, 26, -1}) {
        SCOPED_TRACE(n);
        float y = 0.0f;
        EXPECT_THROW(D11TIM(*r.z, n, 1.0f, y, 1.0f), std::out_of_range);
    }
}
#endif

namespace {

// Nodes 11 and 12 (diffusion) and 13 (boundary); the user's scale has
// absolute zero at -273.  Linear conductor 1 is fixed, 2 and 3 are
// variable, holding the deck's multipliers as the reader leaves them.
void linear_model(Fixture& r) {
    Model& m = r.m;
    m.TABS = -273.0f;
    m.NDIFF = m.NACT = 2;
    m.NBOUND = 1;
    m.NTOT = 3;
    const float t[] = {300, 316, 328};
    for (int i = 1; i <= 3; ++i) {
        m.NODNUM(i) = 10 + i;
        m.T(i) = t[i - 1];
    }
    m.NLIN = 3;
    m.LINA(1) = 1, m.LINB(1) = 2, m.GLIN(1) = 5;
    m.LINA(2) = 1, m.LINB(2) = 2, m.GLIN(2) = 2;
    m.LINA(3) = 2, m.LINB(3) = 3, m.GLIN(3) = 0.5f;
    m.NVARG = 2;
    m.VGSLOT(1) = 2, m.VGARR(1) = 1, m.VGMULT(1) = 2;
    m.VGSLOT(2) = 3, m.VGARR(2) = 2, m.VGMULT(2) = 0.5f;
    r.array(1, {0, 20, 40, 60, 80, 100, 120, 140}, {1, 2, 3, 4, 5, 6, 7, 8});
    r.array(2, {40, 50, 60, 70, 80, 90, 100, 110}, {10, 20, 30, 40, 50, 60, 70, 80});
    m.GLSUM(1) = 100, m.GLSUM(2) = 200, m.GLSUM(3) = 300;
}

}  // namespace

TEST(Varg, ConductanceAtTheMeanTemperatureOnTheUsersScale) {
    // Conductor 2: mean of 300 and 316 is 308, 35 on the user's scale:
    // array 1 gives 2.75, times 2 is 5.5 (the old value was 2).
    // Conductor 3: mean of 316 and 328 is 322, 49 on the user's scale:
    // array 2 gives (9 x 10) / 10 + 10 = 19, times 0.5 is 9.5 (the old
    // value was 0.5).
    struct Case {
        const char* id;
        void (*routine)(Zef&);
        float sum1, sum2, sum3;
    } cases[] = {
        {"VARG moves the sums by new minus old", VARG, 103.5f, 212.5f, 309.0f},
        {"VARG2 leaves the sums", VARG2, 100, 200, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        linear_model(r);
        c.routine(*r.z);
        const Model& m = r.m;
        EXPECT_EQ(m.GLIN(1), 5);
        EXPECT_EQ(m.GLIN(2), 5.5f);
        EXPECT_EQ(m.GLIN(3), 9.5f);
        EXPECT_EQ(m.GLSUM(1), c.sum1);
        EXPECT_EQ(m.GLSUM(2), c.sum2);
        EXPECT_EQ(m.GLSUM(3), c.sum3);
        // Evaluated again from the same temperatures, nothing moves.
        c.routine(*r.z);
        EXPECT_EQ(m.GLIN(2), 5.5f);
        EXPECT_EQ(m.GLSUM(2), c.sum2);
    }
}

TEST(Varg, NoVariableConductors) {
    Fixture r;
    linear_model(r);
    r.m.NVARG = 0;
    VARG(*r.z);
    EXPECT_EQ(r.m.GLIN(2), 2);
    EXPECT_EQ(r.m.GLSUM(1), 100);
}

namespace {

// Nodes 11 and 12 (diffusion) and 13 (boundary), absolute zero at -273 and
// SIGMA 0.5.  Radiation conductor 1 is fixed; 2 is a louver between 11 and
// 12 controlled by 11 (array +1, deck multiplier 4); 3 is a louver between
// 12 and 13 whose deck named 13 first (array -2, deck multiplier 6).
void louver_model(Fixture& r, float t1, float t2, float t3) {
    Model& m = r.m;
    m.TABS = -273.0f;
    m.SIGMA = 0.5f;
    m.NDIFF = m.NACT = 2;
    m.NBOUND = 1;
    m.NTOT = 3;
    const float t[] = {t1, t2, t3};
    for (int i = 1; i <= 3; ++i) {
        m.NODNUM(i) = 10 + i;
        m.T(i) = t[i - 1];
    }
    m.NRAD = 3;
    m.RADA(1) = 1, m.RADB(1) = 3, m.GRAD(1) = 0.25f;
    m.RADA(2) = 1, m.RADB(2) = 2, m.GRAD(2) = 4;
    m.RADA(3) = 2, m.RADB(3) = 3, m.GRAD(3) = 6;
    m.NVARR = 2;
    m.VRSLOT(1) = 2, m.VRARR(1) = 1, m.VRMULT(1) = 4 * 0.5f;
    m.VRSLOT(2) = 3, m.VRARR(2) = -2, m.VRMULT(2) = 6 * 0.5f;
    r.array(1, {0, 10, 20, 30, 40, 50, 60, 70}, {0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1});
    r.array(2, {100, 110, 120, 130, 140, 150, 160, 170}, {1, 2, 3, 4, 5, 6, 7, 8});
    m.GRSUM(1) = 10, m.GRSUM(2) = 20, m.GRSUM(3) = 30;
}

// Absolute 298, 350, 398: 25, 77, 125 on the user's scale.
constexpr float kAbs[] = {298, 350, 398};
constexpr float kUser[] = {25, 77, 125};

}  // namespace

TEST(Varr, EvaluatesAtTheSignSelectedNode) {
    // Louver 1 (array +1) at node 11, 25: 0.625 x 2 = 1.25; at node 12 it
    // would be 2.  Louver 2 (array -2) at node 13, 125: 3.5 x 3 = 10.5; at
    // node 12 it would be 3.
    struct Case {
        const char* id;
        void (*routine)(Zef&, INTEGER);
        INTEGER flag;
        float sum1, sum2, sum3;
    } cases[] = {
        {"VARR flag 0", VARR, 0, 7.25f, 21.75f, 34.5f},
        {"VARR flag 2", VARR, 2, 7.25f, 21.75f, 34.5f},
        {"VARR2 flag 0", VARR2, 0, 10, 20, 30},
        {"VARR2 flag 2", VARR2, 2, 10, 20, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        r.open_listing();
        louver_model(r, kAbs[0], kAbs[1], kAbs[2]);
        c.routine(*r.z, c.flag);
        const Model& m = r.m;
        EXPECT_EQ(m.GRAD(1), 0.25f);
        EXPECT_EQ(m.GRAD(2), 1.25f);
        EXPECT_EQ(m.GRAD(3), 10.5f);
        EXPECT_EQ(m.GRSUM(1), c.sum1);
        EXPECT_EQ(m.GRSUM(2), c.sum2);
        EXPECT_EQ(m.GRSUM(3), c.sum3);
        EXPECT_EQ(r.listing(), "");
    }
}

TEST(Varr, FlagOneListsAndChangesNothing) {
    const std::string expected = "\n " + std::string(22, '-') + " LOUVER RADIATION CONDUCTORS " +
                                 std::string(24, '-') +
                                 "\n       from NODE    to NODE       AREA       MULTIPLIER"
                                 "        RAD\n\n"
                                 "             11        12      0.400E+01      0.625E+00"
                                 "      0.125E+01\n"
                                 "             12        13      0.600E+01      0.350E+01"
                                 "      0.105E+02\n";
    // VARR always takes T as absolute; VARR2 with flag 1 takes it as it
    // stands, on the user's scale after the steady-state solution.
    struct Case {
        const char* id;
        void (*routine)(Zef&, INTEGER);
        const float* t;
    } cases[] = {
        {"VARR, absolute temperatures", VARR, kAbs},
        {"VARR2, temperatures on the user's scale", VARR2, kUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        r.open_listing();
        louver_model(r, c.t[0], c.t[1], c.t[2]);
        c.routine(*r.z, 1);
        const Model& m = r.m;
        EXPECT_EQ(r.listing(), expected);
        EXPECT_EQ(m.GRAD(2), 4);
        EXPECT_EQ(m.GRAD(3), 6);
        EXPECT_EQ(m.GRSUM(1), 10);
        EXPECT_EQ(m.GRSUM(2), 20);
        EXPECT_EQ(m.GRSUM(3), 30);
    }
}

TEST(Varr, NoLouversListNothing) {
    for (auto routine : {VARR, VARR2}) {
        Fixture r;
        r.open_listing();
        louver_model(r, kAbs[0], kAbs[1], kAbs[2]);
        r.m.NVARR = 0;
        routine(*r.z, 1);
        routine(*r.z, 0);
        EXPECT_EQ(r.listing(), "");
        EXPECT_EQ(r.m.GRAD(2), 4);
    }
}

// A louver whose deck gives it no area lists its table value looked up
// alone, never 0/0.
TEST(Varr, NoAreaListsTheTableValue) {
    Fixture r;
    r.open_listing();
    louver_model(r, kUser[0], kUser[1], kUser[2]);
    r.m.VRMULT(1) = 0.0f;
    VARR2(*r.z, 1);
    const std::string l = r.listing();
    EXPECT_NE(l.find("             11        12      0.000E+00      0.625E+00      0.000E+00\n"),
              std::string::npos)
        << l;
    EXPECT_EQ(l.find("NaN"), std::string::npos);
}
