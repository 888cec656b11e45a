// Whole-program runs of decks that used to lose results or write what the
// program cannot read back: MAIN on a scripted console in a fresh folder,
// then every file the run wrote scanned or compared.
//   - a sweep of decks with zero, huge (1E38) and tiny (1E-38) values, zero
//     capacitances and steps far above the smallest time constant, through
//     both analyses: no file holds NaN or infinity text, and the final
//     temperatures and plot file hold no asterisks;
//   - decks whose first, shortened step of an orbit would pass the first
//     plot or output time: they run, and the plot file's times are exactly
//     the plot times;
//   - values too wide for their F fields in the final temperatures and plot
//     file read back by the initial temperatures reader and entries 4, 5
//     and 6;
//   - reader errors with their listing lines;
//   - the screen of a steady state stopped at its iteration limit and of a
//     transient stepping above the smallest time constant.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/scripted_program.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using zef::testing::contents;
using zef::testing::fixture_path;
using zef::testing::lines_of;
using zef::testing::occurrences;
using zef::testing::ScriptedProgram;
using zef::testing::TempFolder;
using Lines = std::vector<std::string>;

const std::string kEsc = "\x1b[";
const fs::path kSource = ZEF_SOURCE_DIR;

std::string right(const std::string& v, std::size_t w) {
    return v.size() >= w ? v : std::string(w - v.size(), ' ') + v;
}

std::string fields(const Lines& values, std::size_t w) {
    std::string r;
    for (const auto& v : values) r += right(v, w);
    return r;
}

std::string node(int number, const std::string& temp, const std::string& cap,
                 const std::string& name) {
    return right(std::to_string(number), 5) + right(temp, 10) + right(cap, 10) + name;
}

// A small model of every block: two diffusion nodes, a no-mass bracket and
// a boundary, a thermostat, radiation, conductors, a heat table and a
// switched power.  A case changes the parts it is about.
struct Deck {
    // TSTART, TSTOP, OUTINT, SIGMA, TABS, RELAX, SSCRIT, FLDAMP
    Lines control1 = {"0.0", "3600.0", "600.0", "5.67E-8", "-273.15", "0.01", "0.001", "0.0"};
    // PLTINT, PLTSCL, DTIME
    Lines control2 = {"300.0", "0.0", "0.0"};
    // SOLUTION MODE, initial temperatures, I/O conversion, orbits, heating
    // rate print, heater print, MAX ITERATIONS
    Lines flags = {"1", "0", "0", "1", "0", "0", "0"};
    Lines nodes = {node(1, "20.0", "500.0", "PLATE"), node(2, "20.0", "300.0", "CARD"),
                   node(3, "20.0", "0.0", "BRACKET"), node(-4, "-10.0", "0.0", "STRUCTURE")};
    Lines heaters = {"    2    2 1.000E+01 0.000E+00 1.500E+01 5.000E+00CARD HEATER"};
    Lines radiation = {"    1    4 0.200E+00"};
    Lines linear = {"    1    2 1.500E+00    1    3 2.000E+00    3    4 1.200E+00"};
    Lines variables;
    Lines arrays;  // the count record and the arrays, without the terminator
    Lines times = {"    3", "       0.0    1800.0    3600.0"};
    Lines heating = {"    2       1.0       5.0CARD", "    1       1.0       0.0SUN",
                     "      20.0      40.0      20.0"};
    Lines powers = {"    2       8.0       1.0       0.0    1800.0    3600.0TRANSMITTER"};

    std::string text() const {
        const std::string end = "2222222222\n";
        std::string t = "SOUNDNESS DECK\n" + end + fields(control1, 10) + "\n" +
                        fields(control2, 10) + fields(flags, 5) + "\n" + end;
        auto block = [&](const Lines& records) {
            for (const auto& r : records) t += r + "\n";
            t += end;
        };
        block(nodes);
        block(heaters);
        block(radiation);
        block(linear);
        block({});  // flow conductors
        block(variables);
        block(arrays);
        if (times.empty())
            t += end;
        else
            block(times);
        block(heating);
        block(powers);
        return t;
    }
};

// One run of the program in a fresh folder.
struct Session {
    int status = 0;
    std::string screen, err;
    std::map<std::string, std::string> files;  // every file in the folder after the run

