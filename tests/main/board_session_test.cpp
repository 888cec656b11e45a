// Whole questionnaire sessions on typed answers, checked by the decks they
// write.  Three boards are compared line for line with decks worked out on
// paper (tests/fixtures/PCB*.INP); a table of shorter sessions then checks
// single answers by the deck lines they must, or must not, produce.  Every
// deck is read back by the deck reader, which must accept it.
//
// Sessions run in a fresh folder each, since CUSTOM.ZEF is looked for in
// the current one.  A script must be used up exactly: an answer the
// questionnaire wrongly takes or wrongly skips shifts every later answer,
// which leaves answers over or meets the end of the input.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "input/inputt.h"
#include "support/scripted_program.h"
#include "support/temp_folder.h"
#include "support/text_files.h"

namespace {

namespace fs = std::filesystem;
using zef::testing::file_lines;
using zef::testing::fixture_path;
using zef::testing::occurrences;
using zef::testing::ScriptedProgram;
using zef::testing::ScriptedZef;
using zef::testing::TempFolder;

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SOURCE_DATE_EPOCH", "615546330", 1); }

    // A fresh folder, made the current one, holding CUSTOM.ZEF when custom
    // is not empty.
    fs::path fresh(const std::string& custom) {
        if (!dirs_.empty()) dirs_.back()->leave();
        dirs_.push_back(std::make_unique<TempFolder>("session"));
        dirs_.back()->enter();
        if (!custom.empty()) dirs_.back()->put("CUSTOM.ZEF", custom);
        return dirs_.back()->path();
    }

    // Runs the builder alone, or the whole program choosing entry 3 and then
    // ending; returns the screen bytes.  leftover gets the answers not read.
    static std::string run(const std::string& answers, bool via_menu, std::string& leftover) {
        ScriptedProgram session(via_menu ? "\n3\n" + answers + "8\n" : answers);
        try {
            if (via_menu)
                EXPECT_EQ(session.run(), 0);
            else
                zef::board::PCBUILD(*session.z);
        } catch (const zef::fortio::ProgramStop& stop) {
            ADD_FAILURE() << "the program stopped: " << stop.what();
        }
        session.z.reset();
        leftover.assign(std::istreambuf_iterator<char>(session.in), {});
        return session.screen.str();
    }

    // The deck reader on dir/root.INP, as for a steady-state run.
    static void expect_deck_reads(const fs::path& dir, const std::string& root) {
        ScriptedZef session((dir / root).string() + "\n\n");
        auto& z = session.z;
        auto& m = z->m;
        m.ITYPE = 1;
        zef::model::number_units(m);
        try {
            zef::input::INPUTT(*z, 1.4f);
        } catch (const zef::fortio::ProgramStop& stop) {
            ADD_FAILURE() << "the program stopped: " << stop.what();
        }
        z->units.close_all();
        EXPECT_EQ(m.IERR, 0);
        if (m.IERR != 0)
            for (const auto& l : file_lines(dir / (root + ".OUT")))
                if (l.find("*** ERROR") != std::string::npos) ADD_FAILURE() << l;
    }

    std::vector<std::unique_ptr<TempFolder>> dirs_;  // the last one entered
};

// A defaults file with an offset of 100 and board and metal materials of
// its own.
const std::string kCustom = "  100\n5.6746E-12\n    -273.0\n1.8\n1.5\n0.003\n8.9\n0.4\n3.9\n";

// A 6 x 4 x 0.1 cm board of the built-in material on a 2 x 2 grid, the
// case alone, no power, no components.
const std::string kMini = "\nMINI\nMINI\n6\n4\n.1\n\n\n\nNONE\n2\n2\nN\nN\n25\n0\n0\n";

