// The transient solver on small models built directly: the time step and
// its listing lines, the steps that land on output times, the small first
// step of an orbit that starts at 0, the orbits, the end of the run, and the
// runs it refuses or stops.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "solver/simd.h"
#include "solver/solver.h"
#include "support/node_lists.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

using namespace zef;
using model::Model;
using solver::NodeFault;

namespace {

// The output times the solver reached, with one node's temperature there.
struct Sample {
    float torb, time, t1;
};
std::vector<Sample>* g_samples = nullptr;

void record(Zef& z) {
    g_samples->push_back({z.m.TORB, z.m.TIME, z.m.T(1)});
    z.m.TNXOUT = z.m.TNXOUT + z.m.OUTINT;
}
void plot(Zef& z) {
    z.m.TNXPLT = z.m.TNXPLT + z.m.PLTINT;
}

struct TransRun : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"tr"};
    std::vector<Sample> samples;

    // Diffusion node 1 (capacitance 10) joined to boundary node 2 (300 K)
    // by G = 1: time constant 10.
    TransRun() : ScriptedZef(std::string(20, '\n')) {
        m.LUOUT = 2;
        m.LUFIN = 8;
        m.LUCON = 0;
        model::clear_for_input(m);
        m.NDIFF = 1;
        m.NACT = 1;
        m.NBOUND = 1;
        m.NTOT = 2;
        m.NODNUM(1) = 1;
        m.NODNUM(2) = 2;
        m.CAP(1) = 10.0f;
        m.T(1) = 400.0f;
        m.T(2) = 300.0f;
        m.NLIN = 1;
        m.LINA(1) = 1;
        m.LINB(1) = 2;
        m.GLIN(1) = 1.0f;
        m.GLSUM(1) = m.GLSUM(2) = 1.0f;
        m.SIGMA = 1.0f;
        m.NORBIT = 1;
        m.TSTART = 0.0f;
        m.TSTOP = 10.0f;
        m.OUTINT = 2.5f;
        m.DTIME = 1.0f;
        m.RELAX = 0.01f;
        EXPECT_EQ(z->units.open(2, (dir / "r.out").string(), fortio::Status::Replace), 0);
        EXPECT_EQ(z->units.open(8, (dir / "r.fin").string(), fortio::Status::Replace), 0);
    }

    bool run() {
        g_samples = &samples;
        const bool ok = solver::TRANS(*z, solver::TransientOutput{record, plot});
        z->units.close_all();
        return ok;
    }
};

// One explicit step of node 1 towards node 2, in the solver's own order.
float euler(float t, float dt) {
    return (dt / 10.0f) * ((300.0f - t) * 1.0f + 0.0f) + t;
}

}  // namespace

TEST(Trans, TimeStepLines) {
    // CSGMIN is 10 (capacitance over conductance).
    struct Case {
        float dtime;
        const char* used;
        bool warning;
    } cases[] = {
        {0.0f, "   8.00000", false}, {9.0f, "   9.00000", false}, {12.0f, "  12.00000", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dtime);
        TransRun r;
        r.m.DTIME = c.dtime;
        r.m.TSTOP = 30.0f;
        r.m.OUTINT = 30.0f;
        ASSERT_TRUE(r.run());
        const std::string out = r.dir.read("r.out");
        EXPECT_EQ(
            out.substr(0, out.find("TIME STEP USED") + 37),
            "\n NODE     1 HAS CSGMIN OF =   10.00000\n CALCULATED TIME STEP     =    8.00000\n"
            " TIME STEP USED           = " +
                std::string(c.used));
        EXPECT_EQ(out.find(" *** WARNING ---> THE TIME STEP USED IS GREATER THAN CSGMIN\n\n") !=
                      std::string::npos,
                  c.warning);
    }
}