    const std::string& file(const std::string& name) const {
        static const std::string none;
        const auto it = files.find(name);
        return it == files.end() ? none : it->second;
    }
};

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", "615546330", 1); }

    // Clears the folder and writes the given files into it.
    void fresh(const std::map<std::string, std::string>& files) {
        dir_.clear();
        for (const auto& [name, text] : files) dir_.put(name, text);
    }

    // The program on the console lines (after RETURN at the title screen);
    // the end of the lines ends the session.
    Session run(const std::string& answers) {
        dir_.enter();
        ScriptedProgram program("\n" + answers);
        Session r;
        r.status = program.run();
        program.z.reset();
        r.screen = program.screen.str();
        r.err = program.err.str();
        for (const auto& e : fs::directory_iterator(dir_.path()))
            r.files[e.path().filename().string()] = contents(e.path());
        dir_.leave();
        return r;
    }

    // Entry 1 or 2 on the deck D.INP.
    Session analyse(const Deck& d, int entry, const std::string& more = "") {
        fresh({{"D.INP", d.text()}});
        return run(std::to_string(entry) + "\nD\n" + more);
    }

    TempFolder dir_{"faults"};
};

// How often the listing holds the text.
[[maybe_unused]] int listed(const Session& r, const std::string& text) {
    return occurrences(r.file("D.OUT"), text);
}

void expect_no_garbage(const Session& r) {
    EXPECT_NE(r.status, 4) << r.err;
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
    EXPECT_FALSE(r.files.empty());
    for (const auto& [name, text] : r.files) {
        SCOPED_TRACE(name);
        for (const char* bad : {"NaN", "Inf", "nan", "inf"})
            EXPECT_EQ(text.find(bad), std::string::npos) << bad;
        const std::string ext = name.substr(name.size() - 4);
        if (ext == ".FIN" || ext == ".PLT") EXPECT_EQ(text.find('*'), std::string::npos) << text;
    }
    EXPECT_EQ(r.screen.find("NaN"), std::string::npos);
    EXPECT_EQ(r.screen.find("Infinity"), std::string::npos);
}

