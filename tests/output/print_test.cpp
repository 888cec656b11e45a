// The transient printout: a whole printout worked out from its record
// layouts, what a printout holds for each combination of the print flags and
// IOCONV, the printouts that are not repeated, and the final console display
// with its pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/screen_model.h"
#include "output/output.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

using namespace zef;
using namespace zef::model;

namespace {

using Lines = std::vector<std::string>;

struct Fixture : zef::testing::ScriptedZef {
    zef::testing::TempFolder dir{"print"};

    // answers: the console input, one line per answer.
    explicit Fixture(const std::string& answers = "") : ScriptedZef(answers) {
        clear_for_input(m);
        m.SIGMA = 1.0f;
        m.NORBIT = 1;
        m.IORBIT = 1;
        if (z->units.open(m.LUOUT, (dir / "t.out").string(), fortio::Status::Replace) != 0)
            ADD_FAILURE() << "listing not opened";
    }

    // Diffusion nodes with their numbers and temperatures on the deck's
    // scale; the model holds them absolute.
    void nodes(std::initializer_list<std::pair<int, float>> list) {
        m.NTOT = 0;
        for (auto [num, t] : list) {
            ++m.NTOT;
            m.NODNUM(m.NTOT) = num;
            m.T(m.NTOT) = t - m.TABS;
        }
        m.NDIFF = m.NACT = m.NTOT;
    }

    Lines listing() {
        z->units.close(m.LUOUT);
        return dir.lines("t.out");
    }
};

using zef::testing::expect_lines;
using zef::testing::occurrences;

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}
std::string repeat(int n, char c) {
    return std::string(static_cast<std::size_t>(n), c);
}

// The screen as it stood just after the n-th "Press RETURN" prompt (all of
// it when n is 0).
test::ScreenModel screen_after_prompt(const std::string& bytes, int n) {
    const std::string prompt = "Press RETURN to continue:";
    std::size_t end = bytes.size();
    if (n > 0) {
        std::size_t p = 0;
        for (int k = 0; k < n; ++k) {
            p = bytes.find(prompt, k == 0 ? 0 : p + 1);
            if (p == std::string::npos) {
                ADD_FAILURE() << "prompt " << n << " not found";
                break;
            }
        }
        if (p != std::string::npos) end = p + prompt.size();
    }
    test::ScreenModel s;
    s.feed(std::string_view(bytes).substr(0, end));
    return s;
}

}  // namespace