TEST_F(SessionTest, DecksMatchTheDecksWorkedOutByHand) {
    const struct {
        const char* id;
        std::vector<std::string> fixtures;  // one deck per run of the builder
        std::string custom;
        bool via_menu;
        std::string answers;
    } cases[] = {
        {"copper board radiating and convecting, offset 100, two components on one node",
         {"PCBFULL.INP"},
         kCustom,
         false,
         "\n"
         "FULL\n"
         "FULL BOARD\n"
         "12\n9\n.16\n"
         "\n1.2\n-1\n"                      // density and conductivity from the defaults file
         "copper\n1.5\n.5\n.005\n\n-2\n\n"  // fraction 1.5 asked again; metal from the file
         "3\n2\n"
         "Y\n0\n.8\n2\n1.5\n1\n"  // emissivities 0 and 1.5 asked again
         "Y\n1\n.001\n2\n.002\n"  // side 1 to air node 4, side 2 to the inlet air
         "40\n60\n20\n"
         "3\n"
         "2\n"
         "11\n111\n2\n.05\nY\nY\n.5\n1.5\n"    // 11 is off the grid with the offset
         "111\n250\n1\n.1\nN\nY\n.25\n.5\n"},  // node 111 taken: 250 typed
        {"minimal board", {"PCBMINI.INP"}, "", false, kMini},
        // The second run must not inherit anything of the first.
        {"side 2 facing the case, inlet air on side 1, then the minimal board, through the menu",
         {"PCBCASE.INP", "PCBMINI.INP"},
         "",
         true,
         "\n"
         "CASE\n"
         "SIDE TWO TO CASE\n"
         "8\n6\n.2\n"
         "\n\n\n"
         "None\n0\n"  // a metal name; fraction 0: no metal layer
         "2\n3\n"
         "Y\n1\n1\n.5\n"
         "Y\n2\n.002\n3\n"
         "30\n20\n"
         "1.2\n"
         "1\n"
         "32\n1\n.2\nY\nY\n2\n2\n"
         "3\n" +
             kMini},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const fs::path dir = fresh(c.custom);
        std::string leftover;
        run(c.answers, c.via_menu, leftover);
        EXPECT_EQ(leftover, "");

        for (const auto& fixture : c.fixtures) {
            SCOPED_TRACE(fixture);
            const std::string root = fixture.substr(3, 4);
            const auto got = file_lines(dir / (root + ".INP"));
            const auto want = file_lines(fixture_path(fixture));
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
                SCOPED_TRACE("deck line " + std::to_string(i + 1));
                EXPECT_EQ(got[i], want[i]);
            }
            expect_deck_reads(dir, root);
        }
    }
}

// The parts of a session on the example board (10 x 8 x 0.16 cm, 2 x 2
// grid, nothing but the case, no power, no components); a case replaces
// the ones it is about.
struct Script {
    std::string custom;
    std::string name = "EDGE\n";
    std::string material = "\n\n\n";
    std::string metal = "NONE\n";
    std::string grid = "2\n2\n";
    std::string radiation = "N\n";
    std::string convection = "N\n";
    std::string temperatures = "40\n";
    std::string power = "0\n";
    std::string components = "0\n";

    std::string answers() const {
        return "\n" + name + "EDGE BOARD\n10\n8\n.16\n" + material + metal + grid + radiation +
               convection + temperatures + power + components;
    }
};