TEST_F(FaultTest, SweepOfExtremeDecksWritesNoGarbage) {
    struct Case {
        const char* id;
        std::function<void(Deck&)> change;
    };
    const Case cases[] = {
        {"the deck as it is", [](Deck&) {}},
        {"every control value 0", [](Deck& d) { d.control1.assign(8, "0.0"); }},
        {"huge capacitance", [](Deck& d) { d.nodes[0] = node(1, "20.0", "1.0E38", "PLATE"); }},
        {"tiny capacitance", [](Deck& d) { d.nodes[0] = node(1, "20.0", "1.0E-38", "PLATE"); }},
        {"zero capacitances",
         [](Deck& d) {
             d.nodes = {node(1, "20.0", "0.0", "PLATE"), node(2, "20.0", "0.0", "CARD"),
                        node(3, "20.0", "0.0", "BRACKET"), node(-4, "-10.0", "0.0", "STRUCTURE")};
             d.heaters.clear();
         }},
        {"huge conductances",
         [](Deck& d) { d.linear = {"    1    2   1.0E38    1    3   1.0E38    3    4   1.0E38"}; }},
        {"tiny conductances",
         [](Deck& d) {
             d.linear = {"    1    2  1.0E-38    1    3  1.0E-38    3    4  1.0E-38"};
             d.radiation = {"    1    4  1.0E-38"};
         }},
        {"huge radiation and sigma",
         [](Deck& d) {
             d.control1[3] = "1.0E38";
             d.radiation = {"    1    4   1.0E38"};
         }},
        {"huge heat times huge multiplier",
         [](Deck& d) { d.heating[0] = "    2    1.0E38    1.0E38CARD"; }},
        {"huge heat", [](Deck& d) { d.heating[0] = "    2       1.0    1.0E38CARD"; }},
        {"huge heat table",
         [](Deck& d) {
             d.heating = {"    1    1.0E38       0.0SUN", "    3.0E38    3.0E38    3.0E38"};
         }},
        {"huge power times huge multiplier",
         [](Deck& d) {
             d.powers = {"    2    1.0E38    1.0E38       0.0    1800.0    3600.0TRANSMITTER"};
         }},
        {"huge temperature and absolute zero",
         [](Deck& d) {
             d.control1[4] = "-3.0E38";
             d.nodes[0] = node(1, "3.0E38", "500.0", "PLATE");
         }},
        {"huge heater temperatures",
         [](Deck& d) {
             d.heaters = {"    2    2    1.0E38    1.0E38    1.0E38    1.0E38CARD HEATER"};
         }},
        {"huge times",
         [](Deck& d) {
             d.control1[1] = "3.0E38";
             d.times = {"    2", "       0.0    3.0E38"};
             d.heating = {"    1       1.0       0.0SUN", "      20.0      20.0"};
             d.powers.clear();
         }},
        {"huge intervals",
         [](Deck& d) {
             d.control1[2] = "1.0E38";
             d.control2[0] = "1.0E38";
         }},
        {"tiny intervals",
         [](Deck& d) {
             d.control1[2] = "1.0E-38";
             d.control2[0] = "1.0E-38";
         }},
        {"step far above the smallest time constant", [](Deck& d) { d.control2[2] = "1000000.0"; }},
        {"an unstable step over many steps",
         [](Deck& d) {
             d.control1[1] = "1.0E8";
             d.control1[2] = "1.0E8";
             d.control2 = {"0.0", "0.0", "1000000.0"};
             d.times = {"    2", "       0.0     1.0E8"};
             d.heating = {"    1       1.0       0.0SUN", "      20.0      20.0"};
             d.powers.clear();
         }},
        {"huge step", [](Deck& d) { d.control2[2] = "1.0E38"; }},
        {"tiny step", [](Deck& d) { d.control2[2] = "1.0E-38"; }},
        {"huge plot scale", [](Deck& d) { d.control2[1] = "1.0E38"; }},
        {"negative orbits", [](Deck& d) { d.flags[3] = "-2"; }},
        {"a long run at plot scale 1",
         [](Deck& d) {
             d.control1[1] = "200000.0";
             d.control1[2] = "50000.0";
             d.control2[0] = "100000.0";
             d.times = {"    3", "       0.0  100000.0  200000.0"};
             d.powers.clear();
         }},
        {"a steady state that diverges",
         [](Deck& d) {
             d.flags[6] = "2";
             d.heating[0] = "    2       1.0    1.0E20CARD";
         }},
    };
    for (const Case& c : cases) {
        Deck d;
        c.change(d);
        for (int entry : {1, 2}) {
            SCOPED_TRACE(std::string(c.id) + ", entry " + std::to_string(entry));
            expect_no_garbage(analyse(d, entry));
        }
    }
}

}  // namespace

namespace {

// The example deck with some of its fields replaced: (line, column, text).
std::string example(const std::vector<std::tuple<int, std::size_t, std::string>>& edits) {
    Lines lines = lines_of(contents(kSource / "examples" / "BOX.INP"));
    for (const auto& [line, column, text] : edits)
        lines[static_cast<std::size_t>(line - 1)].replace(column - 1, text.size(), text);
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
}

// The time lines of a plot file, (2X,F9.3) after the three header lines.
Lines plot_times(const std::string& plot) {
    const Lines lines = lines_of(plot);
    Lines times;
    for (std::size_t i = 3; i < lines.size(); ++i)
        if (lines[i].size() == 11) times.push_back(lines[i]);
    return times;
}

std::string f9_3(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "  %9.3f", t);
    return buf;
}

}  // namespace

