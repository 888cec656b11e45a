// No-mass node relaxation on small networks built directly, with the
// per-node conductor lists made as the transient step makes them and the
// cursors where its explicit step leaves them.  References: hand-worked
// values exact in single precision, fourth roots and a bisection of each
// node's quartic in double precision, and the closed form of Gauss-Seidel
// on a two-node chain.  The question is answered through a scripted
// console whose end of input stops the program, so no test can hang.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/screen_model.h"
#include "solver/solver.h"
#include "support/node_lists.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

using namespace zef;
using model::Model;
using solver::NodeFault;
namespace fs = std::filesystem;

namespace {

const std::string kPrompt = " DO YOU WANT TO LOOP ANOTHER 30 TIMES (1=Y/2=N)? ";

struct Cond {
    int a, b;  // a < b
    float g;
};

// A network of ndiff diffusion, narith arithmetic and nbound boundary nodes,
// indices in that order, every node at t; the listing goes to a file, the
// console reads answers.
struct Net : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"ss1"};

    Net(int ndiff, int narith, int nbound, float t, const std::string& answers = "")
        : ScriptedZef(answers) {
        model::clear_for_input(m);
        m.LUOUT = 2;
        m.LUCON = 0;
        m.SIGMA = 1.0f;
        m.RELAX = 0.25f;
        m.NDIFF = ndiff;
        m.NARITH = narith;
        m.NBOUND = nbound;
        m.NACT = ndiff + narith;
        m.NTOT = m.NACT + nbound;
        for (int i = 1; i <= m.NTOT; ++i) {
            m.NODNUM(i) = 100 + i;
            m.T(i) = t;
            if (i <= ndiff) m.CAP(i) = 1.0f;
        }
        EXPECT_EQ(z->units.open(2, (dir / "r.out").string(), fortio::Status::Replace), 0);
    }

    // Conductors with their sums at both ends, as the deck reader keeps them.
    void lin(const Cond& c) {
        ++m.NLIN;
        m.LINA(m.NLIN) = c.a;
        m.LINB(m.NLIN) = c.b;
        m.GLIN(m.NLIN) = c.g;
        m.GLSUM(c.a) += c.g;
        m.GLSUM(c.b) += c.g;
    }
    void rad(const Cond& c) {
        ++m.NRAD;
        m.RADA(m.NRAD) = c.a;
        m.RADB(m.NRAD) = c.b;
        m.GRAD(m.NRAD) = c.g;
        m.GRSUM(c.a) += c.g;
        m.GRSUM(c.b) += c.g;
    }

    // The per-node lists of nodes 1..NACT, and the cursors at the first
    // entries of node NDIFF+1.
    void lists() {
        zef::testing::scan_conductor_lists(m);
        m.NLLIST = 1;
        m.NRLIST = 1;
        for (int i = 1; i <= m.NDIFF; ++i) {
            m.NLLIST += m.LCNT(i);
            m.NRLIST += m.RCNT(i);
        }
    }

    NodeFault run() {
        lists();
        return solver::SS1(*z);
    }
    // The status of the stop, or nothing when SS1 returned.
    std::optional<int> run_to_stop() {
        try {
            const NodeFault f = run();
            EXPECT_EQ(f.kind, NodeFault::None);
        } catch (const fortio::ProgramStop& s) {
            return s.status();
        }
        return std::nullopt;
    }

    std::string listing() {
        z->units.close(2);
        return dir.read("r.out");
    }
    int prompts() const { return zef::testing::occurrences(screen.str(), kPrompt); }
};

// The non-negative x with gr x^4 + gl x = s, by bisection in double.
double quartic_root(double gr, double gl, double s) {
    double lo = 0.0, hi = 1.0;
    auto f = [&](double x) { return gr * x * x * x * x + gl * x - s; };
    while (f(hi) < 0.0) hi *= 2.0;
    for (int n = 0; n < 200; ++n) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) < 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// A node's neighbours: (temperature, conductance) pairs of each kind.
struct Link {
    float t, g;
};

