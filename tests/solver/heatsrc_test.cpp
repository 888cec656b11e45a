// Heat flux tables, switched electrical powers and heaters.  Expected values
// are worked by hand from the load rules, in single precision and in the
// order the rules write them; where that order decides the last bit the
// value is given in hexadecimal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "solver/solver.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

using namespace zef;
using namespace zef::solver;
using model::Model;

namespace {

struct Fixture : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"heatsrc"};

    void open_listing() {
        ASSERT_EQ(z->units.open(m.LUOUT, (dir / "t.out").string(), fortio::Status::Replace), 0);
    }
    std::string listing() {
        z->units.close(m.LUOUT);
        return dir.read("t.out");
    }
};

// Two diffusion nodes, 11 and 12, absolute zero at -273.  Louver array 1
// gives 0.625 at 25 on the user's scale, array 2 gives 0.5 at 50.
void flux_nodes(Fixture& r, float t1, float t2) {
    Model& m = r.m;
    m.TABS = -273.0f;
    m.NDIFF = m.NACT = m.NTOT = 2;
    m.NODNUM(1) = 11, m.NODNUM(2) = 12;
    m.T(1) = t1, m.T(2) = t2;
    const float x1[] = {0, 10, 20, 30, 40, 50, 60, 70};
    const float y1[] = {0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1};
    for (int k = 1; k <= 8; ++k) {
        m.ARRX(1, k) = x1[k - 1], m.ARRY(1, k) = y1[k - 1];
        m.ARRX(2, k) = static_cast<float>(100 * (k - 1)), m.ARRY(2, k) = static_cast<float>(k - 1);
    }
    m.VQARR(1) = 1, m.VQARR(2) = 2;
}

const std::string kLouverHeader = "\n " + std::string(27, '-') + " LOUVER HEAT FLUXES " +
                                  std::string(29, '-') +
                                  "\n   QTABLE    LOUVER NODE    TEMPERATURE     MULTIPLIER"
                                  "     HEAT FLUX\n\n";

// Steady state: table 1 (8, node 11) and table 2 (10, node 12) may be
// louvers, table 3 (3, node 12) is plain.
void steady_tables(Fixture& r, float t1, float t2, INTEGER nvarq) {
    flux_nodes(r, t1, t2);
    Model& m = r.m;
    m.NFLUX = 3;
    m.FLXNOD(1) = 1, m.FLXNOD(2) = 2, m.FLXNOD(3) = 2;
    m.FLXQ(1, 1) = 8, m.FLXQ(2, 1) = 10, m.FLXQ(3, 1) = 3;
    m.NVARQ = nvarq;
    m.BVEC(1) = 1, m.BVEC(2) = 2;
}

}  // namespace