// The first step of an orbit is a hundredth of the time step; it used to
// pass a first plot or output time that came sooner, and every later step
// was cut back to that time.  Both decks run to their end, and every plot
// time is a time line of the plot file.
TEST_F(FaultTest, FirstStepEndsOnTheFirstPlotOrOutputTime) {
    struct Case {
        const char* id;
        std::string deck;
        double interval;  // plotting interval
    };
    const Case cases[] = {
        {"plotting interval 0.5", example({{22, 1, "       0.5"}}), 0.5},
        {"capacitances times 1000, output interval 60",
         example({{21, 21, "      60.0"},
                  {24, 16, "  500000.0"},
                  {25, 16, "  300000.0"},
                  {26, 16, "  200000.0"}}),
         300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        fresh({{"BOX.INP", c.deck}});
        const Session r = run("2\nBOX\n\n");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string& out = r.file("BOX.OUT");
        EXPECT_EQ(occurrences(out, "NO LONGER ADVANCES"), 0);
        EXPECT_EQ(occurrences(out, "<<<<< END OF JOB >>>>>"), 1);
        EXPECT_FALSE(r.file("BOX.FIN").empty());
        // Two orbits of 5400 s: the problem time runs on to 10800.
        const Lines times = plot_times(r.file("BOX.PLT"));
        const auto blocks = static_cast<std::size_t>(10800.0 / c.interval) + 1;
        ASSERT_EQ(times.size(), blocks);
        for (std::size_t k = 0; k < blocks; k += 1 + blocks / 500) {
            SCOPED_TRACE("block " + std::to_string(k));
            EXPECT_EQ(times[k], f9_3(static_cast<double>(k) * c.interval));
        }
        EXPECT_EQ(times.back(), f9_3(10800.0));
    }
}

// Values too wide for the F fields of the final temperatures, the plot
// file and the column file keep their width with fewer decimals or in E
// form; the initial temperatures reader and entries 4, 5 and 6 read them.
TEST_F(FaultTest, ValuesTooWideForTheirFieldsReadBack) {
    // Two nodes heated far above 1000000 through small conductances, so the
    // final temperatures do not fit F10.3.
    Deck hot;
    hot.control1[6] = "10000.0";  // S.S. CRITERIA
    hot.nodes = {node(1, "20.0", "500.0", "PLATE"), node(2, "20.0", "300.0", "CARD"),
                 node(-4, "-10.0", "0.0", "STRUCTURE")};
    hot.heaters.clear();
    hot.radiation.clear();
    hot.linear = {"    1    2 1.000E+00    2    4 1.000E-03"};
    hot.times.clear();
    hot.heating = {"    1       1.0   10000.0PLATE"};
    hot.powers.clear();
    fresh({{"HOT.INP", hot.text()}});
    Session r = run("1\nHOT\n\n\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // About 1.001E+07 and 1.000E+07: F10.1 and F10.2 keep the width.
    const std::string fin = r.file("HOT.FIN");
    ASSERT_EQ(lines_of(fin).size(), 1u);
    EXPECT_EQ(lines_of(fin)[0].size(), 45u);
    EXPECT_EQ(fin.find('*'), std::string::npos);
    EXPECT_EQ(fin.substr(5, 3), "100") << fin;
    EXPECT_EQ(fin.substr(13, 2), ".0") << fin;
    EXPECT_EQ(fin.substr(27, 3), ".00") << fin;
    const std::string steady_listing = r.file("HOT.OUT");
    EXPECT_NE(steady_listing.find(" AFTER   2 ITERATIONS"), std::string::npos);

    // The same deck from those temperatures: the first iteration changes
    // them by less than the criterion.
    Deck restart = hot;
    restart.flags[1] = "1";
    fresh({{"START.FIN", fin}, {"HOT.INP", restart.text()}});
    r = run("1\nHOT\nSTART.FIN\n\n\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.file("HOT.OUT").find("*** INITIAL TEMPERATURES HAVE BEEN LOADED FROM START.FIN"),
              std::string::npos);
    EXPECT_NE(r.file("HOT.OUT").find(" AFTER   1 ITERATIONS"), std::string::npos)
        << r.file("HOT.OUT");

    // Entry 4 reads every node of the file; its report, for people, keeps
    // the asterisks of its own F10.3 columns.
    fresh({{"HOT.FIN", fin}});
    r = run("4\nOUT.RPT\nn\n1\nHOT.FIN\n1,4\n\n\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.screen.find("cannot be read"), std::string::npos);
    for (const char* row :
         {"\n         1  **********", "\n         2  **********", "\n         4     -10.000"})
        EXPECT_EQ(occurrences(r.file("OUT.RPT"), row), 1) << row << "\n" << r.file("OUT.RPT");

    // A transient past 100000 s at plot scale 1: time lines of F9.3 that
    // lose a decimal, columns of F10.4 that lose one too.
    Deck slow;
    slow.control1[1] = "200000.0";
    slow.control1[2] = "100000.0";
    slow.control2[0] = "100000.0";
    slow.times = {"    3", "       0.0  100000.0  200000.0"};
    slow.powers.clear();
    fresh({{"SLOW.INP", slow.text()}});
    r = run("2\nSLOW\n\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string plot = r.file("SLOW.PLT");
    EXPECT_EQ(plot_times(plot), (Lines{"      0.000", "  100000.00", "  200000.00"}));
    EXPECT_NE(lines_of(plot)[2].find("   100000.0000"), std::string::npos);

    fresh({{"SLOW.PLT", plot}});
    r = run("5\nSLOW\nREPORT.TXT\nn\n1,4\n\n\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.screen.find("cannot be read"), std::string::npos);
    EXPECT_NE(r.file("REPORT.TXT").find("200000.0000"), std::string::npos) << r.file("REPORT.TXT");

    fresh({{"SLOW.PLT", plot}});
    r = run("6\nSLOW\nCOLS\nn\n1,1\n\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.screen.find("cannot be read"), std::string::npos);
    const Lines rows = lines_of(r.file("COLS.PRN"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "         0         1");
    EXPECT_EQ(rows[1].substr(0, 10), "    0.0000");
    EXPECT_EQ(rows[2].substr(0, 10), "100000.000");
    EXPECT_EQ(rows[3].substr(0, 10), "200000.000");
}

// Reader errors: the listing lines, and a run that does not start.
TEST_F(FaultTest, ReaderErrorsAreListed) {
    const Lines one_array = {
        "    1", "CONDUCTANCE AGAINST TEMPERATURE",
        "    -100.0       0.0     100.0     200.0     300.0     400.0     500.0     600.0",
        "       1.0       1.0       1.0       1.0       1.0       1.0       1.0       1.0"};
    struct Case {
        const char* id;
        int entry;
        std::function<void(Deck&)> change;
        Lines listed;      // each listed once
        Lines not_listed;  // none of these
    };
    const Case cases[] = {
        {"negative number of orbits",
         2,
         [](Deck& d) { d.flags[3] = "-2"; },
         {"\n *** ERROR ---> NUMBER OF ORBITS CANNOT BE NEGATIVE\n"},
         {}},
        {"two equal time points, transient",
         2,
         [](Deck& d) { d.times[1] = "       0.0    1800.0    1800.0"; },
         {"\n *** ERROR ---> TIME POINTS MUST INCREASE\n"},
         {}},
        {"time points going back, steady state",
         1,
         [](Deck& d) { d.times[1] = "       0.0    1800.0     900.0"; },
         {"\n *** ERROR ---> TIME POINTS MUST INCREASE\n"},
         {}},
        {"VARR on an unknown node in a fresh program",
         1,
         [&](Deck& d) {
             d.variables = {" VARR    1    1   99 1.000E+00"};
             d.arrays = one_array;
         },
         {" *** ERROR --->   99 NOT FOUND IN NODE DATA"},
         {"IS NOT IN THE ARRAY DATA"}},
        {"VARG on an unknown node naming a missing array",
         1,
         [&](Deck& d) {
             d.variables = {" VARG    2    1   99 1.000E+00"};
             d.arrays = one_array;
         },
         {" *** ERROR --->   99 NOT FOUND IN NODE DATA",
          " *** ERROR ---> VARG ARRAY    2 IS NOT IN THE ARRAY DATA"},
         {}},
        {"switched power on an unknown node",
         2,
         [](Deck& d) {
             d.powers = {"   99       8.0       1.0       0.0    1800.0    3600.0LOST",
                         "    2       8.0       1.0       0.0    1800.0    3600.0TRANSMITTER"};
         },
         {" ELECTRICAL POWERS:", " *** ERROR --->   99 NOT FOUND IN NODE DATA"},
         {}},
        {"power average beyond single precision",
         1,
         [](Deck& d) { d.powers = {"    2    1.0E38    1.0E38       0.0    1800.0    3600.0TX"}; },
         {"\n     2 0.100E+39******** 0.000E+00 0.180E+04 0.360E+04           TX          \n",
          "\n *** ERROR ---> ELECTRICAL POWER OF NODE     2 GIVES A VALUE BEYOND SINGLE "
          "PRECISION\n"},
         {}},
        {"heat table average beyond single precision",
         1,
         [](Deck& d) {
             d.heating = {"    1    1.0E38       0.0SUN", "      20.0      40.0      20.0"};
         },
         {"\n     1 0.1000E+39 ORBITAL AVG HEAT=           SUN                             \n",
          "\n *** ERROR ---> HEATING RECORD OF NODE     1 GIVES A VALUE BEYOND SINGLE PRECISION\n"},
         {}},
        {"constant heat beyond single precision",
         2,
         [](Deck& d) { d.heating[0] = "    2    1.0E38    1.0E38CARD"; },
         {"\n *** ERROR ---> HEATING RECORD OF NODE     2 GIVES A VALUE BEYOND SINGLE PRECISION\n"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Deck d;
        c.change(d);
        const Session r = analyse(d, c.entry, "\n");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string& out = r.file("D.OUT");
        for (const auto& l : c.listed)
            EXPECT_EQ(occurrences(out, l), 1) << "[" << l << "]\n" << out;
        for (const auto& l : c.not_listed) EXPECT_EQ(occurrences(out, l), 0) << "[" << l << "]";
        EXPECT_EQ(occurrences(out, " **** FATAL ERROR(S) IN INPUT FILE - RUN  TERMINATED ***"), 1);
        EXPECT_EQ(r.file("D.FIN"), "");
        EXPECT_EQ(out.find("Inf"), std::string::npos);
    }
}

// A VARR record on an unknown node lists the same errors in a fresh program
// and after a deck whose VARR record was read in full.
TEST_F(FaultTest, UnknownVarrNodeListsTheSameAfterAnotherDeck) {
    const Lines one_array = {
        "    1", "CONDUCTANCE AGAINST TEMPERATURE",
        "    -100.0       0.0     100.0     200.0     300.0     400.0     500.0     600.0",
        "       1.0       1.0       1.0       1.0       1.0       1.0       1.0       1.0"};
    Deck good, lost;
    good.variables = {" VARR    1    1    2 1.000E+00"};
    good.arrays = one_array;
    good.times[1] = "       0.0    1800.0    1800.0";  // rejected after the VARR record
    lost.variables = {" VARR    1    1   99 1.000E+00"};
    lost.arrays = one_array;
    fresh({{"LOST.INP", lost.text()}});
    const std::string fresh_listing = run("1\nLOST\n\n").file("LOST.OUT");
    fresh({{"GOOD.INP", good.text()}, {"LOST.INP", lost.text()}});
    const Session r = run("1\nGOOD\n\n1\nLOST\n\n");
    EXPECT_EQ(r.file("LOST.OUT"), fresh_listing);
    EXPECT_EQ(occurrences(fresh_listing, "IS NOT IN THE ARRAY DATA"), 0);
}

// The screen: "NOT CONVERGED" below the iteration count of a steady state
// stopped at MAX ITERATIONS, before the final temperatures; the time step
// warning on the free row 4 of the transient screen.
TEST_F(FaultTest, ScreenSaysNotConvergedAndTimeStepWarning) {
    const struct {
        const char* id;
        const char* root;
        int entry;
        std::string shown;  // "" when the message must not be shown
        const char* message;
    } cases[] = {
        {"stopped at MAX ITERATIONS 3", "SSHTR", 1,
         kEsc + "08;24H   3" + kEsc + "08;67H 0.750E+01" + kEsc + "09;24HNOT CONVERGED" + kEsc +
             "0m" + kEsc + "10;25HFinal Steady State Temperatures",
         "NOT CONVERGED"},
        {"converged", "SSLIN", 1, "", "NOT CONVERGED"},
        {"time step above CSGMIN", "TRARITH", 2,
         kEsc + "08;43HAbsolute problem time:" + kEsc +
             "04;12H*** WARNING ---> THE TIME STEP USED IS GREATER THAN CSGMIN" + kEsc + "7m" +
             kEsc + "06;44H   1",
         "WARNING"},
        {"time step within CSGMIN", "TRHTR", 2, "", "WARNING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string root = c.root;
        fresh({{root + ".INP", contents(fixture_path(root + ".INP"))}});
        const Session r = run(std::to_string(c.entry) + "\n" + root + "\n\n\n");
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.shown.empty()) {
            EXPECT_EQ(occurrences(r.screen, c.message), 0);
        } else {
            EXPECT_EQ(occurrences(r.screen, c.shown), 1);
            EXPECT_EQ(occurrences(r.screen, c.message), 1);
        }
    }
}