TEST(Trans, StepsLandOnOutputTimesAfterASmallFirstStep) {
    TransRun r;
    ASSERT_TRUE(r.run());
    // Steps 0.01, 1.01, 2.01, then 2.5 (an output time), 3.5, 4.5, 5, ...
    float t = 400.0f;
    std::vector<float> expect_t;
    const float ends[] = {0.01f, 1.01f, 2.01f, 2.5f, 3.5f, 4.5f, 5.0f,
                          6.0f,  7.0f,  7.5f,  8.5f, 9.5f, 10.0f};
    float prev = 0.0f;
    for (float e : ends) {
        t = euler(t, e - prev);
        prev = e;
        if (e == 2.5f || e == 5.0f || e == 7.5f || e == 10.0f) expect_t.push_back(t);
    }
    ASSERT_EQ(r.samples.size(), 5u);
    const float torbs[] = {0.0f, 2.5f, 5.0f, 7.5f, 10.0f};
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(r.samples[k].torb, torbs[k]);
        EXPECT_EQ(r.samples[k].time, torbs[k]);
        if (k > 0) EXPECT_EQ(r.samples[k].t1, expect_t[k - 1]);
    }
    // Final temperatures on the user's scale, then the end of the job.
    EXPECT_EQ(r.m.T(1), expect_t.back() + r.m.TABS);
    EXPECT_NE(r.dir.read("r.out").find("\n                            <<<<< END OF JOB >>>>> \n"),
              std::string::npos);
    EXPECT_FALSE(r.dir.read("r.fin").empty());
}

TEST(Trans, SecondOrbitStartsAtZeroAndTimeRunsOn) {
    TransRun r;
    r.m.NORBIT = 2;
    r.m.TSTART = 4.0f;
    r.m.OUTINT = 5.0f;
    ASSERT_TRUE(r.run());
    // Orbit 1 from 4: outputs at 4, 9, 10 (the stop); orbit 2 from 0: 0,
    // 5, 10; the absolute time goes on from 6 at the orbit change.
    std::vector<std::pair<float, float>> got;
    for (const Sample& s : r.samples) got.emplace_back(s.torb, s.time);
    const std::vector<std::pair<float, float>> want = {{4, 4},  {9, 9},  {10, 10},
                                                       {0, 10}, {5, 15}, {10, 20}};
    EXPECT_EQ(got, want);
}

// The time each orbit has a switched power on: the steps whose loads held
// it, by orbit.
std::vector<double>* g_on_time = nullptr;
void count_on_time(Zef& z) {
    const Model& m = z.m;
    if (static_cast<int>(g_on_time->size()) < m.IORBIT) g_on_time->resize(m.IORBIT, 0.0);
    if (m.Q(1) != 0.0f) (*g_on_time)[m.IORBIT - 1] += m.TORB - m.TPREV;
}

// One node of 25 J/K tied to 20 degrees by 0.3 W/K, a power of 15 W
// switched in a period, orbits of 5400.
struct SwitchedRun : TransRun {
    std::vector<double> on_time;
    SwitchedRun(float dtime, float on, float off, float period) {
        m.CAP(1) = 25.0f;
        m.T(1) = m.T(2) = 20.0f;
        m.GLIN(1) = 0.3f;
        m.GLSUM(1) = m.GLSUM(2) = 0.3f;
        m.NPOWER = 1;
        m.PWNOD(1) = 1;
        m.PWR(1) = 15.0f;
        m.PWON(1) = on, m.PWOFF(1) = off, m.PWPER(1) = period;
        m.NORBIT = 10;
        m.TSTOP = 5400.0f;
        m.OUTINT = 60.0f;
        m.DTIME = dtime;
    }
    bool run_counted() {
        g_samples = &samples;
        g_on_time = &on_time;
        const bool ok = solver::TRANS(*z, solver::TransientOutput{record, plot, count_on_time});
        z->units.close_all();
        return ok;
    }
};

