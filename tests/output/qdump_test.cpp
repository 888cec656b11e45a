// The heat-balance dump: the whole listing of a small model worked out from
// the record layouts, the ranking of the largest imbalance, the conductor
// lines of one kind and the scan of the flow table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/output.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

using namespace zef;
using namespace zef::model;

namespace {

using Lines = std::vector<std::string>;

struct Fixture : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"qdump"};

    Fixture() {
        if (z->units.open(m.LUOUT, (dir / "t.out").string(), fortio::Status::Replace) != 0)
            ADD_FAILURE() << "listing not opened";
    }

    // The listing written so far, one entry per record.
    Lines listing() {
        z->units.close(m.LUOUT);
        return dir.lines("t.out");
    }

    // Nodes in index order, temperatures on the user's scale.
    void nodes(int ndiff, int narith, std::initializer_list<std::pair<int, float>> list) {
        m.NDIFF = ndiff;
        m.NARITH = narith;
        m.NACT = ndiff + narith;
        m.NTOT = 0;
        for (auto [num, t] : list) {
            ++m.NTOT;
            m.NODNUM(m.NTOT) = num;
            m.T(m.NTOT) = t;
        }
        m.NBOUND = m.NTOT - m.NACT;
    }
    void linear(int a, int b, float g) {
        ++m.NLIN;
        m.LINA(m.NLIN) = a;
        m.LINB(m.NLIN) = b;
        m.GLIN(m.NLIN) = g;
    }
    void radiation(int a, int b, float g) {
        ++m.NRAD;
        m.RADA(m.NRAD) = a;
        m.RADB(m.NRAD) = b;
        m.GRAD(m.NRAD) = g;
    }
    void flow(int k, int a, int b, int c, float g) {
        m.FLA(k) = a;
        m.FLB(k) = b;
        m.FLC(k) = c;
        m.FLG(k) = g;
    }
};

std::string dashes() {
    return " " + std::string(78, '-');
}
std::string stars() {
    return " " + std::string(79, '*');
}

// The records from a node's header line to its imbalance line.
Lines node_block(const Lines& all, const std::string& header) {
    Lines block;
    bool in = false;
    for (const auto& line : all) {
        if (line.rfind(header, 0) == 0) in = true;
        if (!in) continue;
        block.push_back(line);
        if (line.rfind(" ENERGY INBALANCE", 0) == 0) break;
    }
    return block;
}

using zef::testing::expect_lines;

}  // namespace

