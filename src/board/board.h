// The circuit board model builder: the board description the questionnaire
// fills, and the routines that ask for it and write it as an input deck.
//
// Units throughout: centimetres, grams, seconds, watts, degrees Celsius.
// Node numbers of the deck: 1 the case, 2 the secondary node, 3 the inlet
// air (boundary nodes), 4 and 5 the computed air near sides 1 and 2
// (arithmetic), 10 i + j + NOFF the board cell of row i and column j
// (diffusion), PTNOD(k) + NOFF component k (arithmetic).
#pragma once

#include <string>

#include "model/zef.h"

namespace zef::board {

using model::INTEGER;
using model::REAL;
using model::Tab;

inline constexpr int MXCOMP = 81;  // component table places (50 in use at most)

struct Board {
    std::string BTITLE;                    // CHARACTER*79, the deck's first line
    REAL BRDX = 0, BRDY = 0, BRDZ = 0;     // board dimensions, cm
    REAL RHOBRD = 0, CPBRD = 0, KBRD = 0;  // board density, specific heat, conductivity
    std::string METAL;                     // CHARACTER*8; "NONE" or "none" means no metal
    REAL MFRAC = 0, MTHK = 0;              // metal fraction of the area, thickness
    REAL RHOMTL = 0, CPMTL = 0, KMTL = 0;
    INTEGER NX = 0, NY = 0;  // node columns and rows, 2 to 9
    std::string RADYN;       // CHARACTER*1, Y/y: radiation modelled
    INTEGER IRAD1 = 0, IRAD2 = 0;
    REAL EEFF1 = 0, EEFF2 = 0;
    std::string CONVYN;  // CHARACTER*1, Y/y: convection modelled
    INTEGER ICONV1 = 0, ICONV2 = 0;
    REAL HCONV1 = 0, HCONV2 = 0;
    std::string INLTYN;  // CHARACTER*1, "Y" when the inlet air node 3 is used
    REAL TCASE = 0, TSEC = 0, TINLET = 0;
    REAL PBOARD = 0;    // power spread over the board, W
    INTEGER NCOMP = 0;  // point components, 0 to 50
    REAL STEFAN = 0;    // Stefan-Boltzmann constant, W/cm2-K4
    REAL ABSZRO = 0;    // absolute zero, C
    INTEGER NOFF = 0;   // node number offset

    Tab<INTEGER, MXCOMP> PTNOD;   // component node number, without the offset
    Tab<INTEGER, MXCOMP> BRDNOD;  // board node it sits on, without the offset
    Tab<REAL, MXCOMP> PTPOW;      // power, W
    Tab<REAL, MXCOMP> PTCOND;     // conductance to its board node, W/C
    Tab<INTEGER, MXCOMP> PTSIDE;  // side 1 or 2
    Tab<INTEGER, MXCOMP> PTRAD;   // 1 radiates
    Tab<INTEGER, MXCOMP> PTCONV;  // 1 convects
    Tab<REAL, MXCOMP> PTAREA;     // radiating and convecting area, cm2
};

// Clears the description: numbers 0, texts blank, flags not "Y".
void clear(Board& b);

// Menu entry 3: the questionnaire, then the deck.
void PCBUILD(Zef& z);

// The deck writers, in the order the deck needs them, on unit `unit`.
void TITLE(Zef& z, const Board& b, int unit);
void CONST(Zef& z, const Board& b, int unit);
void NODES(Zef& z, const Board& b, int unit);
void HEAT(Zef& z, const Board& b, int unit);
void RADS(Zef& z, const Board& b, int unit);
void COND(Zef& z, const Board& b, int unit);
void TWOS(Zef& z, int unit);

// Writes the whole deck of the description on unit `unit`, writers in the
// driver's order.
void write_deck(Zef& z, const Board& b, int unit);

}  // namespace zef::board
