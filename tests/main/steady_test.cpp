// Whole steady-state runs, menu entry 1 from the title screen to the quit.
// Each deck of tests/fixtures/SS*.INP is copied into a fresh folder and run
// through MAIN with a scripted console; root.OUT must equal the expected
// listing line by line and root.FIN the expected file byte for byte.
//
// The decks are built so that every number can be worked out exactly on
// paper in single precision: integral absolute zeros, conductances, heats
// and table values that are powers of two or small sums of them, nodes
// numbered so that every pivot of the elimination is a single conductance,
// and radiation or louvers only on nodes that start at their steady
// temperature.  The expected listings were derived that way, field by field,
// never copied from a run.
//   SSLIN   linear tree: constant heats, a heat table, a switched power, a
//           variable conductor, a flow into a diffusion node and one into a
//           boundary node with a third node; converges in 2 iterations
//   SSLOUV  a scale whose zero lies 16 above absolute zero: fixed radiation,
//           two louver radiation conductors (one written space first, so its
//           second node controls it), a louver heat flux, a proportional
//           heater held inside its band
//   SSHTR   two thermostats relaxed iteration by iteration and a flow fed by
//           one of them, stopped at MAX ITERATIONS 3
//   SSFAHR  Fahrenheit deck listed in Celsius; the louver heat flux line
//           looks its table up at the Celsius temperature
// SSHTR is also run twice in one session: the heaters of the second run
// start from the applied powers and relaxation factors the first run left
// (expected SSHTR_2.OUT and SSHTR_2.FIN).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/scripted_program.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using zef::testing::contents;
using zef::testing::expect_same_lines;
using zef::testing::fixture_path;
using zef::testing::lines_of;
using zef::testing::occurrences;
using zef::testing::ScriptedProgram;
using zef::testing::TempFolder;

// 07/04/89 09:05:30 UTC, the run date and time of every expected listing.
constexpr const char* kRunEpoch = "615546330";

const std::string kEsc = "\x1b[";

// What the header line shows after one iteration: the count behind
// "Iteration: -->" and the signed largest change behind the difference label.
struct Progress {
    const char* iteration;  // I4
    const char* change;     // E10.3
};

struct Case {
    const char* id;
    const char* root;      // the deck root.INP
    const char* expected;  // expected <expected>.OUT and <expected>.FIN
    // Entry 1 on the same deck this many times in one session; the files
    // compared are those of the last run.
    int runs;
    std::vector<std::vector<Progress>> progress;  // per run
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        // Chip and board start 9 and 13 degrees above their steady values.
        {"linear tree", "SSLIN", "SSLIN", 1, {{{"   1", " 0.130E+02"}, {"   2", " 0.000E+00"}}}},
        // The detector rises from 32 to 48.
        {"radiation and louvers",
         "SSLOUV",
         "SSLOUV",
         1,
         {{{"   1", "-0.160E+02"}, {"   2", " 0.000E+00"}}}},
        // The can heater: 80 applied (40 C), then 60 (30 C), then 45 (22.5 C).
        {"heaters at the iteration limit",
         "SSHTR",
         "SSHTR",
         1,
         {{{"   1", "-0.300E+02"}, {"   2", " 0.100E+02"}, {"   3", " 0.750E+01"}}}},
        // Second run: both heaters start from their last applied powers, 48
        // and 45, with relaxation -0.25; full power demanded at 10 C reverses
        // both to 0.125, so 50 and 49.375 are applied at once.
        {"heaters carried into a second run",
         "SSHTR",
         "SSHTR_2",
         2,
         {{{"   1", "-0.300E+02"}, {"   2", " 0.100E+02"}, {"   3", " 0.750E+01"}},
          {{"   1", "-0.150E+02"}, {"   2", "-0.617E+01"}, {"   3", "-0.167E+01"}}}},
        // The motor rises from 70 F to 212 F (530 to 672 absolute).
        {"Fahrenheit listed in Celsius",
         "SSFAHR",
         "SSFAHR",
         1,
         {{{"   1", "-0.142E+03"}, {"   2", " 0.000E+00"}}}},
    };
    return all;
}

// The temperature lines of a listing: the records after the temperatures
// header and its two empty lines, up to the next empty or rule line.
std::vector<std::string> temperature_lines(const std::vector<std::string>& listing) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        if (listing[i].find("STEADY STATE TEMPERATURES") == std::string::npos) continue;
        for (std::size_t k = i + 3;
             k < listing.size() && !listing[k].empty() && listing[k].rfind(" -", 0) != 0; ++k)
            lines.push_back(listing[k]);
        break;
    }
    return lines;
}

class SteadyTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", kRunEpoch, 1); }
};

TEST_F(SteadyTest, DecksGiveTheirListingsAndFinalTemperatures) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.id);
        const std::string root = c.root;
        const std::string expected_root = c.expected;
        TempFolder dir("steady");
        dir.fixture(root + ".INP");
        dir.enter();

        // RETURN on the title screen; per run entry 1, the root name and
        // RETURN after the one page of temperatures; RETURN at the menu to
        // quit.
        std::string answers = "\n";
        for (int run = 0; run < c.runs; ++run) answers += "1\n" + root + "\n\n";
        ScriptedProgram program(answers + "\n");
        EXPECT_EQ(program.run(), 0);
        EXPECT_EQ(program.err.str(), "");

        const std::string expected = contents(fixture_path(expected_root + ".OUT"));
        ASSERT_FALSE(expected.empty());
        expect_same_lines(root + ".OUT", expected, contents(dir / (root + ".OUT")));
        expect_same_lines(root + ".FIN", contents(fixture_path(expected_root + ".FIN")),
                          contents(dir / (root + ".FIN")));
        EXPECT_FALSE(fs::exists(dir / (root + ".PLT")));

        const std::string s = program.screen.str();
        const struct {
            const char* text;
            int besides;  // shown once per run and this many times besides
        } texts[] = {
            {"*** STEADY STATE ANALYSIS ***", 0},
            {"Iteration: -->         Maximum Temperature Difference: -->", 0},
            {"Final Steady State Temperatures", 0},
            {"Writing output file ...Please wait...", 0},
            {"Press RETURN to continue:", 1},  // the one page of each run, the title screen
            {"Enter 1 - 8 : ", 1},             // the menu after each run, the first menu
        };
        for (const auto& t : texts)
            EXPECT_EQ(occurrences(s, t.text), c.runs + t.besides)
                << "screen text [" << t.text << "]";
        int iterations = 0;
        for (const auto& run : c.progress) {
            std::string shown;
            for (const Progress& p : run)
                shown += kEsc + "08;24H" + p.iteration + kEsc + "08;67H" + p.change;
            EXPECT_EQ(occurrences(s, shown), 1) << "iteration display [" << shown << "]";
            iterations += static_cast<int>(run.size());
        }
        EXPECT_EQ(occurrences(s, kEsc + "08;24H"), iterations);

        // The page shows the listing's temperature lines, each on a new line
        // (blank carriage control) without its first column.
        const auto temps = temperature_lines(lines_of(expected));
        EXPECT_FALSE(temps.empty());
        for (const auto& l : temps)
            EXPECT_EQ(occurrences(s, "\r\n" + l.substr(1)), 1) << "console line [" << l << "]";
    }
}

}  // namespace