// Diffusion node 10 at 100, arithmetic node 20 at 60, boundary node 30 at 0,
// absolute zero at -100 (absolute 200, 160, 100) and SIGMA 0.5.  Conductances
// are powers of two so that the heats are exact or far from a rounding tie:
//   linear 1 (10-20) 0.25:   heat into 10: (160 - 200) * 0.25 = -10
//   linear 2 (20-30) 0.125:  into 20: (100 - 160) * 0.125 = -7.5
//   radiation 1 (10-30) 2^-28 (deck 2^-27 = 0.745E-08):
//     into 10: (100^4 - 200^4) * 2^-28 = -1.5E9 / 2^28 = -5.5879
//   radiation 2 (20-30) 2^-26 (deck 2^-25 = 0.298E-07):
//     into 20: (100^4 - 160^4) * 2^-26 = -555360000 / 2^26 = -8.2755
//   flow 1, 30 to 20 through node 10, 2^-6: the net conducted heat at 10 is
//     -10 - 5.5879 = -15.5879, so G = -0.24356 and the heat into 20 is
//     (0 - 60) * -0.24356 = 14.614
//   flow 2, 10 to 20, 0.125: (100 - 60) * 0.125 = 5
//   heater on 10: 12.5
//   flux table 1 on 10: 8, through a louver array that gives 0.5 at 100 on
//     the user's scale (0.875 at the absolute 200); flux table 2 on 20: 3,
//     not a louver table although a stale array number stands in its place.
// Imbalances: 10: -10 - 5.5879 + 12.5 + 2 + 4 = 2.9121; 20: 10 - 7.5 - 8.2755
// + 14.614 + 5 + 1 + 3 = 17.838; 30 (boundary, never ranked): 7.5 + 5.5879 +
// 8.2755 = 21.363.
TEST(Qdump, ListsTheWholeHeatBalance) {
    Fixture f;
    Model& m = f.m;
    m.TABS = -100.0f;
    m.SIGMA = 0.5f;
    f.nodes(1, 1, {{10, 100.0f}, {20, 60.0f}, {30, 0.0f}});
    f.linear(1, 2, 0.25f);
    f.linear(2, 3, 0.125f);
    f.radiation(1, 3, 0x1p-28f);
    f.radiation(2, 3, 0x1p-26f);
    m.NFLOW = 2;
    f.flow(1, 3, 2, 1, 0.015625f);
    f.flow(2, 1, 2, 0, 0.125f);
    m.NHTR = 1;
    m.HTRNOD(1) = 1;
    m.HTQLST(1) = 12.5f;
    m.Q(1) = 2.0f;
    m.Q(2) = 1.0f;
    m.NFLUX = 2;
    m.FLXNOD(1) = 1;
    m.FLXQ(1, 1) = 8.0f;
    m.FLXNOD(2) = 2;
    m.FLXQ(2, 1) = 3.0f;
    m.NVARQ = 1;
    m.VQARR(1) = 1;
    m.VQARR(2) = 1;
    const float x[] = {0, 50, 150, 200, 250, 300, 350, 400};
    const float y[] = {0, 0.25f, 0.75f, 0.875f, 1, 1, 1, 1};
    for (int k = 1; k <= 8; ++k) {
        m.ARRX(1, k) = x[k - 1];
        m.ARRY(1, k) = y[k - 1];
    }

    output::QDUMP(*f.z);

    EXPECT_EQ(f.screen.str(), "\x1b[24;02HWriting output file ...Please wait...    ");
    const std::string heads = "          TYPE  NODE    TEMP   COND VALUE   NO. TYPE       QFLOW";
    const std::string flows = "                    1-WAY FLOW CONDUCTORS FROM;";
    expect_lines(f.listing(),
                 {
                     dashes(),
                     "",
                     "                          --- HEAT BALANCE ---",
                     "",
                     dashes(),
                     " NODE=   10   TYPE=DIFF   TEMP=  100.0   QIN= 0.600E+01",
                     "",
                     heads,
                     "          ARTH    20    60.00  0.250E+00     1   LIN  -0.1000E+02",
                     "          BOUN    30     0.00  0.745E-08    -1   RAD  -0.5588E+01",
                     "",
                     "          HEATER POWER                                0.1250E+02",
                     "",
                     " ENERGY INBALANCE ON NODE IS= 0.29121E+01",
                     dashes(),
                     " NODE=   20   TYPE=ARTH   TEMP=   60.0   QIN= 0.400E+01",
                     "",
                     heads,
                     "          DIFF    10   100.00  0.250E+00     1   LIN   0.1000E+02",
                     "          BOUN    30     0.00  0.125E+00     2   LIN  -0.7500E+01",
                     "          BOUN    30     0.00  0.298E-07    -2   RAD  -0.8276E+01",
                     flows,
                     "                  30     0.00 -0.244E+00        FLO   0.1461E+02",
                     flows,
                     "                  10   100.00  0.125E+00        FLO   0.5000E+01",
                     "",
                     " ENERGY INBALANCE ON NODE IS= 0.17838E+02",
                     dashes(),
                     " NODE=   30   TYPE=BOUN   TEMP=    0.0   QIN= 0.000E+00",
                     "",
                     heads,
                     "          ARTH    20    60.00  0.125E+00     2   LIN   0.7500E+01",
                     "          DIFF    10   100.00  0.745E-08    -1   RAD   0.5588E+01",
                     "          ARTH    20    60.00  0.298E-07    -2   RAD   0.8276E+01",
                     "",
                     " ENERGY INBALANCE ON NODE IS= 0.21363E+02",
                     "",
                     stars(),
                     "             LARGEST ENERGY INBALANCE IS  0.178E+02 ON NODE    20",
                     stars(),
                 });
}

