// The steady-state solver on small models built directly: the iteration
// count it reports, the node of the largest change, the console pages, and
// the networks it cannot solve.
#include <gtest/gtest.h>

#include <cmath>

#include "solver/solver.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

using namespace zef;
using model::Model;
using zef::testing::occurrences;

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
