// Whole runs of the board builder on typed answers, each in a fresh folder
// (CUSTOM.ZEF is looked for in the current one).  A script must be used up
// exactly: a question too few leaves answers over, a question too many
// meets the end of the input, which stops the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "board/board.h"
#include "console/screen_model.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using zef::test::kBold;
using zef::test::ScreenModel;
using zef::testing::occurrences;
using zef::testing::ScriptedZef;
using zef::testing::TempFolder;

// The screen as it stood just before its n-th clearing (counted from 1).
ScreenModel before_clear(const std::string& bytes, int n) {
    std::size_t at = 0;
    for (int k = 0; k < n; ++k) {
        at = bytes.find("\x1b[2J", at + (k > 0 ? 1 : 0));
        if (at == std::string::npos) break;
    }
    ScreenModel s;
    s.feed(bytes.substr(0, at));
    return s;
}

class PcbuildTest : public ::testing::Test {
protected:
    void SetUp() override { dir_.enter(); }

    // Runs the builder; returns the screen bytes.  leftover gets the answers
    // the run did not read.
    static std::string run(const std::string& answers, std::string& leftover) {
        ScriptedZef session(answers);
        zef::board::PCBUILD(*session.z);
        session.z.reset();
        leftover.assign(std::istreambuf_iterator<char>(session.in), {});
        return session.screen.str();
    }

    TempFolder dir_{"pcbuild"};
};