// Nodes 101, 102, 103 with no conductors: each imbalance is the node's own
// heat load, so the ranking alone decides the last line.
TEST(Qdump, RanksOnlyNonBoundaryNodesByTheSizeOfTheirImbalance) {
    struct Case {
        const char* id;
        int ndiff, narith;
        float q[3];
        const char* largest;  // the value and node of the LARGEST line
    };
    const Case cases[] = {
        {"boundary absorbs the most", 1, 1, {1.5f, -2.5f, 40.0f}, " 0.250E+01 ON NODE   102"},
        {"negative ranks by its size", 1, 1, {-3.0f, 2.0f, 0.0f}, " 0.300E+01 ON NODE   101"},
        {"a tie keeps the first node", 1, 1, {2.0f, -2.0f, 0.0f}, " 0.200E+01 ON NODE   101"},
        {"arithmetic nodes are ranked", 2, 1, {1.0f, 2.0f, 3.0f}, " 0.300E+01 ON NODE   103"},
        {"nothing unbalanced", 1, 1, {0.0f, 0.0f, 7.0f}, " 0.000E+00 ON NODE     0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f;
        f.nodes(c.ndiff, c.narith, {{101, 0.0f}, {102, 0.0f}, {103, 0.0f}});
        for (int i = 1; i <= 3; ++i) f.m.Q(i) = c.q[i - 1];
        output::QDUMP(*f.z);
        const Lines lines = f.listing();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2],
                  std::string("             LARGEST ENERGY INBALANCE IS ") + c.largest);
    }
}

// The imbalance adds the node's heat load and then its flux heat to what the
// conductors and heaters brought: with 1 from a heater, a load of 2^24 and a
// flux heat of -2^24, 1 + 2^24 rounds back to 2^24 and the imbalance is 0,
// where adding load and flux first would leave 1.
TEST(Qdump, AddsLoadAndFluxHeatInTurn) {
    Fixture f;
    Model& m = f.m;
    f.nodes(1, 0, {{1, 0.0f}});
    m.NHTR = 1;
    m.HTRNOD(1) = 1;
    m.HTQLST(1) = 1.0f;
    m.Q(1) = 16777216.0f;
    m.NFLUX = 1;
    m.FLXNOD(1) = 1;
    m.FLXQ(1, 1) = -16777216.0f;
    output::QDUMP(*f.z);
    const Lines lines = f.listing();
    expect_lines(node_block(lines, " NODE=    1"),
                 {
                     " NODE=    1   TYPE=DIFF   TEMP=    0.0   QIN= 0.000E+00",
                     "",
                     "          TYPE  NODE    TEMP   COND VALUE   NO. TYPE       QFLOW",
                     "",
                     "          HEATER POWER                                0.1000E+01",
                     "",
                     " ENERGY INBALANCE ON NODE IS= 0.00000E+00",
                 });
    EXPECT_EQ(lines[lines.size() - 2],
              "             LARGEST ENERGY INBALANCE IS  0.000E+00 ON NODE     0");
}