TEST_F(SessionTest, SingleAnswersShowInTheDeck) {
    const std::string kLegit = "This is not a legit board number try again";
    const std::string kNoMetalX = " METAL Conductors, X - direction";
    const std::string kMaterials = "  2.0\n1.0\n0.005\n8.0\n0.5\n2.0\n";  // after the offset line
    struct Case {
        const char* id;
        Script s;
        std::vector<std::string> present;  // whole deck lines
        std::vector<std::string> absent;   // beginnings of deck lines
        int legit_messages = 0;
        std::vector<std::pair<std::string, int>> shown = {};  // screen texts, how often
    };
    std::vector<Case> cases;
    auto add = [&](const char* id, auto edit, std::vector<std::string> present,
                   std::vector<std::string> absent = {}, int legit = 0,
                   std::vector<std::pair<std::string, int>> shown = {}) {
        Case c{id, Script{}, std::move(present), std::move(absent), legit, std::move(shown)};
        edit(c.s);
        cases.push_back(std::move(c));
    };

    // Board material: 1.799 x 1.464 x 12.8 / 4 = 8.4280; GXB 3.7632E-04.
    add("RETURN and negative answers take the built-in board material",
        [](Script& s) { s.material = "\n-1\n-.5\n"; },
        {"   11    40.000    8.4280 Board, row  1, column  1",
         "   11   12 0.376E-03   21   22 0.376E-03"});
    // 2.0 x 1.0 x 12.8 / 4 = 6.4 (/ 6 = 4.2667 on a 3 x 2 grid);
    // 0.005 x 0.16 x 4 / 5 = 6.4E-04.
    add("RETURN takes the defaults file's board material",
        [&](Script& s) { s.custom = "    0\n5.6746E-12\n    -273.0\n" + kMaterials; },
        {"   22    40.000    6.4000 Board, row  2, column  2",
         "   11   12 0.640E-03   21   22 0.640E-03"});
    add("lines after the ninth of the defaults file are ignored",
        [&](Script& s) {
            s.custom = "    0\n5.6746E-12\n    -273.0\n" + kMaterials + "  -5.0\nx\n";
        },
        {"   22    40.000    6.4000 Board, row  2, column  2"});
    add("typed board material is taken as typed", [](Script& s) { s.material = "2\n1\n.005\n"; },
        {"   22    40.000    6.4000 Board, row  2, column  2"});
    // Copper by default: (33.71182 + 0.8 x 8.944 x 0.4184) / 4 = 9.1764;
    // GXM 3.909 x 0.01 x 4 / 5 = 3.1272E-02.
    add("metal fraction 1.5 is asked again, 1 is taken, copper by default",
        [](Script& s) { s.metal = "copper\n1.5\n1\n.01\n\n-1\n\n"; },
        {" With copper   metal traces/planes 0.010 thick over  1.00 of the area.",
         "   11    40.000    9.1764 Board, row  1, column  1",
         "   11   12 0.313E-01   21   22 0.313E-01"});
    add("metal fraction 0 skips the metal questions", [](Script& s) { s.metal = "copper\n0\n"; },
        {" With copper   metal traces/planes 0.000 thick over  0.00 of the area.",
         "   11    40.000    8.4280 Board, row  1, column  1"},
        {kNoMetalX});
    add("a negative metal fraction skips them too", [](Script& s) { s.metal = "alum\n-.5\n"; },
        {" With alum     metal traces/planes 0.000 thick over -0.50 of the area."}, {kNoMetalX});
    add("none skips the metal questions", [](Script& s) { s.metal = "none\n"; },
        {" With none     metal traces/planes 0.000 thick over  0.00 of the area."}, {kNoMetalX});
    add("only the first 8 characters of the metal name count",
        [](Script& s) { s.metal = "none    plate\n"; },
        {" With none     metal traces/planes 0.000 thick over  0.00 of the area."}, {kNoMetalX});
    add("None is a metal name: its fraction is asked", [](Script& s) { s.metal = "None\n0\n"; },
        {" With None     metal traces/planes 0.000 thick over  0.00 of the area."}, {kNoMetalX});
    // 33.71182 / 18 = 1.8729.
    add("grid 1 and 10 are asked again, 2 and 9 taken",
        [](Script& s) { s.grid = "1\n10\n2\n10\n1\n9\n"; },
        {"   92    40.000    1.8729 Board, row  9, column  2"}, {"   93", "   13"});
    add("grid 9 by 2", [](Script& s) { s.grid = "9\n2\n"; },
        {"   29    40.000    1.8729 Board, row  2, column  9"}, {"   31"});
    add("emissivity 0 and 1.01 asked again, exactly 1 taken; side code 0 and 4 asked again",
        [](Script& s) { s.radiation = "Y\n0\n1.01\n1\n0\n4\n3\n"; },
        {" Side 1 radiates to case 1  with an E(eff) of  1.000", " Side 2 does not radiate   ",
         "   11    1 0.200E+02   12    1 0.200E+02   21    1 0.200E+02   22    1 0.200E+02"},
        {" Side 2 Radiates"});
    add("side 2 emissivity 0 and 2 asked again",
        [](Script& s) {
            s.radiation = "Y\n.5\n2\n0\n2\n1\n";
            s.temperatures = "40\n60\n";
        },
        {" Side 2 radiates to node 2  with an E(eff) of  1.000",
         "   -2    60.000    1.0000             Secondary Boundary",
         "   11    50.000    8.4280 Board, row  1, column  1",  // (40 + 60) / 2
         "   11    2 0.200E+02   12    2 0.200E+02   21    2 0.200E+02   22    2 0.200E+02"});
    add("coefficient 0 and 1.5 asked again, exactly 1 taken; air code 0 and 3 asked again",
        [](Script& s) { s.convection = "Y\n0\n3\n1\n0\n1.5\n1\n3\n"; },
        {" Side 1 convects to air node 4 with a coefficient of  0.100E+01",
         "    4    40.000   -1.0000    Air Temperature Near Side 1",
         "   11    4 0.200E+02   12    4 0.200E+02   21    4 0.200E+02   22    4 0.200E+02"},
        {" Side 2 Convects", "   -3"});
    add(
        "legal board nodes of a 3 x 2 grid",
        [](Script& s) {
            s.grid = "3\n2\n";
            s.components = "1\n10\n14\n20\n31\n0\n23\n.01\n1\n";
        },
        {"  223    40.000   -1.0000 Component above node   23",
         "  223    1.0000    1.0000 Component Heat source "},
        {}, 5);
    add(
        "legal board nodes with the offset 100",
        [&](Script& s) {
            s.custom = "  100\n5.6746E-12\n    -273.0\n" + kMaterials;
            s.grid = "3\n2\n";
            s.components = "1\n23\n11\n124\n123\n.01\n1\n";
        },
        {"  323    40.000   -1.0000 Component above node  123",
         "  123    40.000    4.2667 Board, row  2, column  3"},
        {}, 3);
    add("a board power below 1.0E-4 spreads nothing",
        [](Script& s) {
            s.power = ".00005\n";
            s.components = "1\n11\n.01\n1\n";
        },
        {" The power spread uniformly across the board is    0.0 watts",
         "  211    1.0000    1.0000 Component Heat source "},
        {"   11    1.0000", "   22    1.0000"});
    add("a negative component count is none", [](Script& s) { s.components = "-3\n"; },
        {" There are  0 component heat source nodes"}, {" PT NODE"});
    // 400000 / 4 and 0.0001 / 4 do not show in F10.4; 200 / 4 does.
    add("a uniform power whose share per node F10.4 cannot show is asked again",
        [](Script& s) { s.power = "400000\n.0001\n-1\n200\n"; },
        {"   11    1.0000   50.0000 Uniformly spread power ",
         "   22    1.0000   50.0000 Uniformly spread power "},
        {}, 0,
        {{"The POWER per node (POWER / 4) must be from", 2},
         {"What is the  POWER to be spread uniformly over the board.", 2}});
    add("a component power F10.4 cannot show is asked again",
        [](Script& s) { s.components = "1\n11\n.01\n100000\n.00004\n-10000\n-9999.5\n"; },
        {"  211    1.0000-9999.5000 Component Heat source "}, {}, 0,
        {{"The POWER must be 0, or 0.0001 to 99999.9999 (-9999.9999) W", 3}});
    add("a component power of 0 is taken and heats nothing",
        [](Script& s) { s.components = "1\n11\n.01\n0\n"; },
        {"  211    40.000   -1.0000 Component above node   11"}, {"  211    1.0000"});
    // Side 2 does not radiate but convects to air node 5, so node 2 exists:
    // the side-2 component's radiation conductor goes to it, of value 0.
    add("a radiating side-2 component where side 2 does not radiate",
        [](Script& s) {
            s.radiation = "Y\n.5\n3\n";
            s.convection = "Y\n1\n.001\n1\n.002\n";
            s.temperatures = "40\n60\n";
            s.components = "1\n11\n2\n.01\nY\nY\n1\n1\n";
        },
        {"  211    2 0.000E+00", "  211    5 0.200E-02"});
    add("RETURN, a leading blank and a folder alone at the file name are asked again",
        [](Script& s) { s.name = "\n .INP\n./\nEDGE\n"; }, {"EDGE BOARD" + std::string(69, ' ')},
        {}, 0, {{"What will be the name of this file?", 4}});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const fs::path dir = fresh(c.s.custom);
        std::string leftover;
        const std::string bytes = run(c.s.answers(), false, leftover);
        EXPECT_EQ(leftover, "");
        EXPECT_EQ(occurrences(bytes, kLegit), c.legit_messages);
        for (const auto& [text, times] : c.shown)
            EXPECT_EQ(occurrences(bytes, text), times) << text;
        EXPECT_FALSE(fs::exists(dir / ".INP"));
        const auto deck = file_lines(dir / "EDGE.INP");
        for (const auto& want : c.present)
            EXPECT_NE(std::find(deck.begin(), deck.end(), want), deck.end()) << want;
        for (const auto& start : c.absent)
            for (const auto& l : deck) EXPECT_NE(l.rfind(start, 0), 0u) << l;
        expect_deck_reads(dir, "EDGE");
    }
}

}  // namespace
