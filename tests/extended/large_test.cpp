// Models beyond the classic limits (zef1 --large), whole-program runs on
// generated decks: a 20,000-node radiating plate read, echoed without a
// field overflowing and solved, steady and transient; the limits in force
// in the reader's messages and in zef1 limits; the five-point plate against
// Laplace's equation over three meshes; and Newton's method stopping where
// the heat balance has no solution.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/plate_deck.h"
#include "support/temp_folder.h"
#include "verify/deck_writer.h"

#ifdef ZEF_HAVE_EXTENDED

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

class Large : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& text) { dir_.put(name, text); }
    std::string file(const std::string& name) const { return dir_.read(name); }
    Outcome zef(const std::string& args) const {
        const std::string cmd = "cd '" + dir_.path().string() +
                                "' && timeout 120 '" ZEF_BINARY_DIR "/src/zef1' " + args +
                                " >out.txt 2>err.txt </dev/null";
        const int raw = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = file("out.txt");
        r.err = file("err.txt");
        return r;
    }
    zef::testing::TempFolder dir_{"large"};
};

// The first line of text where a field overflowed: asterisks other than a
// rule of them or the "*** " of a message.  Empty when there is none.
std::string overflowed_line(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find('*') == std::string::npos) continue;
        if (line.find_first_not_of("* ") == std::string::npos) continue;
        const auto msg = line.find("*** ");
        if (msg != std::string::npos && msg + 4 < line.size() &&
            std::isupper(static_cast<unsigned char>(line[msg + 4])))
            continue;
        return line;
    }
    return {};
}

// Deep space and the plate nodes far from the held edge, in radiative
// balance: 0.5 W = 0.002 SIGMA T^4.
const double kFarPlate = std::sqrt(std::sqrt(0.5 / (0.002 * 5.67E-8))) - 273.15;

TEST_F(Large, TwentyThousandNodesReadEchoedAndSolved) {
    write("BIG.INP", zef_test::radiating_plate_deck(20000, 100));
    const Outcome r = zef("steady --large BIG");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = file("BIG.OUT");
    EXPECT_NE(out.find(" TOTAL NODES      = 20000"), std::string::npos);
    EXPECT_NE(out.find("NO ERRORS DETECTED"), std::string::npos);
    EXPECT_EQ(overflowed_line(out), "");
    // Conductor numbers beyond the echo's I3 field and the heat balance's
    // I4 field widen those fields alone.
    EXPECT_NE(out.find("  29686 14968 15068 0.800E+00"), std::string::npos);
    EXPECT_NE(out.find("  0.200E-02   -19899   RAD "), std::string::npos);
    EXPECT_NE(out.find("  0.800E+00   101   LIN "), std::string::npos);
    const verify::Temps t = verify::read_pairs(file("BIG.FIN"), 5, 10);
    ASSERT_EQ(t.size(), 20000u);
    EXPECT_NEAR(t.at(20000), kFarPlate, 0.002);
    EXPECT_DOUBLE_EQ(t.at(50), 20.0);
    EXPECT_NE(r.out.find("zef1 steady: BIG.INP: "), std::string::npos) << r.out;

    // The explicit transient at any size.
    const Outcome tr = zef("-q transient --large BIG");
    EXPECT_EQ(tr.status, 0) << tr.err;
    EXPECT_EQ(overflowed_line(file("BIG.OUT")), "");
    EXPECT_EQ(verify::read_pairs(file("BIG.FIN"), 5, 10).size(), 20000u);
}

TEST_F(Large, TheLimitsInForce) {
    write("BIG.INP", zef_test::radiating_plate_deck(20000, 100));
    write("OVER.INP", zef_test::radiating_plate_deck(20001, 100));
    struct Case {
        const char* args;
        int status;
        const char* listing;  // in the listing
        const char* err;      // on standard error
    };
    const Case cases[] = {
        {"steady BIG", 1, "*** ERROR ---> TOO MANY NODES (150 MAX)",
         "BIG.INP:157: error: TOO MANY NODES (150 MAX)"},
        {"transient BIG", 1, "*** ERROR ---> TOO MANY NODES (150 MAX)", "rejected"},
        {"steady --large OVER", 1, "*** ERROR ---> TOO MANY NODES (20000 MAX)",
         "OVER.INP:20007: error: TOO MANY NODES (20000 MAX)"},
        {"steady --large --solver classic BIG", 64, "TOTAL NODES      = 20000",
         "BIG.INP: error: the classic steady state solves at most 150 nodes; this model has 20000 "
         "(use --solver newton)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = zef(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(
            file(std::string(c.args).find("OVER") != std::string::npos ? "OVER.OUT" : "BIG.OUT")
                .find(c.listing),
            std::string::npos);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "BIG.FIN"));
    }
    const Outcome classic = zef("limits");
    EXPECT_EQ(classic.status, 0);
    EXPECT_NE(classic.out.find("  Nodes                = 150\n"), std::string::npos) << classic.out;
    EXPECT_NE(classic.out.find("  Linear Conductors    = 900\n"), std::string::npos);
    const Outcome large = zef("limits --large");
    for (const char* line :
         {"  Nodes                = 20000\n", "  Heaters              = 5000\n",
          "  Radiation Conductors = 200000\n", "  Linear Conductors    = 200000\n",
          "  Flow Conductors      = 5000\n", "  Variable Conductors  = 5000\n",
          "  Property Arrays      = 1000\n", "  Flux Tables          = 20000\n",
          "  Electrical Powers    = 10000\n", "  Time Points          = 20\n"})
        EXPECT_NE(large.out.find(line), std::string::npos) << line << large.out;
}

