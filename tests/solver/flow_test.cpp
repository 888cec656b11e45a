// Node heat balance and the transient flow conductors.  Expected values are
// worked by hand, mostly with powers of two so that fourth powers are
// exact; where the written order decides the last bit the value is given in
// hexadecimal.
#include <gtest/gtest.h>

#include <vector>

#include "solver/solver.h"
#include "support/scripted_zef.h"

using namespace zef;
using namespace zef::solver;
using model::Model;

namespace {

using Fixture = zef::testing::ScriptedZef;

struct Cond {
    int a, b;
    float g;
};

}  // namespace

TEST(Hetbal, NetHeatThroughTheConductors) {
    struct Case {
        const char* id;
        std::vector<float> t;
        std::vector<Cond> rad, lin;
        int node;
        float toff, qnet, tolerance;
    } cases[] = {
        {"balanced between equal linear conductors",
         {300, 310, 320},
         {},
         {{1, 2, 2}, {2, 3, 2}},
         2,
         0,
         0,
         0},
        // 992.25 radiated in from 400, 50 x 19.845 conducted out to 250.
        {"radiation in balanced by conduction out, up to rounding",
         {400, 300, 250},
         {{1, 2, 5.67e-8f}},
         {{2, 3, 19.845f}},
         2,
         0,
         0,
         1.0e-3f},
        // (128^4 - 256^4) / 2^20 = -3840; (200 - 256) x 0.5 = -28.
        {"hotter than its neighbours",
         {256, 128, 200},
         {{1, 2, 0x1p-20f}},
         {{1, 3, 0.5f}},
         1,
         0,
         -3868,
         0},
        // Node 2 is the second end of the first conductor of each kind and
        // the first end of the second; conductor 1-3 does not touch it.
        // Radiation: -3840 from node 1, (512^4 - 256^4) / 2^24 = 3840 from
        // node 3; linear: (128 - 256) x 2 = -256 and (512 - 256) / 4 = 64.
        {"both ends of conductors count",
         {128, 256, 512},
         {{1, 2, 0x1p-20f}, {2, 3, 0x1p-24f}, {1, 3, 1000}},
         {{1, 2, 2}, {2, 3, 0.25f}, {1, 3, 1000}},
         2,
         0,
         -192,
         0},
        {"temperatures on the user's scale with their offset",
         {128 - 273, 256 - 273, 512 - 273},
         {{1, 2, 0x1p-20f}, {2, 3, 0x1p-24f}, {1, 3, 1000}},
         {{1, 2, 2}, {2, 3, 0.25f}, {1, 3, 1000}},
         2,
         -273,
         -192,
         0},
        {"no conductors", {300, 400}, {}, {}, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture r;
        Model& m = r.m;
        m.NTOT = static_cast<INTEGER>(c.t.size());
        for (int i = 1; i <= m.NTOT; ++i) m.T(i) = c.t[static_cast<std::size_t>(i - 1)];
        m.NRAD = 0;
        for (const Cond& k : c.rad) {
            ++m.NRAD;
            m.RADA(m.NRAD) = k.a, m.RADB(m.NRAD) = k.b, m.GRAD(m.NRAD) = k.g;
        }
        m.NLIN = 0;
        for (const Cond& k : c.lin) {
            ++m.NLIN;
            m.LINA(m.NLIN) = k.a, m.LINB(m.NLIN) = k.b, m.GLIN(m.NLIN) = k.g;
        }
        float qnet = 123;
        HETBAL(*r.z, c.node, qnet, c.toff);
        if (c.tolerance == 0)
            EXPECT_EQ(qnet, c.qnet);
        else
            EXPECT_NEAR(qnet, c.qnet, c.tolerance);
    }
}

TEST(Flow1, HeatCarriedDownstreamOnly) {
    Fixture r;
    Model& m = r.m;
    // Nodes 1 to 3 diffusion, 4 a boundary node; nodes 5 and 6 are joined by
    // one linear conductor only, so the net heat of node 5 is 7.7.
    m.NDIFF = m.NACT = 3;
    m.NTOT = 6;
    const float t[] = {300, 320, 310, 297, 100, 101};
    for (int i = 1; i <= 6; ++i) m.T(i) = t[i - 1], m.Q(i) = static_cast<float>(i);
    m.NLIN = 1;
    m.LINA(1) = 5, m.LINB(1) = 6, m.GLIN(1) = 7.7f;
    struct Flow {
        const char* id;
        int a, b, c;
        float g, q;
    } flows[] = {
        {"upstream colder: negative heat", 1, 2, 0, 2, (300 - 320) * 2},
        {"upstream hotter", 2, 3, 0, 0.5f, (320 - 310) * 0.5f},
        // (0.3 x 7.7) x (297 - 310) in that order.
        {"third node scales the conductance", 4, 3, 5, 0.3f, -0x1.e07aep+4f},
    };
    m.NFLOW = 0;
    for (const Flow& f : flows) {
        ++m.NFLOW;
        m.FLA(m.NFLOW) = f.a, m.FLB(m.NFLOW) = f.b, m.FLC(m.NFLOW) = f.c, m.FLG(m.NFLOW) = f.g;
        m.FLQ(m.NFLOW) = 99;
    }
    FLOW1(*r.z);
    for (int k = 1; k <= m.NFLOW; ++k) {
        SCOPED_TRACE(flows[k - 1].id);
        EXPECT_EQ(m.FLQ(k), flows[k - 1].q);
    }
    // Upstream nodes 1 and 4 and the third node 5 keep their heat.
    EXPECT_EQ(m.Q(1), 1);
    EXPECT_EQ(m.Q(2), 2 - 40);
    EXPECT_EQ(m.Q(3), -0x1.607aep+4f);  // 3 + 5, then the third flow
    EXPECT_EQ(m.Q(4), 4);
    EXPECT_EQ(m.Q(5), 5);
    EXPECT_EQ(m.Q(6), 6);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(m.T(i), t[i - 1]);
}