TEST(Trans, SwitchedPowerSeesTheSameTimesInEveryOrbit) {
    // On from 0 to 1200 of every orbit: at 1200 the node is near its
    // equilibrium of 70 in every orbit, not just the first.
    for (float dtime : {0.0f, 10.0f, 1.0f}) {
        SCOPED_TRACE(dtime);
        SwitchedRun r(dtime, 0, 1200, 5400);
        ASSERT_TRUE(r.run_counted());
        std::vector<float> at_off;
        for (const Sample& s : r.samples)
            if (s.torb == 1200.0f) at_off.push_back(s.t1);
        ASSERT_EQ(at_off.size(), 10u);
        EXPECT_NEAR(at_off[0], 70.0f, 0.5f);
        for (std::size_t k = 1; k < at_off.size(); ++k) EXPECT_EQ(at_off[k], at_off[0]) << k;
        for (std::size_t k = 1; k < r.on_time.size(); ++k)
            EXPECT_EQ(r.on_time[k], r.on_time[0]) << k;
    }
    // Periods that do not divide the orbit: the time on over the run is
    // that of the steps ending inside the on time of each period.
    struct Case {
        const char* id;
        float on, off, period;
        double on_time;
    } cases[] = {
        // Steps of 10 end on 2000 and 2600: 61 of them in each orbit.
        {"one cycle an orbit, mid-orbit", 2000, 2600, 5400, 10 * 610.0},
        // 27 periods of 2000 over ten orbits of 5400, each on for steps
        // ending at 300 to 900 of the period.
        {"period of 2000", 300, 900, 2000, 27 * 610.0},
        // 54000 / 1800 = 30 periods, steps ending at 0+ to 600 in each (the
        // step ending on the boundary counts as the period's end: off).
        {"period of 1800 from its start", 0, 600, 1800, 30 * 600.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SwitchedRun r(10, c.on, c.off, c.period);
        ASSERT_TRUE(r.run_counted());
        double total = 0;
        for (double t : r.on_time) total += t;
        EXPECT_NEAR(total, c.on_time, 1e-3);
    }
}

TEST(Trans, HeaterSummary) {
    TransRun r;
    r.m.NHTR = 1;
    r.m.HTRNOD(1) = 1;
    r.m.HTCTL(1) = 1;
    r.m.HTOFF(1) = 1000.0f;  // always below: full power
    r.m.HTHYS(1) = 1.0f;
    r.m.HQMAX(1) = 2.0f;
    r.m.HQMIN(1) = 0.0f;
    ASSERT_TRUE(r.run());
    const std::string out = r.dir.read("r.out");
    const std::string box(48, ':');
    EXPECT_NE(out.find("\n\n\n\n               " + box +
                       "\n               :             FINAL  HEATER SUMMARY"
                       "            :\n"),
              std::string::npos)
        << out;
    EXPECT_NE(
        out.find(
            "               :     1      0.100E+02     1.00      0.200E+02 :\n               " +
            box + "\n\n\n"),
        std::string::npos)
        << out;
}

TEST(Trans, RunsThatCannotGoOnAreReported) {
    struct Case {
        const char* id;
        void (*build)(TransRun&);
        const char* message;
    };
    const Case cases[] = {
        {"stop time not after the start time", [](TransRun& r) { r.m.TSTART = 10.0f; },
         " *** ERROR ---> THE ORBIT STOP TIME IS NOT AFTER THE ORBIT START TIME"},
        {"a diffusion node joined only by a flow conductor", [](TransRun& r) { r.m.NLIN = 0; },
         " *** ERROR ---> DIFFUSION NODE     1 HAS NO LINEAR OR RADIATION CONDUCTANCE"},
        {"a negative time step", [](TransRun& r) { r.m.DTIME = -1.0f; },
         " *** ERROR ---> THE TIME STEP USED CANNOT BE NEGATIVE"},
        {"a step too small to advance the time",
         [](TransRun& r) {
             r.m.TSTART = 1.0f;
             r.m.DTIME = 1.0e-30f;
         },
         " *** ERROR ---> THE TIME STEP NO LONGER ADVANCES THE TIME: STEP 0.10000E-29 AT TIME "
         "0.10000E+02"},
        {"an unstable step the user forced",
         [](TransRun& r) {
             r.m.DTIME = 700.0f;
             r.m.TSTOP = 1.0e6f;
             r.m.OUTINT = 1.0e6f;
         },
         " *** ERROR ---> TEMPERATURE OF NODE     1 GREW BEYOND ANY PHYSICAL BOUND AT TIME"},
        {"a heat load that is not a number",
         [](TransRun& r) { r.m.QCON(1) = std::numeric_limits<float>::quiet_NaN(); },
         " *** ERROR ---> TEMPERATURE OF NODE     1 IS NOT A FINITE NUMBER AT TIME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        TransRun r;
        c.build(r);
        EXPECT_FALSE(r.run());
        const std::string out = r.dir.read("r.out");
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find(" *** TRANSIENT SOLUTION STOPPED - NO FINAL TEMPERATURES WRITTEN"),
                  std::string::npos);
        EXPECT_EQ(r.dir.read("r.fin"), "");
        EXPECT_EQ(out.find("NaN"), std::string::npos);
        EXPECT_NE(r.screen.str().find("ERROR -->"), std::string::npos);
    }
}

namespace {

// A random network for the explicit step: ndiff diffusion, narith
// arithmetic and three boundary nodes, linear and radiation conductors
// between random pairs (a few nodes with only one kind, or none), the
// per-node lists as the transient run builds them, and one step of length
// dt from TPREV 0.  fault: 1 gives an arithmetic node no conductor, 2 an
// arithmetic node a heat load no temperature can balance.
struct RandomStep : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"rs"};
    solver::NodeLists lists;

    RandomStep(unsigned seed, int ndiff, int narith, float dt, int fault) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        model::set_limits(m, model::kLargeLimits);
        model::clear_for_input(m);
        m.LUOUT = 2;
        m.LUCON = 0;
        m.SIGMA = 1.0f;
        m.RELAX = 1.0e-3f;
        m.NDIFF = ndiff;
        m.NARITH = narith;
        m.NBOUND = 3;
        m.NACT = ndiff + narith;
        m.NTOT = m.NACT + 3;
        for (int i = 1; i <= m.NTOT; ++i) {
            m.NODNUM(i) = i;
            m.T(i) = 250.0f + 100.0f * u(rng);
            if (i <= ndiff) m.CAP(i) = 0.5f + 10.0f * u(rng);
            m.Q(i) = u(rng) < 0.3f ? 5.0f * u(rng) : 0.0f;
        }
        std::uniform_int_distribution<int> any(1, m.NTOT);
        const int lonely = fault == 1 ? ndiff + 1 + static_cast<int>(rng() % narith) : 0;
        const int per = 2 + static_cast<int>(rng() % 10);
        for (int n = 0; n < per * m.NTOT; ++n) {
            int a = any(rng), b = any(rng);
            if (a == b || a == lonely || b == lonely || (a > m.NACT && b > m.NACT)) continue;
            // Nodes 2 and NDIFF+1 with linear conductors only, node 3 radiation only.
            const bool linear = a == 3 || b == 3 ? false
                                : a == 2 || b == 2 || a == ndiff + 1 || b == ndiff + 1
                                    ? true
                                    : u(rng) < 0.5f;
            if (linear) {
                ++m.NLIN;
                m.LINA(m.NLIN) = a;
                m.LINB(m.NLIN) = b;
                m.GLIN(m.NLIN) = 0.05f + 2.0f * u(rng);
                m.GLSUM(a) += m.GLIN(m.NLIN);
                m.GLSUM(b) += m.GLIN(m.NLIN);
            } else {
                ++m.NRAD;
                m.RADA(m.NRAD) = a;
                m.RADB(m.NRAD) = b;
                m.GRAD(m.NRAD) = 1.0e-9f * (0.05f + 2.0f * u(rng));
                m.GRSUM(a) += m.GRAD(m.NRAD);
                m.GRSUM(b) += m.GRAD(m.NRAD);
            }
        }
        if (fault == 2) m.Q(ndiff + 1 + static_cast<int>(rng() % narith)) = -1.0e9f;
        zef::testing::scan_conductor_lists(m);
        model::reserve_for_model(m);
        m.TPREV = 0.0f;
        m.TORB = dt;
        EXPECT_EQ(z->units.open(2, (dir / "r.out").string(), fortio::Status::Replace), 0);
        lists.build(m, 1, 1, 1);
    }

    // A variable conductor of each kind at node 1 whose conductance moves
    // after the lists are built, as VARG and VARR move it before a step.
    void vary() {
        for (int k = 1; k <= m.NLIN; ++k)
            if (m.LINA(k) == 1 || m.LINB(k) == 1) {
                m.NVARG = 1;
                m.VGSLOT(1) = k;
                break;
            }
        for (int k = 1; k <= m.NRAD; ++k)
            if (m.RADA(k) == 1 || m.RADB(k) == 1) {
                m.NVARR = 1;
                m.VRSLOT(1) = k;
                break;
            }
        lists.build(m, 1, 1, 1);
        if (m.NVARG == 1) m.GLIN(m.VGSLOT(1)) = m.GLIN(m.VGSLOT(1)) * 3.0f;
        if (m.NVARR == 1) m.GRAD(m.VRSLOT(1)) = m.GRAD(m.VRSLOT(1)) * 0.25f;
        lists.refresh(m);
    }

    struct Outcome {
        int kind, node;
        bool stopped;  // the program stopped at the question after 30 sweeps
        bool operator==(const Outcome&) const = default;
    };
    // One step made the given way.
    Outcome step(solver::NodeLists::Passes passes) {
        lists.passes = passes;
        try {
            const NodeFault f = solver::explicit_step(*z, lists);
            return {f.kind, f.node, false};
        } catch (const fortio::ProgramStop&) {
            return {0, 0, true};
        }
    }
};