// A 10 x 8 board on a 2 x 2 grid, radiating to the case and a secondary
// node, convecting on side 1, with two components; out-of-range answers on
// the way are asked again.
TEST_F(PcbuildTest, SessionWritesTheDeck) {
    const std::string answers =
        "\n"                                // introduction screen
        "TBOARD\n"                          // deck file
        "TEST BOARD ONE\n"                  // board name
        "0\n10\n8\n.16\n"                   // X (0 asked again), Y, thickness
        "\n-1\n\n"                          // board material: defaults
        "NONE\n"                            // no metal: no more metal questions
        "1\n2\n2\n"                         // NX (1 asked again), NY
        "Y\n1.5\n.8\n2\n1\n"                // radiation: E(eff) 1.5 asked again; side 2 to node 2
        "Y\n1\n.001\n3\n"                   // convection: side 1 to air node 4, side 2 none
        "40\n60\n"                          // BNODE 1, BNODE 2
        "-1\n2\n"                           // board power (negative asked again)
        "60\n2\n"                           // component count (60 asked again)
        "31\n22\n1\n0\n.01\nY\nN\n.5\n1\n"  // 31 is off the grid; side 1, convects
        "12\n2\n.02\nY\n1\n.5\n";           // side 2: no coefficient, convection N/A
    std::string leftover;
    const std::string bytes = run(answers, leftover);
    EXPECT_EQ(leftover, "");

    const ScreenModel intro = before_clear(bytes, 2);
    EXPECT_EQ(intro.text(10, 12, 26),
              "\u250c\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u252c"
              "\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u252c"
              "\u2500\u2500\u2500\u2500\u2510");
    EXPECT_EQ(intro.text(19, 12, 26), "\u2502 51 \u2502 52 \u2502 53 \u2502 54 \u2502 ...\u2502");
    EXPECT_EQ(intro.text(20, 32, 6), "\u2534\u2500\u2500\u2500\u2500\u2518");
    EXPECT_EQ(intro.text(11, 43, 22), "CASE NODE          = 1");

    const ScreenModel form = before_clear(bytes, 3);
    const struct {
        int row, col;
        const char* text;
    } fields[] = {
        {6, 10, " 10.0"},    {7, 10, "  8.0"},    {8, 10, "0.160"},    {6, 21, "   1.799"},
        {7, 21, "   1.464"}, {8, 21, "  0.0029"}, {6, 40, "NONE    "}, {7, 76, "2"},
        {8, 76, "2"},        {11, 13, "BNODE 1"}, {11, 33, "0.80"},    {11, 52, "BNODE 2"},
        {11, 72, "1.00"},    {14, 13, "DNODE 4"}, {14, 31, "0.00100"}, {17, 11, "  40.0"},
        {17, 27, "  60.0"},  {17, 71, " 2.000"},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(form.text(f.row, f.col, static_cast<int>(std::string(f.text).size())), f.text);
        EXPECT_EQ(form.at(f.row, f.col).attr, kBold);
    }
    EXPECT_EQ(form.text(11, 3, 30), "Side 1 to BNODE 1 with E(eff)=");
    EXPECT_EQ(form.text(14, 42, 8), "        ") << "side 2 does not convect";
    EXPECT_EQ(form.text(17, 35, 8), "        ") << "no inlet air node";
    EXPECT_EQ(form.text(19, 1, 3), "\u2560\u2550\u2550");

    const ScreenModel table = before_clear(bytes, 4);
    const struct {
        int row, col;
        const char* text;
    } cells[] = {
        {6, 3, "  222"}, {6, 14, "   22"},  {6, 26, "1"},      {6, 32, " 0.0100"},
        {6, 46, "Y"},    {6, 53, "N"},      {6, 58, " 0.500"}, {6, 66, " 1.000"},
        {7, 3, "  212"}, {7, 14, "   12"},  {7, 26, "2"},      {7, 45, "N/A"},
        {7, 53, "Y"},    {7, 58, " 1.000"}, {7, 66, " 0.500"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        EXPECT_EQ(table.text(c.row, c.col, static_cast<int>(std::string(c.text).size())), c.text);
    }
    EXPECT_EQ(table.text(8, 2, 77), std::string(77, ' ')) << "the row below the last component";
    EXPECT_EQ(occurrences(bytes, "This is not a legit board number try again"), 1);

    for (const ScreenModel* sc : {&intro, &form, &table}) {
        EXPECT_EQ(sc->scrolls(), 0);
        EXPECT_TRUE(sc->unknown().empty());
    }

    ASSERT_TRUE(fs::exists(dir_ / "TBOARD.INP"));
    const auto deck = dir_.lines("TBOARD.INP");
    ASSERT_FALSE(deck.empty());
    EXPECT_EQ(deck[0].substr(0, 14), "TEST BOARD ONE");
}

// Fourteen components: the fourteenth goes back to the table's first row,
// and the row below it is blanked.
TEST_F(PcbuildTest, ComponentTableWraps) {
    std::string answers = "\nWRAP\nWRAP BOARD\n10\n8\n.16\n\n\n\nnone\n9\n9\nN\nN\n25\n0\n14\n";
    for (int node : {11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 24, 25})
        answers += std::to_string(node) + "\n.01\n1\n";
    std::string leftover;
    const ScreenModel table = before_clear(run(answers, leftover), 4);
    EXPECT_EQ(leftover, "");
    EXPECT_EQ(table.text(6, 3, 5), "  225");
    EXPECT_EQ(table.text(7, 2, 77), std::string(77, ' '));
    EXPECT_EQ(table.text(8, 3, 5), "  213");
    EXPECT_EQ(table.text(18, 3, 5), "  224");
    EXPECT_EQ(table.text(6, 53, 1), "N") << "radiation not modelled";
    EXPECT_EQ(table.text(6, 59, 3), "N/A");
}

// A custom defaults file that cannot be used stops the program, with the
// deck file left behind empty.
TEST_F(PcbuildTest, UnusableDefaultsFileStopsTheProgram) {
    const std::string good = "    0\n5.6746E-12\n    -273.0\n1\n1\n1\n1\n1\n1\n";
    const struct {
        const char* id;
        std::string file;
    } cases[] = {
        {"eight lines", good.substr(0, good.rfind("1\n"))},
        {"absolute zero above 0", "    0\n5.6746E-12\n      10.0\n1\n1\n1\n1\n1\n1\n"},
        {"negative offset", "   -1\n5.6746E-12\n    -273.0\n1\n1\n1\n1\n1\n1\n"},
        {"negative Stefan-Boltzmann constant", "    0\n   -1.0E-3\n    -273.0\n1\n1\n1\n1\n1\n1\n"},
        {"letters in a number", "    0\n5.6746E-12\n    -273.0\n  abc\n1\n1\n1\n1\n1\n"},
        {"offset above 20000", "20001\n5.6746E-12\n    -273.0\n1\n1\n1\n1\n1\n1\n"},
        {"absolute zero below -1000", "    0\n5.6746E-12\n   -1000.1\n1\n1\n1\n1\n1\n1\n"},
        {"Stefan-Boltzmann constant beyond the float range",
         "    0\n    1.0E39\n    -273.0\n1\n1\n1\n1\n1\n1\n"},
        {"board density 0", "    0\n5.6746E-12\n    -273.0\n0\n1\n1\n1\n1\n1\n"},
        {"board conductivity negative", "    0\n5.6746E-12\n    -273.0\n1\n1\n-.003\n1\n1\n1\n"},
        {"metal specific heat 1E38", "    0\n5.6746E-12\n    -273.0\n1\n1\n1\n1\n1.0E38\n1\n"},
        {"metal conductivity above 1000", "    0\n5.6746E-12\n    -273.0\n1\n1\n1\n1\n1\n1000.1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        dir_.put("CUSTOM.ZEF", c.file);
        ScriptedZef session("\nBAD\n");
        auto& z = session.z;
        try {
            zef::board::PCBUILD(*z);
            ADD_FAILURE() << "the builder returned";
        } catch (const zef::fortio::ProgramStop& stop) {
            EXPECT_EQ(stop.status(), zef::fortio::kStopFatal);
        }
        z->units.close_all();
        ScreenModel s;
        s.feed(session.screen.str());
        EXPECT_EQ(s.text(12, 20, 35), "The CUSTOM.ZEF file is screwed up !");
        EXPECT_EQ(s.text(13, 20, 44), "Delete it form this directory then continue.");
        ASSERT_TRUE(fs::exists(dir_ / "BAD.INP"));
        EXPECT_EQ(fs::file_size(dir_ / "BAD.INP"), 0u);
    }
}

// With the offset 100 of the defaults file, a third component on board node
// 11 (typed 111) of a 3 x 2 grid needs a free node number that clashes with
// no deck node: nodes 1 to 5, board nodes, components so far, and the
// default numbers later components may take.  A clash is asked again; then
// 350 is typed; a number that is not positive, or above 22220 (the list
// terminator's limit) with the offset, is asked again with its own note.
// The defaults file's tiny material values are taken as they are.
TEST_F(PcbuildTest, FreeNodeNumberMustNotClash) {
    dir_.put("CUSTOM.ZEF", "  100\n5.6746E-12\n    -273.0\n.001\n.001\n.001\n.001\n.001\n.001\n");
    const struct {
        const char* id;
        const char* typed;
        bool clash;
        const char* shown;     // the component's node in the table
        int out_of_range = 0;  // answers refused as not from 1 to 22220
    } cases[] = {
        {"0, a negative number and 22221 before 350", "0\n-7\n22221\n350", false, "  350", 3},
        {"22220, the highest number", "22220", false, "22220"},
        {"boundary node 3", "3", true, "  350"},
        {"air node 5", "5", true, "  350"},
        {"board node 13", "113", true, "  350"},
        {"the first component, on board node 11", "311", true, "  350"},
        {"the second component, on board node 23", "323", true, "  350"},
        {"the default of board node 22", "322", true, "  350"},
        {"node 3 shifted by the offset", "103", false, "  103"},
        {"row 3 is not on the grid", "131", false, "  131"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string answers =
            std::string("\nOFFS\nOFFSET BOARD\n10\n8\n.16\n\n\n\nnone\n3\n2\nN\nN\n25\n0\n3\n") +
            "111\n.01\n1\n" + "123\n.01\n1\n" + "111\n" + c.typed + "\n" +
            (c.clash ? "350\n" : "") + ".01\n1\n";
        std::string leftover;
        const std::string bytes = run(answers, leftover);
        EXPECT_EQ(leftover, "");
        const ScreenModel form = before_clear(bytes, 3);
        EXPECT_EQ(form.text(6, 21, 8), "   0.001");
        const ScreenModel table = before_clear(bytes, 4);
        EXPECT_EQ(table.text(6, 3, 16), "  311        111");
        EXPECT_EQ(table.text(8, 3, 16), std::string(c.shown) + "        111");
        EXPECT_EQ(occurrences(bytes, "This node number is already in use"), c.clash ? 1 : 0);
        EXPECT_EQ(occurrences(bytes, "The node number must be from 1 to 22220"), c.out_of_range);
    }
}

}  // namespace
