// The example board of the board tests: the built-in G10 material, no
// metal, a 2 x 2 grid of 10 x 8 x 0.16 cm.
#pragma once

#include "board/board.h"

namespace zef::testing {

// The example board as the questionnaire leaves it with the built-in
// defaults, no radiation, no convection and no components.
inline zef::board::Board example_board() {
    zef::board::Board b;
    zef::board::clear(b);
    b.BTITLE = "EXAMPLE BOARD";
    b.BRDX = 10.0f;
    b.BRDY = 8.0f;
    b.BRDZ = 0.16f;
    b.RHOBRD = 1.799f;
    b.CPBRD = 1.464f;
    b.KBRD = 0.00294f;
    b.METAL = "NONE";
    b.NX = 2;
    b.NY = 2;
    b.RADYN = "N";
    b.CONVYN = "N";
    b.TCASE = 40.0f;
    b.PBOARD = 2.0f;
    b.STEFAN = 5.6746E-12f;
    b.ABSZRO = -273.0f;
    return b;
}

}  // namespace zef::testing