std::vector<std::uint32_t> bits(const model::Model& m, const model::Tab<float, model::MXNODE>& t) {
    std::vector<std::uint32_t> out;
    for (int i = 1; i <= m.NTOT; ++i) {
        std::uint32_t b;
        std::memcpy(&b, &t(i), sizeof b);
        out.push_back(b);
    }
    return out;
}

}  // namespace

// The explicit step and SS1 made across nodes (without the vector
// instructions, and with them on every vector target) give every bit of T and TNEW, the cursors,
// the sweeps and the fault the step made node after node in the order written gives: on blocks of
// every size (a few lanes, full, one over), networks whose temperatures the vector pass holds in
// registers or gathers, with variable conductors, on steps so long they leave the finite numbers,
// and with the nodes that cannot be balanced.
TEST(TransStep, ArrangedPassesGiveTheBitsOfTheWrittenOrder) {
    using Passes = solver::NodeLists::Passes;
    struct Case {
        const char* id;
        int ndiff, narith;
        float dt;
        int fault;
    };
    const Case cases[] = {
        {"one diffusion node", 1, 2, 0.01f, 0},
        {"a short block", 3, 3, 0.01f, 0},
        {"a block of five", 5, 1, 0.05f, 0},
        {"a full block", 16, 4, 0.01f, 0},
        {"one over a block", 17, 6, 0.02f, 0},
        {"blocks and a tail", 45, 20, 0.01f, 0},
        {"no arithmetic nodes", 40, 0, 0.01f, 0},
        {"a step too long", 33, 8, 1.0e6f, 0},
        {"more nodes than the registers hold", 240, 20, 0.01f, 0},
        {"all the nodes the registers hold", 200, 53, 0.01f, 0},
        {"a node with no conductor", 20, 9, 0.01f, 1},
        {"a heat no temperature balances", 36, 12, 0.01f, 2},
    };
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(std::string(c.id) + ", seed " + std::to_string(seed));
            RandomStep ref(seed, c.ndiff, c.narith, c.dt, c.fault);
            ref.vary();
            const RandomStep::Outcome want = ref.step(Passes::InOrder);
            if (c.fault != 0) EXPECT_NE(want.kind, NodeFault::None);
            // The portable pass, then the vector pass on every target this
            // processor runs.
            struct Way {
                Passes passes;
                const char* target;
            };
            std::vector<Way> ways{{Passes::Portable, ""}};
            for (solver::simd::Target t : solver::simd::available())
                ways.push_back({Passes::Arranged, solver::simd::name(t)});
            for (const Way& way : ways) {
                SCOPED_TRACE(way.target);
                ASSERT_EQ(solver::simd::choose(way.target), "");
                RandomStep got(seed, c.ndiff, c.narith, c.dt, c.fault);
                got.vary();
                EXPECT_TRUE(got.step(way.passes) == want);
                EXPECT_EQ(bits(got.m, got.m.T), bits(ref.m, ref.m.T));
                EXPECT_EQ(bits(got.m, got.m.TNEW), bits(ref.m, ref.m.TNEW));
                EXPECT_EQ(got.m.NLLIST, ref.m.NLLIST);
                EXPECT_EQ(got.m.NRLIST, ref.m.NRLIST);
                EXPECT_EQ(got.lists.sweeps, ref.lists.sweeps);
            }
        }
    }
    solver::simd::choose("");
}