// Node 6 (index 2) at 0 between node 5 at 10 and node 7 at -5, absolute zero
// at -10 (absolute 20, 10, 5), SIGMA 2.  The linear table holds 2 conductors
// in use and a third beyond its count; the radiation table 3.  qsum starts at
// 100 and every listed heat is added to it.
TEST(Gdump, ListsTheConductorsOfOneKindAtANode) {
    struct Case {
        const char* id;
        const char* kind;
        Lines lines;
        float qsum;
    };
    const Case cases[] = {
        {"linear",
         "LIN ",
         {"          BOUN     7    -5.00  0.100E+01     1   LIN  -0.5000E+01",
          "          DIFF     5    10.00  0.500E+00     2   LIN   0.5000E+01"},
         100.0f},
        // (20^4 - 10^4) * 0.125 = 18750; (5^4 - 10^4) * 0.25 = -2343.75.
        {"radiation",
         "RAD ",
         {"          DIFF     5    10.00  0.625E-01    -2   RAD   0.1875E+05",
          "          BOUN     7    -5.00  0.125E+00    -3   RAD  -0.2344E+04"},
         100.0f + 18750.0f - 2343.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f;
        Model& m = f.m;
        m.TABS = -10.0f;
        m.SIGMA = 2.0f;
        f.nodes(1, 1, {{5, 10.0f}, {6, 0.0f}, {7, -5.0f}});
        f.linear(2, 3, 1.0f);
        f.linear(1, 2, 0.5f);
        m.LINA(3) = 1;
        m.LINB(3) = 2;
        m.GLIN(3) = 4.0f;
        f.radiation(1, 3, 0.0625f);
        f.radiation(1, 2, 0.125f);
        f.radiation(2, 3, 0.25f);
        float qsum = 100.0f;
        if (std::string(c.kind) == "LIN ")
            output::GDUMP(*f.z, 2, m.LINA, m.LINB, m.GLIN, c.kind, qsum);
        else
            output::GDUMP(*f.z, 2, m.RADA, m.RADB, m.GRAD, c.kind, qsum);
        expect_lines(f.listing(), c.lines);
        EXPECT_EQ(qsum, c.qsum);
    }
}

// Node 2 at 20 receives flow conductors 1 (from node 1 at 30, 0.5: 5), 3
// (from node 1, 9: 90) and 4 (from node 3 at 10, 2: -20); conductor 2 feeds
// node 1.  The scan ends at the count or at the first entry without an
// upstream node, whichever comes first.
TEST(Qdump, ScansTheFlowTableToItsFirstEmptyEntry) {
    const std::string from = "                    1-WAY FLOW CONDUCTORS FROM;";
    const std::string via1 = "                   1    30.00  0.500E+00        FLO   0.5000E+01";
    const std::string via3 = "                   1    30.00  0.900E+01        FLO   0.9000E+02";
    const std::string via4 = "                   3    10.00  0.200E+01        FLO  -0.2000E+02";
    struct Case {
        const char* id;
        int nflow;
        int fla3;
        Lines flows;
        const char* imbalance;
    };
    const Case cases[] = {
        {"every entry in use", 4, 1, {from, via1, from, via3, from, via4}, " 0.75000E+02"},
        {"an empty entry ends the scan", 4, 0, {from, via1}, " 0.50000E+01"},
        {"the count ends the scan", 1, 1, {from, via1}, " 0.50000E+01"},
        {"no flow conductors", 0, 1, {}, " 0.00000E+00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f;
        Model& m = f.m;
        f.nodes(1, 1, {{1, 30.0f}, {2, 20.0f}, {3, 10.0f}});
        m.NFLOW = c.nflow;
        f.flow(1, 1, 2, 0, 0.5f);
        f.flow(2, 3, 1, 0, 1.0f);
        f.flow(3, c.fla3, 2, 0, 9.0f);
        f.flow(4, 3, 2, 0, 2.0f);
        output::QDUMP(*f.z);
        Lines want = {
            " NODE=    2   TYPE=ARTH   TEMP=   20.0   QIN= 0.000E+00",
            "",
            "          TYPE  NODE    TEMP   COND VALUE   NO. TYPE       QFLOW",
        };
        want.insert(want.end(), c.flows.begin(), c.flows.end());
        want.push_back("");
        want.push_back(std::string(" ENERGY INBALANCE ON NODE IS=") + c.imbalance);
        expect_lines(node_block(f.listing(), " NODE=    2"), want);
    }
}
