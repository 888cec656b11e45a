// The transient solver on small models built directly: the time step and
// its listing lines, the steps that land on output times, the small first
// step of an orbit that starts at 0, the orbits, the end of the run, and the
// runs it refuses or stops.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/solver.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

using namespace zef;
using model::Model;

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
