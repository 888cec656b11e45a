// The board deck writers.
//
// The example board (10 x 8 x 0.16 cm of the built-in G10 material, no
// metal, a 2 x 2 grid) is checked line for line against a deck worked out
// on paper: capacitance 10*8*0.16*1.799*1.464/4 = 8.42796 (F10.4 8.4280),
// GXB = 0.00294*0.16*4/5 = 3.7632E-04, GYB = 0.00294*0.16*5/4 = 5.88E-04.
// A second board checks the radiation and convection lists of components
// covering cells, worked out the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/example_board.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

namespace {

using zef::board::Board;
using zef::testing::example_board;

constexpr int kDeckUnit = 3;

// Runs one writer (or the whole deck) into a file and returns its lines.
std::vector<std::string> written(const std::function<void(zef::Zef&, int)>& writer) {
    const zef::testing::TempFolder dir("board");
    zef::testing::ScriptedZef session;
    auto& z = session.z;
    EXPECT_EQ(z->units.open(kDeckUnit, (dir / "T.INP").string(), zef::fortio::Status::Replace), 0);
    writer(*z, kDeckUnit);
    z->units.close(kDeckUnit);
    return dir.lines("T.INP");
}

std::string padded(const std::string& s, std::size_t n) {
    return s + std::string(n - s.size(), ' ');
}

TEST(BoardDeck, ExampleBoardGivesTheDeckWorkedOutByHand) {
    const Board b = example_board();
    const std::string dashes = " " + std::string(77, '-');
    const std::string twos = "2222222222";
    const std::vector<std::string> expected = {
        padded("EXAMPLE BOARD", 79), "", " The board is 10.0 by  8.0 by 0.160 centimeters",
        " With NONE     metal traces/planes 0.000 thick over  0.00 of the area.",
        " The power spread uniformly across the board is    2.0 watts",
        " There are  0 component heat source nodes", dashes,
        " Units: Centegrade, Centemeters, Watts, Grams, Seconds", dashes, twos,
        // Control block: SIGMA, ABSOLUTE TEMP, S.S. CRITERIA; mode 1.
        std::string(30, ' ') + " 0.567E-11   -273.00" + std::string(10, ' ') + " 0.100E-01",
        std::string(34, ' ') + "1", twos,
        "   -1    40.000    1.0000             Case Boundary Node",
        "   11    40.000    8.4280 Board, row  1, column  1",
        "   12    40.000    8.4280 Board, row  1, column  2",
        "   21    40.000    8.4280 Board, row  2, column  1",
        "   22    40.000    8.4280 Board, row  2, column  2", twos,
        twos,  // heaters
        twos,  // radiation
        "", " BOARD Conductors, X - direction K(brd)= 0.294E-02 watts/cm-C",
        "   11   12 0.376E-03   21   22 0.376E-03", "   ",
        padded(" BOARD Conductors, Y - direction", 79), "   11   21 0.588E-03   12   22 0.588E-03",
        twos,
        twos,  // flow
        twos,  // variable parameters
        twos,  // arrays
        twos,  // times
        "   11    1.0000    0.5000 Uniformly spread power ",
        "   12    1.0000    0.5000 Uniformly spread power ",
        "   21    1.0000    0.5000 Uniformly spread power ",
        "   22    1.0000    0.5000 Uniformly spread power ", twos,
        twos,  // electrical powers
    };
    const auto deck = written([&](zef::Zef& z, int u) { zef::board::write_deck(z, b, u); });
    ASSERT_EQ(deck.size(), expected.size());
    for (std::size_t k = 0; k < deck.size(); ++k)
        EXPECT_EQ(deck[k], expected[k]) << "line " << k + 1;
}

// Side 2 faces the case (no node 2); a side-1 component larger than its
// cell, a side-2 component that radiates to the case with EEFF2 while the
// side-2 face uses EEFF1.  AN = 20, EEFF1 0.5, EEFF2 0.25, HCONV1 0.001.
Board covered_board() {
    Board b = example_board();
    b.RADYN = "Y";
    b.IRAD1 = 1;
    b.IRAD2 = 1;
    b.EEFF1 = 0.5f;
    b.EEFF2 = 0.25f;
    b.CONVYN = "Y";
    b.ICONV1 = 1;
    b.ICONV2 = 3;
    b.HCONV1 = 0.001f;
    b.NCOMP = 2;
    b.PTNOD(1) = 211;
    b.BRDNOD(1) = 11;
    b.PTSIDE(1) = 1;
    b.PTRAD(1) = 1;
    b.PTCONV(1) = 1;
    b.PTAREA(1) = 30.0f;
    b.PTCOND(1) = 0.5f;
    b.PTPOW(1) = 1.0f;
    b.PTNOD(2) = 222;
    b.BRDNOD(2) = 22;
    b.PTSIDE(2) = 2;
    b.PTRAD(2) = 1;
    b.PTCONV(2) = 0;
    b.PTAREA(2) = 4.0f;
    b.PTCOND(2) = 0.25f;
    b.PTPOW(2) = 2.0f;
    return b;
}

TEST(BoardDeck, ComponentsReduceTheCellsTheyCover) {
    const Board b = covered_board();
    const struct {
        const char* id;
        std::function<void(zef::Zef&, int)> writer;
        std::vector<std::string> lines;
    } cases[] = {
        {"radiation list",
         [&](zef::Zef& z, int u) { zef::board::RADS(z, b, u); },
         {
             " ",
             " Radiation from components (pt sources) ",
             "  211    1 0.150E+02  222    1 0.100E+01",
             "  ",
             " Side 1 Radiates to the Case Boundary Node  ",
             "   11    1 0.000E+00   12    1 0.100E+02   21    1 0.100E+02   22    1 0.100E+02",
             "  ",
             " Side 2 Radiates to the Case Boundary Node  ",
             "   11    1 0.100E+02   12    1 0.100E+02   21    1 0.100E+02   22    1 0.900E+01",
             "2222222222",
         }},
        {"convection part of the linear list",
         [&](zef::Zef& z, int u) { zef::board::COND(z, b, u); },
         {
             " ",
             " The case (BNODE 1), convects to the air (DNODE 4), A=    80.000,Hc=  0.100E-02",
             "    1    4 0.800E-01",
             " ",
             " Convection from components (pt sources) ",
             "  211    4 0.300E-01",
             "  ",
             " Side 1 Convects to the air (DNODE 4)",
             "   11    4 0.000E+00   12    4 0.200E-01   21    4 0.200E-01   22    4 0.200E-01",
             "2222222222",
         }},
        {"description of the radiation and convection",
         [&](zef::Zef& z, int u) { zef::board::TITLE(z, b, u); },
         {
             " The Stefen-Boltzman constant= 0.567E-11 watts/sqcm-C**4",
             " Side 1 radiates to case 1  with an E(eff) of  0.500",
             " Side 2 radiates to case 1  with an E(eff) of  0.250",
             " Side 1 convects to air node 4 with a coefficient of  0.100E-02",
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto got = written(c.writer);
        ASSERT_GE(got.size(), c.lines.size());
        // The lines are the end of the list, or for the description the
        // lines after the board's two.
        const std::size_t from = c.lines.back() == "2222222222" ? got.size() - c.lines.size() : 4;
        for (std::size_t k = 0; k < c.lines.size(); ++k)
            EXPECT_EQ(got[from + k], c.lines[k]) << "line " << k;
    }
}

}  // namespace
