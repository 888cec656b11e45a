// Whole transient runs, menu entry 2 from the title screen to the quit (or
// to the stop the user asks for).  Each deck of tests/fixtures/TR*.INP is
// copied into a fresh folder and run through MAIN with a scripted console;
// root.OUT must equal the expected listing line by line, root.FIN and
// root.PLT the expected files byte for byte.
//
// The decks are built so that every step can be worked out exactly on paper
// in single precision: time steps, capacitances and conductances chosen so
// that a full step moves a node straight to its balance with the heat of
// that step (step / capacitance x conductance = 1), step lengths and times
// that are sums of powers of two, and the one step whose quotient
// step / capacitance is not exact (the DTIME/100 first step of an orbit that
// starts at 0) taken by a node already in balance.  The expected files were
// derived that way, line by line, never copied from a run.
//   TRHTR    two orbits from TSTART 12.5, plotted at a scale of 0.5: steps
//            cut short at plot times (50, 137.5) and output times (62.5,
//            150); a thermostat going full, off, off, in its band, off, then
//            held in its band for all of orbit 2; heating rates and heater
//            status in every printout; no repeated printout or plot block at
//            the orbit change; the smallest time constant shared by two
//            nodes (the later one is named); heater summary with a duty
//            cycle over the absolute time 200, TSTART included
//   TRARITH  one orbit from 0 with a time step twice the smallest time
//            constant (warning); a no-mass mount at the mean of the case and
//            the base; the 0.25 first step puts the later steps at 25.25,
//            50.25, ..., so a lamp switched on at 100.125 heats the case
//            from the step ending at 100.25 on
//   TRLOOP   the TRARITH network with a relaxation criterion below 1.0E-10,
//            which no sweep can meet: the question is answered 1 (30 more
//            sweeps), then 2, which stops the program with no final
//            temperatures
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

constexpr const char* kLoopQuestion = "DO YOU WANT TO LOOP ANOTHER 30 TIMES (1=Y/2=N)? ";

// What the transient header shows after one printout.
struct Progress {
    const char* orbit;  // I4
    const char* torb;   // E10.3
    const char* time;   // E10.3
};

struct Case {
    const char* id;
    const char* root;     // root.INP, expected root.OUT, root.FIN, root.PLT
    const char* answers;  // console lines after the root name
    int status;           // what MAIN returns
    bool plotted;         // root.PLT expected
    bool finished;        // the run reaches its end: root.FIN written, final display shown
    std::vector<Progress> progress;
    // The final display's records, (5(I6,F9.3)).
    std::vector<std::string> final_records;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"two orbits, heater, plot file",
         "TRHTR",
         "\n\n",  // RETURN at the final display, RETURN at the menu
         0,
         true,
         true,
         {{"   1", " 0.125E+02", " 0.125E+02"},
          {"   1", " 0.625E+02", " 0.625E+02"},
          {"   1", " 0.100E+03", " 0.100E+03"},
          {"   2", " 0.500E+02", " 0.150E+03"},
          {"   2", " 0.100E+03", " 0.200E+03"}},
         {"     1   21.250     2   10.000     3   40.000     4   40.000     9   10.000",
          "     8   40.000"}},
        {"no-mass node, step above CSGMIN, small first step",
         "TRARITH",
         "\n\n",
         0,
         false,
         true,
         {{"   1", " 0.000E+00", " 0.000E+00"},
          {"   1", " 0.100E+03", " 0.100E+03"},
          {"   1", " 0.200E+03", " 0.200E+03"}},
         {"    10   30.000    20   20.000    30   10.000"}},
        {"no-mass node that cannot converge, looped once then stopped",
         "TRLOOP",
         "1\n2\n",
         zef::fortio::kStopFatal,
         false,
         false,
         {{"   1", " 0.000E+00", " 0.000E+00"}},
         {}},
    };
    return all;
}

class TransientTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", kRunEpoch, 1); }
};

TEST_F(TransientTest, DecksGiveTheirListingsPlotsAndFinalTemperatures) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.id);
        const std::string root = c.root;
        TempFolder dir("transient");
        dir.fixture(root + ".INP");
        dir.enter();

        // RETURN on the title screen, entry 2, the root name, then the
        // case's answers.  The stream ends after them, so a question the
        // script does not expect ends the program instead of waiting.
        ScriptedProgram program("\n2\n" + root + "\n" + c.answers);
        EXPECT_EQ(program.run(), c.status);
        EXPECT_EQ(program.err.str(), "");

        const std::string expected = contents(fixture_path(root + ".OUT"));
        ASSERT_FALSE(expected.empty());
        expect_same_lines(root + ".OUT", expected, contents(dir / (root + ".OUT")));
        if (c.finished)
            expect_same_lines(root + ".FIN", contents(fixture_path(root + ".FIN")),
                              contents(dir / (root + ".FIN")));
        else
            EXPECT_FALSE(fs::exists(dir / (root + ".FIN")))
                << "a stopped run writes no final temperatures";
        if (c.plotted)
            expect_same_lines(root + ".PLT", contents(fixture_path(root + ".PLT")),
                              contents(dir / (root + ".PLT")));
        else
            EXPECT_FALSE(fs::exists(dir / (root + ".PLT")));

        const std::string s = program.screen.str();
        const int shown = c.finished ? 1 : 0;
        const struct {
            const char* text;
            int count;
        } texts[] = {
            {"*** Transient Analysis ***", 1},
            {"Orbit/Cycle:", 1},
            {"Time into orbit/cycle:", 1},
            {"Absolute problem time:", 1},
            {"Final Transient Temperatures", shown},
            {"Press RETURN to continue:", 1 + shown},  // the title screen, the final display
            {"Enter 1 - 8 : ", 1 + shown},             // the first menu, the menu after the run
            {kLoopQuestion, c.finished ? 0 : 2},
        };
        for (const auto& t : texts)
            EXPECT_EQ(occurrences(s, t.text), t.count) << "screen text [" << t.text << "]";

        // One progress display per printout, in the order of the listing.
        std::size_t from = 0;
        for (const Progress& p : c.progress) {
            const std::string display =
                kEsc + "06;44H" + p.orbit + kEsc + "08;30H" + p.torb + kEsc + "08;66H" + p.time;
            const auto at = s.find(display, from);
            EXPECT_NE(at, std::string::npos) << "progress display [" << display << "]";
            if (at != std::string::npos) from = at + display.size();
        }
        EXPECT_EQ(occurrences(s, kEsc + "08;30H"), static_cast<int>(c.progress.size()));

        // The final display's records, each on a new line (blank carriage
        // control) without its first column.
        for (const auto& r : c.final_records)
            EXPECT_EQ(occurrences(s, "\r\n" + r.substr(1)), 1) << "console record [" << r << "]";
    }
}

}  // namespace
