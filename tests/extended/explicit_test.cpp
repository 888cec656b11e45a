// The explicit transient where it used to be wrong without a word: a fluid
// chain whose flow conductors the time step ignored, a step too long for
// it, a node whose change in a step single precision loses, a pulse shorter
// than the step; and a node joined only by a flow into it, which every
// solver refuses alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extended/loaded.h"
#include "support/temp_folder.h"

namespace {

using extended_test::Outcome;

// Five tanks of 1 J/K in a row, fed by flow conductors of 10 W/K from an
// inlet (boundary node 10) at 100 degrees, each losing 0.01 W/K to the
// ambient (node 11) at 20; lone: tank 5 has no loss, so a flow into it is
// all that joins it.  dtime 0: the step from CSGMIN.
std::string chain(double dtime, bool lone = false) {
    std::string d =
        "FLUID CHAIN\n Five tanks in a row fed from an inlet at 100 degrees.\n2222222222\n";
    char buf[128];
    d += "       0.0     200.0      50.0   5.67E-8   -273.15       0.0    0.0001       0.0\n";
    std::snprintf(buf, sizeof buf,
                  "       0.0       0.0%10.3f    1    0    0    1    0    0  200\n", dtime);
    d += buf;
    d += "2222222222\n";
    for (int k = 1; k <= 5; ++k) {
        std::snprintf(buf, sizeof buf, "%5d      20.0       1.0TANK\n", k);
        d += buf;
    }
    d += "  -10     100.0       0.0INLET\n  -11      20.0       0.0AMBIENT\n";
    d += "2222222222\n2222222222\n2222222222\n";
    d += "    1   11      0.01    2   11      0.01    3   11      0.01    4   11      0.01\n";
    if (!lone) d += "    5   11      0.01\n";
    d += "2222222222\n";
    for (int k = 1; k <= 5; ++k) {
        std::snprintf(buf, sizeof buf, "%5d%5d      10.0    0\n", k == 1 ? 10 : k - 1, k);
        d += buf;
    }
    for (int k = 0; k < 6; ++k) d += "2222222222\n";
    return d;
}

// A deck of one diffusion node joined to a boundary at 20 degrees, with
// extra lines for the heating and power blocks.
std::string one_node(const char* title, double cap, double g, double dtime,
                     const std::string& powers) {
    char buf[160];
    std::string d = std::string(title) + "\n A diffusion node on a boundary.\n2222222222\n";
    d += "       0.0     100.0      50.0   5.67E-8   -273.15       0.0    0.0001       0.0\n";
    std::snprintf(buf, sizeof buf,
                  "       0.0       0.0%10.3f    1    0    0    1    0    0  200\n", dtime);
    d += buf;
    d += "2222222222\n";
    std::snprintf(buf, sizeof buf, "    1      60.0%10.1fNODE\n    2       0.0      10.0FAST\n",
                  cap);
    d += buf;
    d += "   -3      20.0       0.0BOUNDARY\n2222222222\n2222222222\n2222222222\n";
    std::snprintf(buf, sizeof buf, "    1    3%10.3f    2    3       1.0\n", g);
    d += buf;
    d += "2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n";
    d += powers + "2222222222\n";
    return d;
}

class ExplicitRun : public ::testing::Test {
protected:
    Outcome zef(const std::string& args) { return extended_test::run_zef(dir_.path(), args); }
    zef::testing::TempFolder dir_{"explicit"};
};

// The flows in the step make it stable; the chain then ends at its steady
// state, T(k) = (10 T(k-1) + 0.01 x 20) / 10.01.
TEST_F(ExplicitRun, FlowConductorsShortenTheTimeStep) {
    dir_.put("CHAIN.INP", chain(0.0));
    const Outcome r = zef("transient CHAIN");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = dir_.read("CHAIN.OUT");
    EXPECT_NE(out.find(" NODE     5 HAS CSGMIN OF =    0.09990"), std::string::npos) << out;
    const std::string fin = dir_.read("CHAIN.FIN");
    double t = 100.0;
    for (int k = 1; k <= 5; ++k) {
        t = (10.0 * t + 0.01 * 20.0) / 10.01;
        char field[16];
        std::snprintf(field, sizeof field, "%10.3f", t);
        EXPECT_NE(fin.find(field), std::string::npos) << "tank " << k << ": " << fin;
    }
}

// A step ten times the tanks' time constant grows without bound: the run
// stops at once, naming the node and the time, and the final temperatures
// of an earlier run stay as they were.
TEST_F(ExplicitRun, ATemperatureBeyondAnyPhysicalBoundStopsTheRun) {
    dir_.put("CHAIN.INP", chain(0.0));
    ASSERT_EQ(zef("transient CHAIN").status, 0);
    const std::string before = dir_.read("CHAIN.FIN");
    dir_.put("CHAIN.INP", chain(1.0));
    const Outcome r = zef("transient CHAIN");
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("CHAIN.INP: error: TEMPERATURE OF NODE"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("GREW BEYOND ANY PHYSICAL BOUND AT TIME"), std::string::npos) << r.err;
    EXPECT_EQ(dir_.read("CHAIN.FIN"), before);
}

// Each warning in the listing and on standard error, with its node and the
// advice; a deck without the condition has neither.
TEST_F(ExplicitRun, WarnsWhereTheMethodCannotBeRight) {
    const std::string pulse = "    1       5.0       1.0      10.0      10.3      20.0PULSE\n";
    const struct {
        const char* id;
        std::string deck;
        const char* warning;  // empty: none
    } cases[] = {
        {"FrozenHistory", one_node("FROZEN", 1.0E4, 0.01, 0.0, ""),
         "DIFFUSION NODE     1 CANNOT FOLLOW A TEMPERATURE DIFFERENCE BELOW"},
        {"PulseShorterThanTheStep", one_node("PULSE", 10.0, 1.0, 2.56, pulse),
         "THE POWER OF NODE     1 IS ON FOR 0.30000E+00 S, LESS THAN THE TIME STEP 0.25600E+01 S"},
        {"PulseLongerThanTheStep", one_node("PULSE", 10.0, 1.0, 0.1, pulse), ""},
        {"Neither", one_node("PLAIN", 10.0, 1.0, 0.0, ""), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        dir_.put("W.INP", c.deck);
        const Outcome r = zef("transient W");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string out = dir_.read("W.OUT");
        if (*c.warning == '\0') {
            EXPECT_EQ(out.find("*** WARNING"), std::string::npos) << out;
            EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
            continue;
        }
        const std::string line = std::string(c.warning);
        EXPECT_NE(out.find(" *** WARNING ---> " + line), std::string::npos) << out;
        EXPECT_NE(r.err.find("W.INP: warning: " + line), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("(USE --method implicit)"), std::string::npos) << r.err;
    }
}

// A tank that only a flow into it joins: refused by every solver, the node
// named, no final temperatures.
TEST_F(ExplicitRun, ANodeJoinedOnlyByAFlowIntoItIsRefusedByEverySolver) {
    dir_.put("LONE.INP", chain(0.0, true));
    std::vector<std::pair<std::string, std::string>> runs = {
        {"steady LONE", "NODE     5 HAS NO PATH TO A BOUNDARY NODE"},
        {"transient LONE", "DIFFUSION NODE     5 HAS NO LINEAR OR RADIATION CONDUCTANCE"},
    };
#ifdef ZEF_HAVE_EXTENDED
    const std::string lone = "NODE     5 IS JOINED ONLY BY A FLOW INTO IT";
    runs.push_back({"steady --solver newton LONE", lone});
    runs.push_back({"transient --method implicit LONE", lone});
#endif
    for (const auto& [args, message] : runs) {
        SCOPED_TRACE(args);
        const Outcome r = zef(args);
        EXPECT_EQ(r.status, 5);
        EXPECT_NE(r.err.find("LONE.INP: error: " + message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir_.path() / "LONE.FIN"));
    }
}

}  // namespace