// One arithmetic node (index 2) behind one diffusion node (index 1) that
// has conductors of both kinds to the first boundary, so that the node's
// list entries do not start at 1.  Boundary node 3 + n holds neighbour n.
struct OneNode : Net {
    OneNode(const std::vector<Link>& lin_links, const std::vector<Link>& rad_links, float q)
        : Net(1, 1, 1 + static_cast<int>(lin_links.size() + rad_links.size()), 300.0f) {
        lin({1, 3, 2.0f});
        rad({1, 3, 1.0e-9f});
        int j = 3;
        for (const Link& l : lin_links) {
            m.T(++j) = l.t;
            lin({2, j, l.g});
        }
        for (const Link& l : rad_links) {
            m.T(++j) = l.t;
            rad({2, j, l.g});
        }
        m.T(1) = 123.0f;
        m.T(2) = 250.0f;
        m.Q(2) = q;
        m.Q(1) = 1.0e6f;
    }
};

double heat(const std::vector<Link>& lin_links, const std::vector<Link>& rad_links, float q) {
    double s = q;
    for (const Link& l : lin_links) s += static_cast<double>(l.g) * l.t;
    for (const Link& l : rad_links)
        s += static_cast<double>(l.g) * std::pow(static_cast<double>(l.t), 4.0);
    return s;
}
double sum(const std::vector<Link>& links) {
    double g = 0.0;
    for (const Link& l : links) g += l.g;
    return g;
}

// The text of the screen when the first question has been asked.
test::ScreenModel screen_at_first_question(const std::string& bytes) {
    test::ScreenModel s;
    const auto p = bytes.find(kPrompt);
    s.feed(bytes.substr(0, p == std::string::npos ? 0 : p + kPrompt.size()));
    return s;
}

}  // namespace