// Five nodes, deck temperatures in Fahrenheit (TABS -460) printed in
// Celsius under IOCONV 2: 212 -> 100, 50 -> 10, 32 -> 0, -40 -> -40,
// 14 -> -10.  Heat loads, two heaters, one louver flux table and one louver
// radiation conductor, orbit 1 of 2 at 50 into the orbit, 150 absolute.
//   flux table 1 on node 22 (50 F): 10 at time 0, 30 at time 100, so 20 at
//     50; array 1 holds 0.25 everywhere in range, so the louver heat is 5
//   radiation conductor 1 between nodes 1 and 22220, area 2, controlled
//     through array 1 as well: 0.25 and a conductance of 0.5
// A short last line of four-pair records ends with the blank of the next
// pair's 1X, which is written before the list is found empty.
TEST(Print, WholePrintoutWithRatesHeatersAndLouvers) {
    Fixture f;
    Model& m = f.m;
    m.TABS = -460.0f;
    m.IOCONV = 2;
    m.IPRQ = 1;
    m.IPRHTR = 1;
    f.nodes({{1, 212.0f}, {22, 50.0f}, {333, 32.0f}, {4444, -40.0f}, {22220, 14.0f}});
    const float q[] = {1.5f, -0.25f, 0.0f, 1234.5f, 1.0e-5f};
    for (int i = 1; i <= 5; ++i) m.Q(i) = q[i - 1];
    m.NHTR = 2;
    m.HTRNOD(1) = 1;
    m.HTQ(1) = 12.5f;
    m.HTRNOD(2) = 3;
    m.HTQ(2) = -0.5f;
    m.ARRX(1, 1) = 1000.0f;
    m.ARRY(1, 1) = 0.25f;
    m.NFLUX = 1;
    m.NVARQ = 1;
    m.VQARR(1) = 1;
    m.FLXNOD(1) = 2;
    m.NTIMES = 2;
    m.TIMES(1) = 0.0f;
    m.TIMES(2) = 100.0f;
    m.FLXQ(1, 1) = 10.0f;
    m.FLXQ(1, 2) = 30.0f;
    m.NRAD = 1;
    m.RADA(1) = 1;
    m.RADB(1) = 5;
    m.GRAD(1) = 7.0f;
    m.NVARR = 1;
    m.VRSLOT(1) = 1;
    m.VRARR(1) = 1;
    m.VRMULT(1) = 2.0f;
    m.IORBIT = 1;
    m.NORBIT = 2;
    m.TORB = 50.0f;
    m.TSTOP = 50.0f;  // the end of orbit 1: no final display before the last orbit
    m.DTIME = 10.0f;
    m.TIME = 150.0f;
    m.TNXOUT = 50.0f;
    m.OUTINT = 25.0f;

    output::PRINT(*f.z);

    const std::string box = blanks(27);
    expect_lines(f.listing(),
                 {
                     "",
                     "",
                     "",
                     " Orbit 1  Orbit Time = 0.500E+02  Absolute Problem Time = 0.150E+03",
                     " " + repeat(75, '='),
                     "     1    100.000    22     10.000   333      0.000  4444    -40.000",
                     " 22220    -10.000 ",
                     "",
                     " " + repeat(25, '-') + " IMPRESSED HEATING RATES " + repeat(25, '-'),
                     "",
                     "     1  0.150E+01    22 -0.250E+00   333  0.000E+00  4444  0.123E+04",
                     " 22220  0.100E-04 ",
                     "",
                     box + ":::::::::::::::::::::::::",
                     box + ":     HEATER STATUS     :",
                     box + ":-----------------------:",
                     box + ": HEATER        POWER   :",
                     box + ":  NODE         LEVEL   :",
                     box + ":                       :",
                     box + ":     1       0.125E+02 :",
                     box + ":   333      -0.500E+00 :",
                     box + ":::::::::::::::::::::::::",
                     "",
                     "",
                     " " + repeat(27, '-') + " LOUVER HEAT FLUXES " + repeat(29, '-'),
                     "   QTABLE    LOUVER NODE    TEMPERATURE     MULTIPLIER     HEAT FLUX",
                     "",
                     "      1           22         0.500E+02       0.250E+00     0.500E+01",
                     "",
                     " " + repeat(22, '-') + " LOUVER RADIATION CONDUCTORS " + repeat(24, '-'),
                     "       from NODE    to NODE       AREA       MULTIPLIER        RAD",
                     "",
                     "              1     22220      0.200E+01      0.250E+00      0.500E+00",
                 });
    EXPECT_EQ(f.screen.str(),
              "\x1b[7m\x1b[06;44H   1\x1b[08;30H 0.500E+02\x1b[08;66H 0.150E+03\x1b[0m");
    EXPECT_EQ(m.TNXOUT, 75.0f);
    EXPECT_EQ(m.TNXPR, 150.0f);
    EXPECT_EQ(m.T(1), 672.0f);  // printed in Celsius, held absolute
    EXPECT_EQ(m.Q(2), -0.25f);  // the louver listing adds nothing
    EXPECT_EQ(m.GRAD(1), 7.0f);
}