// The five-point network of the plate is second order: the largest error
// at the nodes falls by four each time the mesh is halved.
TEST_F(Large, PlateConvergesAtSecondOrderOverThreeMeshes) {
    double error[3] = {};
    const int meshes[3] = {10, 20, 40};
    for (int m = 0; m < 3; ++m) {
        const int n = meshes[m];
        SCOPED_TRACE(n);
        const std::string root = "PLATE" + std::to_string(n);
        write(root + ".INP", zef_test::analytic_plate_deck(n));
        const Outcome r = zef("-q steady --large --solver newton " + root);
        ASSERT_EQ(r.status, 0) << r.err;
        const verify::Temps t = verify::read_pairs(file(root + ".FIN"), 5, 10);
        for (int j = 1; j < n; ++j)
            for (int i = 1; i < n; ++i) {
                const double exact = zef_test::plate_exact(double(i) / n, double(j) / n);
                error[m] =
                    std::max(error[m], std::fabs(t.at(zef_test::plate_node(n, i, j)) - exact));
            }
    }
    for (int m = 0; m + 1 < 3; ++m) {
        const double order = std::log2(error[m] / error[m + 1]);
        EXPECT_NEAR(order, 2.0, 0.05) << error[m] << " then " << error[m + 1];
    }
    EXPECT_LT(error[2], 0.2);
}

// A heater with no band between on and off, whose node settles below its
// switching temperature when on and above it when off: the heat balance
// has no zero, and the line search stops making progress.
TEST_F(Large, NewtonSaysTheLineSearchMakesNoProgress) {
    write("HTR.INP",
          "HEATER WITH NO BAND: NO STEADY STATE\n"
          " The heater switches at 50 degrees with no band between on and off.\n"
          "2222222222\n"
          "       0.0     100.0      10.0   5.67E-8   -273.15       0.0    0.0001       0.0\n"
          "       0.0       0.0       0.0    1    0    0    0    0    0  200\n"
          "2222222222\n"
          "    1      20.0       1.0BOX\n"
          "   -2       0.0       0.0AMBIENT\n"
          "2222222222\n"
          "    1    1     100.0       0.0      50.0       0.0HEATER\n"
          "2222222222\n"
          "2222222222\n"
          "    1    2       1.0\n"
          "2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n");
    const Outcome r = zef("steady --solver newton HTR");
    EXPECT_EQ(r.status, 5);
    EXPECT_NE(r.err.find("HTR.INP: error: NO PROGRESS OF THE LINE SEARCH: THE HEAT BALANCE CANNOT "
                         "BE REDUCED FURTHER"),
              std::string::npos)
        << r.err;
    EXPECT_NE(file("HTR.OUT").find("*** NEWTON STEADY STATE STOPPED IN ITERATION"),
              std::string::npos);
    // The node furthest from balance, on standard error and in the listing
    // with the heats that meet at it; the continuation tried first.
    EXPECT_NE(r.err.find("; NODE     1 IS OUT OF BALANCE BY  0.500E+02 W"), std::string::npos)
        << r.err;
    EXPECT_NE(file("HTR.OUT").find(" *** NODE     1 OUT OF BALANCE BY  0.500E+02 W OF  0.150E+03 W "
                                   "THAT MEET AT IT"),
              std::string::npos);
    EXPECT_NE(file("HTR.OUT").find("PSEUDO-TRANSIENT CONTINUATION USED"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "HTR.FIN"));
}

}  // namespace

#else

TEST(Large, NeedsTheExtendedSolvers) {
    GTEST_SKIP() << "SUNDIALS or KLU was not found when this build was made: the extended solvers "
                    "are not built";
}

#endif