TEST(Ss1Balance, LinearOnlyNodeGetsTheWeightedMeanExactly) {
    struct Case {
        const char* id;
        std::vector<Link> lin;
        float q, expected;
    } cases[] = {
        {"one neighbour", {{300, 2}}, 0, 300},
        // (300 + 620 + 1400 + 12) / 8
        {"three neighbours and a heat load", {{300, 1}, {310, 2}, {280, 5}}, 12, 291.5f},
        {"heat taken out", {{300, 4}}, -100, 275},
        // A linear balance always has its root, below zero too.
        {"below zero", {{10, 1}}, -20, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OneNode n(c.lin, {}, c.q);
        n.m.RELAX = 1.0e30f;  // one sweep only
        EXPECT_EQ(n.run().kind, NodeFault::None);
        EXPECT_EQ(n.m.T(2), c.expected);
        EXPECT_EQ(n.m.TNEW(2), c.expected);
        EXPECT_EQ(n.m.T(1), 123.0f);
    }
}

TEST(Ss1Balance, RadiationOnlyNodeGetsTheFourthRoot) {
    struct Case {
        const char* id;
        std::vector<Link> rad;
        float q;
    } cases[] = {
        {"one neighbour", {{300, 1.0e-8f}}, 0},
        {"two neighbours", {{200, 5.67e-9f}, {400, 5.67e-9f}}, 0},
        {"unequal conductors and a heat load",
         {{150, 2.0e-8f}, {450, 3.0e-9f}, {290, 1.0e-9f}},
         40},
        {"heat load only", {{0, 1.0e-8f}}, 500},
        {"neighbour at absolute zero", {{0, 1.0e-8f}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OneNode n({}, c.rad, c.q);
        n.m.RELAX = 1.0e30f;
        EXPECT_EQ(n.run().kind, NodeFault::None);
        const double expected = std::pow(heat({}, c.rad, c.q) / sum(c.rad), 0.25);
        EXPECT_NEAR(n.m.T(2), expected, 4.0 * FLT_EPSILON * expected);
    }
}

// The closed form loses some digits to cancellation in its last steps; a
// slip in any step costs far more than 1 in 10^4.
constexpr double kFerrari = 1.0e-4;

TEST(Ss1Balance, MixedNodeWithNeighboursAt300Returns300) {
    struct Case {
        const char* id;
        float gl, gr;
        int each;  // conductors of each kind
    } cases[] = {
        {"comparable linear and radiation", 1.0f, 1.0e-8f, 1},
        {"mostly linear", 10.0f, 1.0e-8f, 1},
        {"mostly radiation", 1.0e-3f, 1.0e-8f, 1},
        {"weak radiation", 1.0f, 1.0e-10f, 1},
        {"strong radiation", 1.0f, 1.0e-6f, 1},
        {"unit conductances", 1.0f, 1.0f, 1},
        {"three of each", 0.3f, 5.67e-9f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<Link> lin(static_cast<std::size_t>(c.each), Link{300, c.gl});
        const std::vector<Link> rad(static_cast<std::size_t>(c.each), Link{300, c.gr});
        OneNode n(lin, rad, 0);
        n.m.RELAX = 1.0e30f;
        EXPECT_EQ(n.run().kind, NodeFault::None);
        EXPECT_NEAR(n.m.T(2), 300.0, 300.0 * kFerrari);
    }
}

TEST(Ss1Balance, MixedNodeMatchesABisectionReference) {
    struct Case {
        const char* id;
        std::vector<Link> lin, rad;
        float q;
    } cases[] = {
        {"hot radiator, cold sink", {{250, 0.5f}}, {{500, 2.0e-8f}}, 0},
        {"heated node", {{280, 0.2f}, {300, 0.1f}}, {{3, 5.67e-8f}}, 25},
        {"heat taken out", {{400, 1.0f}}, {{350, 1.0e-8f}}, -50},
        {"deep space and a warm plate", {{293, 0.05f}}, {{4, 1.0e-8f}, {320, 4.0e-9f}}, 2},
        {"high temperatures", {{1500, 3.0f}}, {{1200, 1.0e-9f}}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OneNode n(c.lin, c.rad, c.q);
        n.m.RELAX = 1.0e30f;
        EXPECT_EQ(n.run().kind, NodeFault::None);
        const double expected = quartic_root(sum(c.rad), sum(c.lin), heat(c.lin, c.rad, c.q));
        EXPECT_NEAR(n.m.T(2), expected, expected * kFerrari);
    }
}

TEST(Ss1Sweeps, AtLeastOneSweepIsMade) {
    struct Case {
        const char* id;
        float t;
    } cases[] = {
        {"node far from balance", 1000},
        {"node already in balance", 291.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OneNode n({{300, 1}, {310, 2}, {280, 5}}, {}, 12);
        n.m.T(2) = c.t;
        n.m.TNEW(2) = -1.0f;
        n.m.RELAX = 1.0e30f;
        EXPECT_EQ(n.run().kind, NodeFault::None);
        EXPECT_EQ(n.m.TNEW(2), 291.5f);
        EXPECT_EQ(n.m.T(2), 291.5f);
        EXPECT_EQ(n.prompts(), 0);
    }
}

TEST(Ss1Sweeps, RelaxBelowTheFloorOfTheLargestChangeAlwaysAsks) {
    // A node in exact balance changes by nothing, and every sweep starts its
    // largest change at 1.0E-10.
    struct Case {
        const char* id;
        float relax;
        bool asks;
    } cases[] = {
        {"the floor itself", 1.0e-10f, false},
        {"just below the floor", std::nextafter(1.0e-10f, 0.0f), true},
        {"far below", 1.0e-20f, true},
        {"zero", 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OneNode n({{300, 1}, {310, 2}, {280, 5}}, {}, 12);
        n.in.str("2\n");
        n.m.T(2) = 291.5f;
        n.m.RELAX = c.relax;
        const std::optional<int> stop = n.run_to_stop();
        EXPECT_EQ(stop.has_value(), c.asks);
        EXPECT_EQ(n.prompts(), c.asks ? 1 : 0);
        EXPECT_EQ(n.listing().find(" MAX TEMP DIFFERENCE IS    0.00000") != std::string::npos,
                  c.asks);
    }
}

namespace {

// Arithmetic nodes A (2) and B (3) joined by 1, each joined by EPS to a
// boundary at absolute zero, both starting at 1000, behind a diffusion node
// with conductors of its own.  Sweep n gives A = 1000 r^(2n-1) and
// B = 1000 r^(2n), r = 1 / (1 + EPS): each node is solved with the other's
// latest value.  Solved from the old values only, B would be 1000 r^n.
constexpr float kEps = 0.01f;
constexpr double kStart = 1000.0;

struct Chain : Net {
    explicit Chain(const std::string& answers) : Net(1, 2, 3, 1000.0f, answers) {
        lin({1, 6, 1.0f});
        rad({1, 6, 1.0e-8f});
        lin({2, 3, 1.0f});
        lin({2, 4, kEps});
        lin({3, 5, kEps});
        rad({1, 6, 2.0e-8f});
        m.T(4) = 0.0f;
        m.T(5) = 0.0f;
        m.T(6) = 300.0f;
        m.RELAX = 1.0e-3f;
    }
};

double chain_a(int sweeps) {
    return kStart * std::pow(1.0 / (1.0 + kEps), 2 * sweeps - 1);
}
double chain_b(int sweeps) {
    return kStart * std::pow(1.0 / (1.0 + kEps), 2 * sweeps);
}

// The largest changes written after "MAX TEMP DIFFERENCE IS ".
std::vector<double> max_differences(const std::string& listing) {
    std::vector<double> v;
    const std::string key = "MAX TEMP DIFFERENCE IS ";
    for (auto p = listing.find(key); p != std::string::npos; p = listing.find(key, p + 1))
        v.push_back(std::strtod(listing.c_str() + p + key.size(), nullptr));
    return v;
}

}  // namespace

TEST(Ss1Sweeps, GaussSeidelChainAsksAfterEveryThirtySweeps) {
    struct Case {
        const char* id;
        const char* answers;
        int sweeps;
    } cases[] = {
        {"stopped at the first question", "2\n", 30},
        {"one extra round", "1\n2\n", 60},
        {"two extra rounds", "1\n1\n2\n", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Chain n(c.answers);
        EXPECT_EQ(n.run_to_stop(), fortio::kStopFatal);
        EXPECT_NEAR(n.m.T(2), chain_a(c.sweeps), 1.0e-4 * chain_a(c.sweeps));
        EXPECT_NEAR(n.m.T(3), chain_b(c.sweeps), 1.0e-4 * chain_b(c.sweeps));
        EXPECT_EQ(n.m.TNEW(3), n.m.T(3));
        EXPECT_EQ(n.m.T(1), 1000.0f);
        const std::vector<double> diffs = max_differences(n.listing());
        ASSERT_EQ(static_cast<int>(diffs.size()), c.sweeps / 30);
        for (std::size_t k = 0; k < diffs.size(); ++k) {
            // A changes most: by A(n-1) - A(n) in sweep n.
            const int at = 30 * static_cast<int>(k + 1);
            const double change = chain_a(at - 1) - chain_a(at);
            EXPECT_NEAR(diffs[k], change, 1.0e-3 * change) << "question " << k + 1;
        }
    }
}

TEST(Ss1Sweeps, ChainConvergesToTheLinearProfile) {
    // Boundaries at 300 and 400 with three arithmetic nodes between them on
    // equal conductors, one diffusion node in front: 325, 350, 375.
    Net n(1, 3, 3, 300.0f);
    n.lin({1, 7, 1.0f});
    n.rad({1, 7, 1.0e-8f});
    n.lin({2, 5, 1.0f});
    n.lin({2, 3, 1.0f});
    n.lin({3, 4, 1.0f});
    n.lin({4, 6, 1.0f});
    n.m.T(6) = 400.0f;
    n.m.RELAX = 1.0e-3f;
    EXPECT_EQ(n.run().kind, NodeFault::None);
    EXPECT_EQ(n.prompts(), 0);
    EXPECT_NEAR(n.m.T(2), 325.0f, 0.01f);
    EXPECT_NEAR(n.m.T(3), 350.0f, 0.01f);
    EXPECT_NEAR(n.m.T(4), 375.0f, 0.01f);
    // The cursors end after the last arithmetic node's entries: one per
    // conductor end at nodes 1..4.
    EXPECT_EQ(n.m.NLLIST, 8);
    EXPECT_EQ(n.m.NRLIST, 2);
}

namespace {

// A node in balance that never meets RELAX, with the screen rows 16 and 20
// to 25 filled before the call.
struct Asked : OneNode {
    explicit Asked(const std::string& answers) : OneNode({{300, 1}, {310, 2}, {280, 5}}, {}, 12) {
        in.str(answers);
        m.T(2) = 291.5f;
        m.RELAX = 1.0e-11f;
        for (int row : {16, 20, 21, 22, 23, 24, 25}) {
            console::CURSOR(z->units, row, 1);
            z->units.write(0, "('&',A)", std::string(80, 'X'));
        }
    }
};

const std::string kWarning =
    "\n"
    " *** WARNING ---> NO-MASS NODE TEMPERATURES HAVE NOT CONVERGED\n"
    "                   MAX TEMP DIFFERENCE IS    0.00000\n"
    "\n";
const std::string kLooping = "\n *** WARNING ---> LOOPING AN EXTRA 30 TIMES\n";
const std::string kStopped = "\n *** ERROR ---> NO-MASS NODES TEMPS HAVE NOT CONVERGED\n";

}  // namespace

TEST(Ss1Question, ScreenAndListingOfTheQuestion) {
    Asked n("1\n2\n");
    EXPECT_EQ(n.run_to_stop(), fortio::kStopFatal);
    EXPECT_EQ(n.listing(), kWarning + kLooping + kWarning + kStopped);

    const std::string bytes = n.screen.str();
    const test::ScreenModel asked = screen_at_first_question(bytes);
    EXPECT_EQ(asked.row_text(17), " *** WARNING ---> NO-MASS NODE TEMPERATURES HAVE NOT CONVERGED" +
                                      std::string(18, ' '));
    EXPECT_EQ(asked.row_text(18),
              std::string(18, ' ') + "MAX TEMP DIFFERENCE IS    0.00000" + std::string(29, ' '));
    EXPECT_EQ(asked.row_text(19), std::string(80, ' '));
    // 70 blanks before the prompt: the end of the row keeps what it had.
    EXPECT_EQ(asked.row_text(20),
              kPrompt + std::string(70 - kPrompt.size(), ' ') + std::string(10, 'X'));
    EXPECT_EQ(asked.row(), 20);
    EXPECT_EQ(asked.col(), 1 + static_cast<int>(kPrompt.size()));
    EXPECT_EQ(asked.row_text(21), std::string(80, 'X'));

    test::ScreenModel after;
    after.feed(bytes);
    EXPECT_EQ(after.row_text(16), std::string(80, 'X'));
    for (int row = 17; row <= 24; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(after.blank_from(row, 1));
    }
    EXPECT_EQ(after.row_text(25), std::string(80, 'X'));
    EXPECT_TRUE(after.unknown().empty());
}

TEST(Ss1Question, AnswersOtherThanOneOrTwoAskAgain) {
    struct Case {
        const char* id;
        const char* answers;
        int prompts;
        bool loops;
    } cases[] = {
        {"2 at once", "2\n", 1, false},
        {"letters", "abc\n2\n", 2, false},
        {"out of range", "3\n0\n-1\n2\n", 4, false},
        {"blank line", "\n2\n", 2, false},
        {"beyond the five columns", "      1\n2\n", 2, false},
        {"blanks around the digit", "  1  \n2\n", 2, true},
        {"a read error, then 1", "1x\n1\n2\n", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Asked n(c.answers);
        EXPECT_EQ(n.run_to_stop(), fortio::kStopFatal);
        EXPECT_EQ(n.prompts(), c.prompts);
        const std::string listing = n.listing();
        EXPECT_EQ(listing,
                  c.loops ? kWarning + kLooping + kWarning + kStopped : kWarning + kStopped);
    }
}

TEST(Ss1Question, EndOfInputAtTheQuestionStopsAsTheAnswerTwo) {
    struct Case {
        const char* id;
        const char* answers;
        int prompts;
        bool loops;
    } cases[] = {
        {"no answer at all", "", 1, false},
        {"after an unreadable answer", "abc\n", 2, false},
        {"after looping once", "1\n", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Asked n(c.answers);
        EXPECT_EQ(n.run_to_stop(), fortio::kStopEndOfInput);
        EXPECT_EQ(n.prompts(), c.prompts);
        EXPECT_EQ(n.listing(),
                  c.loops ? kWarning + kLooping + kWarning + kStopped : kWarning + kStopped);
    }
}

TEST(Ss1Fault, NodesThatCannotBeBalancedEndTheCall) {
    // Arithmetic nodes 2, 3, 4 behind diffusion node 1: node 2 is sound,
    // node 3 is the case, node 4 comes after it.  Boundary 5 at 300,
    // boundary 6 at the case's temperature.
    struct Case {
        const char* id;
        std::vector<float> lin, rad;  // conductors from node 3 to boundary 6
        float t6, q3;
        NodeFault::Kind kind;
    } cases[] = {
        {"no conductor at all", {}, {}, 300, 0, NodeFault::NoConductance},
        {"conductors that evaluate to zero", {0.0f}, {0.0f}, 300, 5, NodeFault::NoConductance},
        {"radiation only, heat taken out", {}, {1.0e-8f}, 0, -1, NodeFault::NoRoot},
        // The closed form would give a finite negative root here.
        {"mixed, a little heat taken out", {1.0f}, {1.0e-8f}, 0, -1, NodeFault::NoRoot},
        {"mixed, much heat taken out", {1.0e-4f}, {1.0e-8f}, 0, -100, NodeFault::NoRoot},
        // The formula's own limit: with no heat and a vanishing p the cube
        // root is 0 and the next step would divide 0 by it.
        {"mixed, no heat, p vanishing", {1.0e-30f}, {1.0f}, 0, 0, NodeFault::NoRoot},
        // Fourth powers and heats beyond the float range.
        {"radiation, hot neighbour", {}, {1.0e-8f}, 1.0e10f, 0, NodeFault::NoRoot},
        {"mixed, hot neighbour", {1.0f}, {1.0e-8f}, 1.0e10f, 0, NodeFault::NoRoot},
        {"linear, hot neighbour", {2.0f}, {}, 3.0e38f, 0, NodeFault::NoRoot},
        {"linear, infinite heat load", {1.0f}, {}, 300, INFINITY, NodeFault::NoRoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Net n(1, 3, 2, 300.0f);
        n.lin({1, 5, 1.0f});
        n.rad({1, 5, 1.0e-8f});
        n.lin({2, 5, 1.0f});
        for (float g : c.lin) n.lin({3, 6, g});
        for (float g : c.rad) n.rad({3, 6, g});
        n.lin({4, 5, 1.0f});
        n.m.T(2) = 200.0f;
        n.m.T(3) = 123.0f;
        n.m.TNEW(3) = -7.0f;
        n.m.T(4) = 456.0f;
        n.m.T(6) = c.t6;
        n.m.Q(3) = c.q3;
        n.lists();
        // No NaN may come out of the call: every temperature stays a number
        // (an optimising compiler may raise the invalid flag early, so the
        // results are checked, not the flag).
        const NodeFault f = solver::SS1(*n.z);
        for (int i = 1; i <= n.m.NTOT; ++i) {
            EXPECT_TRUE(std::isfinite(n.m.T(i))) << "T(" << i << ")";
            EXPECT_TRUE(std::isfinite(n.m.TNEW(i))) << "TNEW(" << i << ")";
        }
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.node, 3);
        EXPECT_EQ(n.m.T(2), 300.0f);
        EXPECT_EQ(n.m.T(3), 123.0f);
        EXPECT_EQ(n.m.TNEW(3), -7.0f);
        EXPECT_EQ(n.m.T(4), 456.0f);
        EXPECT_EQ(n.prompts(), 0);
    }
}

TEST(Ss1Fault, AFaultInALaterSweepKeepsWhatTheEarlierSweepsGave) {
    // Node 1 conducts to a boundary at absolute zero and radiates to node
    // 2, which loses 5000 with nothing else to supply it.  The first sweep
    // balances both; in the second node 1 has cooled so far that node 2's
    // net heat is negative.
    constexpr double gr = 1.0e-8, q = 5000.0;
    Net n(0, 2, 1, 1000.0f);
    n.lin({1, 3, 1.0f});
    n.rad({1, 2, static_cast<float>(gr)});
    n.m.T(3) = 0.0f;
    n.m.Q(2) = static_cast<float>(-q);
    n.m.RELAX = 1.0e-3f;
    const double a1 = quartic_root(gr, 1.0, gr * std::pow(1000.0, 4.0));
    const double b1 = std::pow(std::pow(a1, 4.0) - q / gr, 0.25);
    const double a2 = quartic_root(gr, 1.0, gr * std::pow(b1, 4.0));
    ASSERT_LT(gr * std::pow(a2, 4.0) - q, 0.0);

    const NodeFault f = n.run();
    EXPECT_EQ(f.kind, NodeFault::NoRoot);
    EXPECT_EQ(f.node, 2);
    EXPECT_NEAR(n.m.T(1), a2, a2 * kFerrari);
    EXPECT_NEAR(n.m.T(2), b1, b1 * kFerrari);
}

// Beside a radiation conductor a negligible linear one makes the resolvent's
// small root round below zero (about -1.2E-9 here); the node still balances,
// at the radiation-only temperature.
TEST(Ss1Balance, NegligibleLinearConductanceBesideRadiation) {
    Net n(1, 3, 2, 300.0f);
    n.lin({1, 5, 1.0f});
    n.rad({1, 5, 1.0e-8f});
    n.lin({2, 5, 1.0f});
    n.lin({3, 6, 1.0e-9f});
    n.rad({3, 6, 5.67e-9f});
    n.lin({4, 5, 1.0f});
    n.m.T(3) = 123.0f;
    n.m.T(6) = 50.0f;
    n.lists();
    const NodeFault f = solver::SS1(*n.z);
    EXPECT_EQ(f.kind, NodeFault::None);
    EXPECT_NEAR(n.m.T(3), 50.0f, 50.0f * 1.0e-4f);
}