// One node at 212 on the deck's scale (TABS -460), a heater on it.  The
// heating rates need IPRQ; the heater box needs both IPRHTR and a heater;
// any non-zero IOCONV prints Celsius.
TEST(Print, WhatAPrintoutHolds) {
    struct Case {
        const char* id;
        int iprq, iprhtr, nhtr, ioconv;
        bool rates, heaters;
        const char* temperature;
    };
    const Case cases[] = {
        {"no flags", 0, 0, 1, 0, false, false, "     7    212.000 "},
        {"heating rates only", 1, 0, 1, 0, true, false, "     7    212.000 "},
        {"heater status asked, no heaters", 0, 1, 0, 0, false, false, "     7    212.000 "},
        {"heater status", 0, 1, 1, 0, false, true, "     7    212.000 "},
        {"Celsius for IOCONV 1", 0, 0, 1, 1, false, false, "     7    100.000 "},
        {"Celsius for IOCONV -1", 0, 0, 1, -1, false, false, "     7    100.000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f;
        Model& m = f.m;
        m.TABS = -460.0f;
        f.nodes({{7, 212.0f}});
        m.Q(1) = 2.0f;
        m.NHTR = c.nhtr;
        m.HTRNOD(1) = 1;
        m.HTQ(1) = 3.0f;
        m.IPRQ = c.iprq;
        m.IPRHTR = c.iprhtr;
        m.IOCONV = c.ioconv;
        m.TORB = 0.0f;
        m.TIME = 0.0f;
        m.TSTOP = 100.0f;
        m.DTIME = 1.0f;

        output::PRINT(*f.z);

        Lines want = {"",
                      "",
                      "",
                      " Orbit 1  Orbit Time = 0.000E+00  Absolute Problem Time = 0.000E+00",
                      " " + repeat(75, '='),
                      c.temperature};
        if (c.rates) {
            want.insert(want.end(),
                        {"", " " + repeat(25, '-') + " IMPRESSED HEATING RATES " + repeat(25, '-'),
                         "", "     7  0.200E+01 "});
        }
        if (c.heaters) {
            const std::string box = blanks(27);
            want.insert(want.end(),
                        {"", box + ":::::::::::::::::::::::::", box + ":     HEATER STATUS     :",
                         box + ":-----------------------:", box + ": HEATER        POWER   :",
                         box + ":  NODE         LEVEL   :", box + ":                       :",
                         box + ":     7       0.300E+01 :", box + ":::::::::::::::::::::::::", ""});
        }
        expect_lines(f.listing(), want);
    }
}

// TNXOUT always advances by OUTINT; the printout is made unless TIME equals
// the time of the last one, which the input reader sets to 10000.0.
TEST(Print, RepeatedTimesAreNotPrinted) {
    struct Case {
        const char* id;
        float last, time;
        bool printed;
    };
    const Case cases[] = {
        {"start of orbit 2 at the time of the last printout", 150.0f, 150.0f, false},
        {"first printout at 10000.0", 10000.0f, 10000.0f, false},
        {"first printout at another time", 10000.0f, 9999.5f, true},
        {"a later time", 150.0f, 150.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f;
        Model& m = f.m;
        f.nodes({{1, 20.0f}});
        m.TNXPR = c.last;
        m.TIME = c.time;
        m.TNXOUT = 40.0f;
        m.OUTINT = 20.0f;
        m.TSTOP = 100.0f;
        m.DTIME = 1.0f;

        output::PRINT(*f.z);

        EXPECT_EQ(m.TNXOUT, 60.0f);
        EXPECT_EQ(m.TNXPR, c.printed ? c.time : c.last);
        EXPECT_EQ(f.listing().empty(), !c.printed);
        EXPECT_EQ(f.screen.str().empty(), !c.printed);
    }
}

// The final display belongs to the last orbit's output at TSTOP: TORB must
// lie strictly within DTIME/1000 of TSTOP (here DTIME 1000, so within 1 of
// 100; the output interval of 10 plays no part).
TEST(Print, FinalDisplayOnlyAtTheEndOfTheLastOrbit) {
    struct Case {
        const char* id;
        int iorbit;
        float torb;
        bool shown;
    };
    const Case cases[] = {
        {"end of the last orbit", 2, 100.0f, true},
        {"end of an earlier orbit", 1, 100.0f, false},
        {"just below TSTOP", 2, 99.5f, true},
        {"on the lower edge", 2, 99.0f, false},
        {"just above TSTOP", 2, 100.75f, true},
        {"on the upper edge", 2, 101.0f, false},
        {"mid orbit", 2, 50.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Fixture f("\n");
        Model& m = f.m;
        f.nodes({{1, 20.0f}});
        m.NORBIT = 2;
        m.IORBIT = c.iorbit;
        m.TORB = c.torb;
        m.TIME = c.torb;
        m.TSTOP = 100.0f;
        m.DTIME = 1000.0f;
        m.OUTINT = 10.0f;

        output::PRINT(*f.z);

        const std::string bytes = f.screen.str();
        EXPECT_EQ(occurrences(bytes, "Final Transient Temperatures"), c.shown ? 1 : 0);
        EXPECT_EQ(occurrences(bytes, "Press RETURN to continue:"), c.shown ? 1 : 0);
        std::string rest;
        EXPECT_EQ(static_cast<bool>(std::getline(f.in, rest)), !c.shown) << "one answer read";
    }
}

// Up to 55 nodes show on one page; 56 take two, the second holding node
// 56 alone.  Nodes numbered 1.., in Fahrenheit on the deck's scale with
// IOCONV 1, so that the console shows n + 0.5 Celsius: the listing's table.
// The first column of a console record is its carriage control, so a line
// of (I6,F9.3) pairs shows from column 1 with the last five columns of the
// first I6.
TEST(Print, FinalTemperaturesInPagesOf55Nodes) {
    struct Case {
        int nodes;
        int pages;
    };
    for (const Case& c : {Case{55, 1}, Case{56, 2}}) {
        SCOPED_TRACE(c.nodes);
        Fixture f("a\nb\nc\n");
        Model& m = f.m;
        m.TABS = -460.0f;
        m.IOCONV = 1;
        m.NTOT = m.NDIFF = m.NACT = c.nodes;
        for (int i = 1; i <= c.nodes; ++i) {
            m.NODNUM(i) = i;
            m.T(i) = (static_cast<float>(i) + 0.5f) * 1.8f + 32.0f + 460.0f;
        }
        m.TORB = m.TSTOP = 100.0f;
        m.TIME = 100.0f;
        m.DTIME = 1.0f;

        output::PRINT(*f.z);

        const std::string bytes = f.screen.str();
        EXPECT_EQ(occurrences(bytes, "Press RETURN to continue:"), c.pages);
        EXPECT_EQ(occurrences(bytes, "\x1b[2K"), c.pages == 1 ? 0 : 13 * c.pages);
        std::string rest;
        int left = 0;
        while (std::getline(f.in, rest)) ++left;
        EXPECT_EQ(left, 3 - c.pages) << "one answer read per page";

        const test::ScreenModel first = screen_after_prompt(bytes, 1);
        EXPECT_EQ(first.text(10, 26, 28), "Final Transient Temperatures");
        EXPECT_EQ(first.text(11, 2, 78), repeat(78, '-'));
        EXPECT_EQ(first.text(12, 1, 75),
                  "    1    1.500     2    2.500     3    3.500     4    4.500     5    5.500 ");
        EXPECT_EQ(first.text(22, 1, 75),
                  "   51   51.500    52   52.500    53   53.500    54   54.500    55   55.500 ");
        EXPECT_TRUE(first.blank_from(23, 1));
        EXPECT_EQ(first.text(24, 2, 25), "Press RETURN to continue:");
        EXPECT_TRUE(first.unknown().empty());
        if (c.pages == 2) {
            const test::ScreenModel second = screen_after_prompt(bytes, 2);
            EXPECT_EQ(second.text(10, 26, 28), "Final Transient Temperatures");
            EXPECT_EQ(second.text(12, 1, 14), "   56   56.500");
            EXPECT_TRUE(second.blank_from(12, 15));
            for (int row = 13; row <= 23; ++row) EXPECT_TRUE(second.blank_from(row, 1)) << row;
            EXPECT_EQ(second.text(24, 2, 25), "Press RETURN to continue:");
        }
        // Every page is erased once its answer is in.
        if (c.pages > 1) {
            const test::ScreenModel end = screen_after_prompt(bytes, 0);
            for (int row = 12; row <= 24; ++row) EXPECT_TRUE(end.blank_from(row, 1)) << row;
        }
    }
}