TEST(Fluxss, AddsAveragesScaledByTheirLouvers) {
    // 8 x 0.625 = 5 at node 11 (298, 25 on the user's scale); 10 x 0.5 = 5
    // at node 12 (323, 50).
    struct Case {
        const char* id;
        INTEGER nvarq;
        float b1, b2;
    } cases[] = {
        {"no louvers", 0, 1 + 8, 2 + 10 + 3},
        {"table 1 a louver", 1, 1 + 5, 2 + 10 + 3},
        {"tables 1 and 2 louvers", 2, 1 + 5, 2 + 5 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        r.open_listing();
        steady_tables(r, 298, 323, c.nvarq);
        FLUXSS(*r.z, 0);
        EXPECT_EQ(r.m.BVEC(1), c.b1);
        EXPECT_EQ(r.m.BVEC(2), c.b2);
        EXPECT_EQ(r.listing(), "");
    }
}

TEST(Fluxss, FlagOneListsTheLouverTablesOnly) {
    // The temperatures already on the user's scale, as after the solution.
    const std::string line1 =
        "      1           11         0.250E+02       0.625E+00     0.500E+01\n";
    const std::string line2 =
        "      2           12         0.500E+02       0.500E+00     0.500E+01\n";
    struct Case {
        const char* id;
        INTEGER nvarq;
        std::string listing;
    } cases[] = {
        {"no louvers, no header", 0, ""},
        {"one louver", 1, kLouverHeader + line1},
        {"two louvers", 2, kLouverHeader + line1 + line2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        r.open_listing();
        steady_tables(r, 25, 50, c.nvarq);
        FLUXSS(*r.z, 1);
        EXPECT_EQ(r.listing(), c.listing);
        EXPECT_EQ(r.m.BVEC(1), 1);
        EXPECT_EQ(r.m.BVEC(2), 2);
    }
}

namespace {

// Transient: times 0, 10, 30; table 1 (node 11) 4, 8, 16, table 2 (node
// 12) 10, 8, 15.  Node 11 at 298 (louver value 0.625), node 12 at 323
// (0.5 when table 2 is a louver).
void transient_tables(Fixture& r, INTEGER nvarq, INTEGER ntimes, float torb) {
    flux_nodes(r, 298, 323);
    Model& m = r.m;
    m.NTIMES = ntimes;
    m.TIMES(1) = 0, m.TIMES(2) = 10, m.TIMES(3) = 30;
    m.NFLUX = 2;
    m.FLXNOD(1) = 1, m.FLXNOD(2) = 2;
    const float q1[] = {4, 8, 16}, q2[] = {10, 8, 15};
    for (int i = 1; i <= 3; ++i) m.FLXQ(1, i) = q1[i - 1], m.FLXQ(2, i) = q2[i - 1];
    m.NVARQ = nvarq;
    m.TORB = torb;
    m.Q(1) = 1, m.Q(2) = 2;
}

}  // namespace

TEST(Flux1, InterpolatesAtTheTimeIntoTheOrbit) {
    // Table 1 is a louver (x 0.625), table 2 plain.
    struct Case {
        const char* id;
        INTEGER ntimes;
        float torb, q1, q2;
    } cases[] = {
        {"at the first time", 3, 0, 1 + 2.5f, 2 + 10},
        {"at a middle time", 3, 10, 1 + 5, 2 + 8},
        {"halfway in the second interval", 3, 20, 1 + 7.5f, 2 + 11.5f},
        // Table 2: (13 / 20) x 7 + 8 = 12.549999 in that order; + 2.
        {"quotient before product", 3, 23, 1 + 8.25f, 0x1.d19998p+3f},
        {"at the last time", 3, 30, 1 + 10, 2 + 15},
        {"times end before the orbit time", 3, 31, 1, 2},
        {"one time point only", 1, 0, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        r.open_listing();
        transient_tables(r, 1, c.ntimes, c.torb);
        FLUX1(*r.z, 0);
        EXPECT_EQ(r.m.Q(1), c.q1);
        EXPECT_EQ(r.m.Q(2), c.q2);
        EXPECT_EQ(r.listing(), "");
    }
}

TEST(Flux1, FlagOneListsTheLouverTablesOnly) {
    // Temperatures are absolute and listed on the user's scale.  At 20 table
    // 1 is 12 (x 0.625 = 7.5), table 2 is 11.5 (x 0.5 = 5.75).
    const std::string line1 =
        "      1           11         0.250E+02       0.625E+00     0.750E+01\n";
    const std::string line2 =
        "      2           12         0.500E+02       0.500E+00     0.575E+01\n";
    struct Case {
        const char* id;
        INTEGER nvarq;
        float torb;
        std::string listing;
    } cases[] = {
        {"no louvers, no header", 0, 20, ""},
        {"one louver", 1, 20, kLouverHeader + line1},
        {"two louvers", 2, 20, kLouverHeader + line1 + line2},
        {"times end before the orbit time: header only", 1, 31, kLouverHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        r.open_listing();
        transient_tables(r, c.nvarq, 3, c.torb);
        FLUX1(*r.z, 1);
        EXPECT_EQ(r.listing(), c.listing);
        EXPECT_EQ(r.m.Q(1), 1);
        EXPECT_EQ(r.m.Q(2), 2);
    }
}

TEST(Flux2, SwitchesWithinEachPeriod) {
    // One power of 3 on node 2 (its first).  The orbit is orbit 1 of 100
    // unless given: orbit k's time t is (k - 1) x orbit stop + t.
    struct Case {
        const char* id;
        float torb, on, off, period;
        bool is_on;
        int orbit = 1;
        float stop = 100;
    } cases[] = {
        {"inside the on time", 3, 2, 5, 8, true},
        {"at the on time", 2, 2, 5, 8, true},
        {"at the off time", 5, 2, 5, 8, true},
        {"after the off time", 6, 2, 5, 8, false},
        {"before the on time", 1, 2, 5, 8, false},
        {"in a later period", 19, 2, 5, 8, true},
        {"at time 0, counted as the period's end", 0, 2, 5, 8, false},
        {"exact multiple of the period, off before its end", 16, 0, 5, 8, false},
        {"within 1.0E-4 after a boundary", 8.00005f, 0, 5, 8, false},
        {"beyond 1.0E-4 after a boundary", 8.001f, 0, 5, 8, true},
        {"on for the whole period, inside", 4, 0, 8, 8, true},
        {"on for the whole period, at a multiple", 16, 0, 8, 8, true},
        {"on for the whole period, at time 0", 0, 0, 8, 8, true},
        {"on for the whole period, near a boundary", 8.00005f, 0, 8, 8, true},
        // A negative start: -3 is -3 into its period, not 5.
        {"negative time truncates toward zero", -3, 0, 5, 8, false},
        {"period not a power of two", 7.5f, 2, 3, 5, true},
        // 12000/5400 rounds up in single precision, past the off time.
        {"orbit 3 ends on the off time", 1200, 0, 1200, 5400, true, 3, 5400},
        {"orbit 10 ends on the off time", 1200, 0, 1200, 5400, true, 10, 5400},
        {"orbit 10 just after the off time", 1210, 0, 1200, 5400, false, 10, 5400},
        {"orbit 2 ends on the on time", 2000, 2000, 2600, 5400, true, 2, 5400},
        {"orbit 2 just before the on time", 1990, 2000, 2600, 5400, false, 2, 5400},
        {"orbit 2 ends on the off time", 2600, 2000, 2600, 5400, true, 2, 5400},
        // A period of 2000 in an orbit of 5400: orbit 4 begins 200 into one.
        {"period not dividing the orbit, on time", 100, 300, 900, 2000, true, 4, 5400},
        {"period not dividing the orbit, before on", 99.9f, 300, 900, 2000, false, 4, 5400},
        {"period not dividing the orbit, off time", 700, 300, 900, 2000, true, 4, 5400},
        {"period not dividing the orbit, after off", 710, 300, 900, 2000, false, 4, 5400},
        {"period boundary inside a later orbit, off", 400, 0, 500, 2000, false, 5, 5400},
        {"period boundary inside a later orbit, on", 400, 1500, 2000, 2000, true, 5, 5400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        Model& m = r.m;
        m.NTOT = 2;
        m.NPOWER = 1;
        m.PWNOD(1) = 2, m.PWR(1) = 3;
        m.PWON(1) = c.on, m.PWOFF(1) = c.off, m.PWPER(1) = c.period;
        m.IORBIT = c.orbit;
        m.TSTOP = c.stop;
        m.TORB = c.torb;
        // The absolute time as the solver carries it, off by a rounding.
        m.TIME = static_cast<float>(c.orbit - 1) * c.stop + c.torb + 0.001f;
        m.Q(1) = 0, m.Q(2) = 1.5f;
        FLUX2(*r.z);
        EXPECT_EQ(m.Q(2), c.is_on ? 4.5f : 1.5f);
        EXPECT_EQ(m.Q(1), 0);
    }
}

TEST(Phtr, PowerFromTheControlTemperature) {
    // Heater on node 1, control node 2; off at 300, QMAX 20; the step runs
    // from 10 to 12; the accumulators start at 5 (time) and 7 (energy).
    struct Case {
        const char* id;
        float hys, qmin, tc;
        float htq, ont, eng;
    } cases[] = {
        {"below the band", 10, 4, 280, 20, 7, 47},
        {"at the on temperature", 10, 4, 290, 20, 7, 47},
        {"in the band", 10, 4, 295, 12, 7, 31},
        // 9 x (-16 / 10) + 20 in that order.
        {"in the band, written order", 10, 4, 299, 0x1.666664p+2f, 7, 0x1.233332p+4f},
        {"at the off temperature", 10, 4, 300, 4, 7, 15},
        {"above the band", 10, 4, 310, 4, 7, 15},
        {"no band, at the off temperature", 0, 4, 300, 4, 7, 15},
        {"no band, just below", 0, 4, 299.5f, 20, 7, 47},
        {"no band, just above", 0, 4, 300.5f, 4, 7, 15},
        {"zero power does not count as on", 10, 0, 310, 0, 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        Model& m = r.m;
        m.NTOT = 2;
        m.T(1) = 1000, m.T(2) = c.tc;
        m.NHTR = 1;
        m.HTRNOD(1) = 1, m.HTCTL(1) = 2;
        m.HTOFF(1) = 300, m.HTHYS(1) = c.hys, m.HQMAX(1) = 20, m.HQMIN(1) = c.qmin;
        m.HTQ(1) = 99, m.HTONT(1) = 5, m.HTENG(1) = 7;
        m.TPREV = 10, m.TORB = 12;
        m.Q(1) = 1, m.Q(2) = 0;
        PHTR(*r.z);
        EXPECT_EQ(m.HTQ(1), c.htq);
        EXPECT_EQ(m.Q(1), 1 + c.htq);
        EXPECT_EQ(m.Q(2), 0);
        EXPECT_EQ(m.HTONT(1), c.ont);
        EXPECT_EQ(m.HTENG(1), c.eng);
    }
}

TEST(Phtr, AccumulatesOverStepsAndHeaters) {
    Fixture r;
    Model& m = r.m;
    m.NTOT = 3;
    m.NHTR = 2;
    // Heater 1 on node 1 controlled by itself; heater 2 on node 2 by node 3.
    m.HTRNOD(1) = 1, m.HTCTL(1) = 1, m.HTRNOD(2) = 2, m.HTCTL(2) = 3;
    for (int h = 1; h <= 2; ++h) m.HTOFF(h) = 300, m.HTHYS(h) = 10, m.HQMAX(h) = 8, m.HQMIN(h) = 0;
    m.T(3) = 280;
    struct Step {
        float tprev, torb, t1;
    } steps[] = {{0, 2, 280}, {2, 2.5f, 295}, {2.5f, 6, 305}};
    for (const Step& s : steps) {
        m.TPREV = s.tprev, m.TORB = s.torb, m.T(1) = s.t1;
        m.Q(1) = m.Q(2) = 0;
        PHTR(*r.z);
    }
    // Heater 1: 8 for 2, 4 for 0.5, then off.  Heater 2: 8 throughout.
    EXPECT_EQ(m.HTONT(1), 2.5f);
    EXPECT_EQ(m.HTENG(1), 18);
    EXPECT_EQ(m.HTQ(1), 0);
    EXPECT_EQ(m.HTONT(2), 6);
    EXPECT_EQ(m.HTENG(2), 48);
    EXPECT_EQ(m.Q(2), 8);
}

TEST(Prohtr, DemandedPowerIsRelaxed) {
    // Off at 300, band 10, QMAX 100, QMIN 0: 280 demands 100, 295 demands
    // 50, 300 and 310 demand 0.  Each step: the control temperature, then
    // the applied power (also what qnode gains) and the relaxation factor.
    struct Step {
        float tctl, applied, relax;
    };
    struct Case {
        const char* id;
        float qlast, relax;
        std::vector<Step> steps;
    } cases[] = {
        {"first call applies the demand", 0, 0, {{295, 50, 0.5f}}},
        {"alternating demand, halving at each reversal",
         0,
         0,
         {{280, 100, 0.5f},
          {310, 75, -0.25f},
          {280, 78.125f, 0.125f},
          {310, 73.2421875f, -0.0625f},
          {280, 74.078369140625f, 0.03125f}}},
        {"same direction keeps the factor",
         0,
         0,
         {{300, 0, 0.5f},
          {290, 50, 0.5f},
          {290, 75, 0.5f},
          {290, 87.5f, 0.5f},
          {310, 65.625f, -0.25f},
          {310, 49.21875f, -0.25f}}},
        {"no change keeps the factor", 0, 0, {{295, 50, 0.5f}, {295, 50, 0.5f}, {280, 75, 0.5f}}},
        {"state carried over from an earlier run", 40, -0.125f, {{280, 43.75f, 0.0625f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        float qlast = c.qlast, relax = c.relax;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.tctl);
            float qnode = 3;
            PROHTR(qnode, s.tctl, 300, 10, 100, 0, qlast, relax);
            EXPECT_EQ(qnode, 3 + s.applied);
            EXPECT_EQ(qlast, s.applied);
            EXPECT_EQ(relax, s.relax);
        }
    }
}

TEST(Prohtr, AlternatingDemandClosesInBetweenTheLimits) {
    // Demand swinging between 100 and 0 every iteration: every swing of the
    // applied power is smaller than the one before in the same direction,
    // and the power settles between the two limits.
    float qlast = 0, relax = 0;
    std::vector<float> applied;
    for (int iter = 1; iter <= 20; ++iter) {
        float qnode = 0;
        PROHTR(qnode, iter % 2 == 1 ? 280.0f : 310.0f, 300, 10, 100, 0, qlast, relax);
        applied.push_back(qnode);
    }
    for (std::size_t n = 3; n < applied.size(); ++n) {
        SCOPED_TRACE(n + 1);
        EXPECT_LT(std::abs(applied[n] - applied[n - 1]), std::abs(applied[n - 2] - applied[n - 3]));
    }
    for (std::size_t n = 2; n < applied.size(); ++n) {
        SCOPED_TRACE(n + 1);
        EXPECT_GT(applied[n], 72.0f);
        EXPECT_LT(applied[n], 79.0f);
    }
    EXPECT_LT(std::abs(applied[19] - applied[18]), 1.0e-4f);
}

TEST(Prohtr, SameLawAsTheTransientHeaterInItsOwnOrder) {
    // In the band at 299 with QMAX 20, QMIN 4: ((20 - 4) / 10) x 1 + 4,
    // which rounds differently from the transient heater's form.
    float qnode = 0, qlast = 0, relax = 0;
    PROHTR(qnode, 299, 300, 10, 20, 4, qlast, relax);
    EXPECT_EQ(qnode, 0x1.666666p+2f);
    struct Case {
        const char* id;
        float hys, tctl, demand;
    } cases[] = {
        {"at the on temperature", 10, 290, 20},
        {"at the off temperature", 10, 300, 4},
        {"no band, at the off temperature", 0, 300, 4},
        {"no band, just below", 0, 299.5f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        qnode = 0, qlast = 0, relax = 0;
        PROHTR(qnode, c.tctl, 300, c.hys, 20, 4, qlast, relax);
        EXPECT_EQ(qnode, c.demand);
    }
}
