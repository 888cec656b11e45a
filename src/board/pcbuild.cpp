// The board builder's driver and its questionnaire: the introduction
// screen, the form with its questions, the custom defaults file CUSTOM.ZEF,
// the component screen, then the deck.
//
// Rules kept: every screen record is an "&" record placed with CURSOR first,
// so nothing scrolls; notes of the form go to rows 21 to 23 from column 5
// and answers are read at (23, 70), those of the component screen to row 24
// and (24, 70).  A value outside its range is simply asked again, the notes
// staying on screen.  Answers are final once accepted.  Node numbers typed
// by the user carry the offset NOFF; the description keeps them without it.
#include <cmath>
#include <string>
#include <string_view>

#include "board/board.h"
#include "board/form.h"
#include "console/screen.h"
#include "input/inputt.h"

namespace zef::board {

namespace {

using console::BOX;
using console::CHGSCR;
using console::CLEAR;
using console::CURSOR;

constexpr int LUCON = 0;    // the builder's console unit
constexpr int LUDECK = 3;   // the deck being built
constexpr int LUCUST = 10;  // the custom defaults file

constexpr int kMaxComponents = 50;
// The deck reader ends a node list at a first field above 22220.
constexpr INTEGER kLastNode = 22220;
// CUSTOM.ZEF ranges that keep every field of the deck finite and readable:
// the offset keeps the highest component number (299) within the node
// lists, the absolute zero fits the control block's F10.2, and the six
// material values stay far enough from the float range that the node
// capacitances and conductances made of them are finite.
constexpr INTEGER kMaxOffset = 20000;
constexpr REAL kMinAbsoluteZero = -1000.0f;
constexpr REAL kMaxMaterial = 1000.0f;

// Code page 437, single line.
constexpr char kH = static_cast<char>(196);
constexpr char kV = static_cast<char>(179);
constexpr char kTopLeft = static_cast<char>(218);
constexpr char kTopTee = static_cast<char>(194);
constexpr char kTopRight = static_cast<char>(191);
constexpr char kLeftTee = static_cast<char>(195);
constexpr char kCross = static_cast<char>(197);
constexpr char kRightTee = static_cast<char>(180);
constexpr char kBottomLeft = static_cast<char>(192);
constexpr char kBottomTee = static_cast<char>(193);
constexpr char kBottomRight = static_cast<char>(217);
// Code page 437, double line.
constexpr char kDoubleLeftTee = static_cast<char>(204);
constexpr char kDoubleH = static_cast<char>(205);
constexpr char kDoubleRightTee = static_cast<char>(185);

// What the questionnaire starts from; CUSTOM.ZEF replaces all nine.
struct Defaults {
    INTEGER noff = 0;
    REAL stefan = 5.6746E-12f;
    REAL abszro = -273.0f;
    REAL rhobrd = 1.799f;
    REAL cpbrd = 1.464f;
    REAL kbrd = 0.00294f;
    REAL rhomtl = 8.944f;
    REAL cpmtl = 0.4184f;
    REAL kmtl = 3.909f;
};

void put_text(Zef& z, int row, int col, std::string_view text) {
    CURSOR(z.units, row, col);
    z.units.write(LUCON, "('&',A)", text);
}

void put_bold(Zef& z, int row, int col, std::string_view text) {
    CHGSCR(z.units, 1);
    put_text(z, row, col, text);
    CHGSCR(z.units, 0);
}

void put_reverse(Zef& z, int row, int col, std::string_view text) {
    CHGSCR(z.units, 7);
    put_text(z, row, col, text);
    CHGSCR(z.units, 0);
}

// The component number inside a note.
void put_number(Zef& z, int row, int col, int k) {
    CURSOR(z.units, row, col);
    z.units.write(LUCON, "('&',I2)", k);
}

void notes(Zef& z, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    NOTE(z, a, 21, 5);
    if (!b.empty()) NOTE(z, b, 22, 5);
    if (!c.empty()) NOTE(z, c, 23, 5);
}

bool yes(const std::string& a) {
    return a == "Y" || a == "y";
}
bool no(const std::string& a) {
    return a == "N" || a == "n";
}

// Asks at (row, col) until the answer is accepted.
template <class Accept>
REAL ask_f(Zef& z, Accept accept, int row = 23, int col = 70) {
    REAL v = 0;
    do {
        GETF(z, v, "F10.0", row, col);
    } while (!accept(v));
    return v;
}

template <class Accept>
INTEGER ask_i(Zef& z, Accept accept, int row = 23, int col = 70) {
    INTEGER v = 0;
    do {
        GETI(z, v, "I5", row, col);
    } while (!accept(v));
    return v;
}

std::string ask_yn(Zef& z, int row = 23, int col = 70) {
    std::string a;
    GETA(z, a, "A1", row, col);
    return a;
}

const auto any = [](auto) { return true; };
const auto positive = [](REAL v) { return v > 0; };
const auto fraction = [](REAL v) { return v > 0 && v <= 1; };

// A material value: 0 or less (RETURN alone among them) takes the default.
REAL material(Zef& z, REAL fallback) {
    const REAL v = ask_f(z, any);
    return v <= 0 ? fallback : v;
}

// The introduction screen, with a sample of the node grid.
void SCR1(Zef& z) {
    CLEAR(z.units);
    put_reverse(z, 3, 18, " PRINTED CIRCUIT BOARD THERMAL MODEL BUILDER ");
    CHGSCR(z.units, 1);
    BOX(z.units, 2, 0, 0, 0, 0);
    put_text(z, 6, 10, "This program builds a PC board thermal math model");
    put_text(z, 7, 10, "in ZEF-I (or QUORIX) format. The board is");
    put_text(z, 8, 10, "divided into a  grid of nodes as follows;");
    const std::string indent(33, ' ');
    const struct {
        int row;
        const char* text;
    } legend[] = {
        {11, "CASE NODE          = 1"}, {12, "SECONDARY BOUNDARY = 2"},
        {13, "AIR INLET (forced) = 3"}, {15, "AIR,SIDE 1 (free)  = 4"},
        {16, "AIR,SIDE 2 (free)  = 5"}, {18, "Components= 201 to 281"},
    };
    for (const auto& l : legend) put_text(z, l.row, 10, indent + l.text);
    put_text(z, 21, 10, " The grid can be divided from 2 to 9 nodes per side");

    // Five cells of four columns between six verticals: 26 columns.
    auto edge = [](char left, char tee, char right) {
        std::string s(1, left);
        for (int cell = 0; cell < 5; ++cell) s += std::string(4, kH) + (cell < 4 ? tee : right);
        return s;
    };
    put_text(z, 10, 12, edge(kTopLeft, kTopTee, kTopRight));
    for (int row : {12, 14, 16, 18}) put_text(z, row, 12, edge(kLeftTee, kCross, kRightTee));
    put_text(z, 20, 12, edge(kBottomLeft, kBottomTee, kBottomRight));
    for (int i = 1; i <= 5; ++i) {
        CURSOR(z.units, 9 + 2 * i, 12);
        const int n = 10 * i;
        z.units.write(LUCON, "('&',A1,4(1X,I2,1X,A1),' ...',A1)", kV, n + 1, kV, n + 2, kV, n + 3,
                      kV, n + 4, kV, kV);
    }

    put_text(z, 23, 3, "Press ENTER to continue");
    std::string ignored;
    z.units.read_or_blank(LUCON, "(A1)", ignored);
}

// The empty form.
void SCREEN(Zef& z, int unit) {
    CLEAR(z.units);
    BOX(z.units, 2, 0, 0, 0, 0);
    const auto band = [](int before, const char* title, int after) {
        return std::string(static_cast<std::size_t>(before), ' ') + title +
               std::string(static_cast<std::size_t>(after), ' ');
    };
    put_reverse(z, 2, 3, band(31, "IDENTIFICATION", 30));
    put_reverse(z, 5, 3, band(25, "GEOMETRY (cm) & MATERIALS", 25));
    CURSOR(z.units, 6, 3);
    z.units.write(unit, "('&BRD: X=',7X,'RHO=',13X,'METAL=',9X,'RHO=',9X,'NODAL DIVISIONS')");
    CURSOR(z.units, 7, 3);
    z.units.write(unit, "('&',5X,'Y=',8X,'CP=',17X,'%=',10X,'CP=',10X,'HORIZONAL(X)=')");
    CURSOR(z.units, 8, 3);
    z.units.write(unit, "('&',5X,'Z=',9X,'K=',15X,'THK=',11X,'K=',11X,'VERTICAL(Y)=')");
    put_reverse(z, 10, 3, band(34, "RADIATION", 32));
    put_reverse(z, 13, 3, band(33, "CONVECTION", 32));
    put_reverse(z, 16, 3, band(13, "BOUNDARY TEMPERATURES (C)", 22));
    put_reverse(z, 16, 64, band(3, "POWER (W)", 2));
    put_bold(z, 19, 1,
             std::string(1, kDoubleLeftTee) + std::string(77, kDoubleH) + kDoubleRightTee);
}

// A prompt at (row, col) and the name typed 40 columns to its right, in
// reverse video.
void FILE(Zef& z, std::string& name, std::string_view prompt, int unit, int row, int col) {
    put_text(z, row, col, std::string(55, ' '));
    std::string p(prompt.substr(0, 37));
    p.resize(37, ' ');
    put_text(z, row, col, p);
    CHGSCR(z.units, 7);
    CURSOR(z.units, row, col + 40);
    z.units.read(unit, "(A80)", name);
    CHGSCR(z.units, 0);
}

[[noreturn]] void defaults_unusable(Zef& z) {
    put_text(z, 12, 20, "The CUSTOM.ZEF file is screwed up !");
    put_text(z, 13, 20, "Delete it form this directory then continue.");
    throw fortio::ProgramStop(fortio::kStopFatal, "");
}

// The built-in defaults, or the nine lines of CUSTOM.ZEF when it exists.
Defaults read_defaults(Zef& z) {
    Defaults d;
    if (z.units.open(LUCUST, "CUSTOM.ZEF", fortio::Status::Old) == 0) {
        bool ok = z.units.read(LUCUST, "(I5)", d.noff).ok();
        for (REAL* v :
             {&d.stefan, &d.abszro, &d.rhobrd, &d.cpbrd, &d.kbrd, &d.rhomtl, &d.cpmtl, &d.kmtl})
            ok = ok && z.units.read(LUCUST, "(F10.0)", *v).ok();
        z.units.close(LUCUST);
        if (!ok) defaults_unusable(z);
    }
    const auto material_ok = [](REAL v) { return v > 0.0f && v <= kMaxMaterial; };
    const bool ok = d.noff >= 0 && d.noff <= kMaxOffset && std::isfinite(d.stefan) &&
                    d.stefan >= 0.0f && d.abszro >= kMinAbsoluteZero && d.abszro <= 0.0f &&
                    material_ok(d.rhobrd) && material_ok(d.cpbrd) && material_ok(d.kbrd) &&
                    material_ok(d.rhomtl) && material_ok(d.cpmtl) && material_ok(d.kmtl);
    if (!ok) defaults_unusable(z);
    return d;
}

// A heat as the heating record's F10.4 field shows it: not asterisks, and
// not a value that reads back as 0 (the record would then stand for a
// table of heats, and the deck has none).
bool shows_as_heat(REAL heat) {
    const auto field = fortio::write_string("(F10.4)", heat);
    if (field.front().find('*') != std::string::npos) return false;
    REAL back = 0.0f;
    fortio::read_string(field.front(), "(F10.4)", back);
    return back >= 1.0E-6f || back <= -1.0E-6f;
}

bool on_grid(const Board& b, INTEGER node) {
    const INTEGER i = node / 10, j = node % 10;
    return node > 0 && i >= 1 && i <= b.NY && j >= 1 && j <= b.NX;
}

// A free node number typed for a component whose board node is taken must
// leave every node of the deck distinct: nodes 1 to 5, the board nodes, the
// components before it, and the default numbers (board node + 200) that
// components still to come may take.
bool free_node(const Board& b, int k, INTEGER typed) {
    if (typed >= 1 && typed <= 5) return false;
    const INTEGER node = typed - b.NOFF;
    if (on_grid(b, node) || on_grid(b, node - 200)) return false;
    for (int m = 1; m < k; ++m)
        if (b.PTNOD(m) == node) return false;
    return true;
}

void ask_board(Zef& z, Board& b, const Defaults& d) {
    notes(z, " What is the HORIZONAL DIMENSION of the board");
    b.BRDX = ask_f(z, positive);
    PUTF(z, b.BRDX, 6, 10, "F5.1");
    notes(z, " What is the VERTICAL DIMENSION of the board");
    b.BRDY = ask_f(z, positive);
    PUTF(z, b.BRDY, 7, 10, "F5.1");
    notes(z, " What is the THICKNESS of the board");
    b.BRDZ = ask_f(z, positive);
    PUTF(z, b.BRDZ, 8, 10, "F5.3");

    notes(z, " What is the DENSITY of the board ?",
          " [ Default material is G10CR  , density =  1.799 gm/cm3 ]");
    b.RHOBRD = material(z, d.rhobrd);
    PUTF(z, b.RHOBRD, 6, 21, "F8.3");
    notes(z, " What is the SPECIFIC HEAT of the board ?",
          " [ Default material is G10CR, Cp=1.464 watt-sec/gram-C ]");
    b.CPBRD = material(z, d.cpbrd);
    PUTF(z, b.CPBRD, 7, 21, "F8.3");
    notes(z, " What is the THERMAL CONDUCTIVITY of the board ?",
          " [ Default material is G10CR, K=.00294 watt/cm-C ]");
    b.KBRD = material(z, d.kbrd);
    PUTF(z, b.KBRD, 8, 21, "F8.4");
    CLRNOT(z, 21, 23);
}

void ask_metal(Zef& z, Board& b, const Defaults& d) {
    notes(z, " What is the TYPE of metal used in the traces/ground plane ?",
          " ie. copper, aluminum, or none");
    CURSOR(z.units, 23, 70);
    z.units.read(LUCON, "(A8)", b.METAL);
    PUTA(z, b.METAL, 6, 40, " A8");
    put_text(z, 23, 70, std::string(8, ' '));
    if (b.METAL == "NONE    " || b.METAL == "none    ") return;

    notes(z, " What FRACTION of the board is covered in metal ?",
          " This could represent copper traces with a small % coverage,",
          " or an aluminum thermal plane with 100% (1.0) coverage.");
    b.MFRAC = ask_f(z, [](REAL v) { return v <= 1; });
    PUTF(z, b.MFRAC, 7, 40, "F5.2");
    if (b.MFRAC <= 0) return;

    notes(z, " What is the THICKNESS of the metal ?");
    b.MTHK = ask_f(z, positive);
    PUTF(z, b.MTHK, 8, 40, "F6.3");
    notes(z, " What is the DENSITY of the metal ?",
          " [ Default material is COPPER, density =8.941 gm/cm3 ]", "   aluminum density= 2.767");
    b.RHOMTL = material(z, d.rhomtl);
    PUTF(z, b.RHOMTL, 6, 54, "F6.2");
    notes(z, " What is the SPECIFIC HEAT of the metal ?",
          " [ Default material is COPPER, CP=.4184 watt-sec/gram-C ]", "   aluminum Cp=.8368");
    b.CPMTL = material(z, d.cpmtl);
    PUTF(z, b.CPMTL, 7, 54, "F6.3");
    notes(z, " What is the THERMAL CONDUCTIVITY of the metal ?",
          " [ Default material is COPPER, K=3.909 watt/cm-C ]", "   aluminum K=1.7296");
    b.KMTL = material(z, d.kmtl);
    PUTF(z, b.KMTL, 8, 54, "F6.2");
}

void ask_grid(Zef& z, Board& b) {
    const auto divisions = [](INTEGER n) { return n >= 2 && n <= 9; };
    CLRNOT(z, 21, 23);
    notes(z, " The board will be divided into a grid work of nodes.",
          " How many NODES in the horizonal (X) dimension ?", " Enter  from 2 to 9");
    b.NX = ask_i(z, divisions);
    PUTI(z, b.NX, 7, 76, "I1");
    NOTE(z, " How many NODES in the vertical (Y) dimension ?", 22, 5);
    NOTE(z, " Enter  from 2 to 9", 23, 5);
    b.NY = ask_i(z, divisions);
    PUTI(z, b.NY, 8, 76, "I1");
    CLRNOT(z, 21, 23);
}

void emissivity_notes(Zef& z) {
    notes(z, "What is the effective EMISSIVITY of that node?  Typically ;",
          "Aluminum is 0.05, Paint is 0.90, Anodize is 0.80 and",
          "Another PC board is about 0.80  .");
}

void ask_radiation(Zef& z, Board& b) {
    notes(z, " Do you wish to model RADIATION  (Y/N)");
    b.RADYN = ask_yn(z);
    CLRNOT(z, 21, 21);
    if (no(b.RADYN)) {
        put_bold(z, 11, 39, "None");
        return;
    }
    put_text(z, 11, 3, "Side 1 to         with E(eff)=");
    b.IRAD1 = 1;
    PUTA(z, "BNODE 1", 11, 13, " A7");
    emissivity_notes(z);
    b.EEFF1 = ask_f(z, fraction);
    PUTF(z, b.EEFF1, 11, 33, "F4.2");

    notes(z, "Does Side 2 radiate to;",
          "1.  the CASE, 2. a SECONDARY node, OR  3. DOES NOT RADIATE", " ENTER 1, 2, OR 3");
    b.IRAD2 = ask_i(z, [](INTEGER n) { return n >= 1 && n <= 3; });
    if (b.IRAD2 == 3) return;
    put_text(z, 11, 42, "Side 2 to         with E(eff)=");
    PUTA(z, b.IRAD2 == 1 ? "BNODE 1" : "BNODE 2", 11, 52, " A7");
    emissivity_notes(z);
    b.EEFF2 = ask_f(z, fraction);
    PUTF(z, b.EEFF2, 11, 72, "F4.2");
}

void coefficient_notes(Zef& z) {
    notes(z, "What is the Convection COEFFICIENT ? Typically ...",
          "about .000426 to .001136 W/sqcm-C for FREE , and",
          "about .001700 to .003410 W/sqcm-C for FORCED");
}

void ask_convection(Zef& z, Board& b) {
    CLRNOT(z, 21, 23);
    notes(z, " Do you wish to model CONVECTION ? (Y/N)");
    b.CONVYN = ask_yn(z);
    CLRNOT(z, 21, 21);
    if (no(b.CONVYN)) {
        put_bold(z, 14, 39, "None");
        return;
    }
    notes(z, "Is side 1 connected to the COMPUTED or FIXED temp air node?",
          "1==>Computed (DNODE4)    2==>Fixed (Inlet Air Node, BNODE 3)", "Enter 1 or 2");
    b.ICONV1 = ask_i(z, [](INTEGER n) { return n == 1 || n == 2; });
    put_text(z, 14, 3, "Side 1 to         with Coef=");
    PUTA(z, b.ICONV1 == 1 ? "DNODE 4" : "BNODE 3", 14, 13, " A7");
    coefficient_notes(z);
    b.HCONV1 = ask_f(z, fraction);
    PUTF(z, b.HCONV1, 14, 31, "F7.5");

    notes(z, "Is side 2 connected to the COMPUTED or FIXED temp air node?",
          "1==>Computed     2==>Fixed (Inlet Air BNODE 3)     3==> None", "Enter 1, 2, or 3");
    b.ICONV2 = ask_i(z, [](INTEGER n) { return n >= 1 && n <= 3; });
    if (b.ICONV2 != 3) {
        put_text(z, 14, 42, "Side 2 to         with Coef=");
        PUTA(z, b.ICONV2 == 1 ? "DNODE 5" : "BNODE 3", 14, 52, " A7");
        coefficient_notes(z);
        b.HCONV2 = ask_f(z, fraction);
        PUTF(z, b.HCONV2, 14, 70, "F7.5");
    }
    if (b.ICONV1 == 2 || b.ICONV2 == 2) b.INLTYN = "Y";
}

void ask_boundaries(Zef& z, Board& b) {
    put_text(z, 17, 3, "BNODE 1=");
    notes(z, " What is the TEMPERATURE of BNODE 1 (typically the case)");
    b.TCASE = ask_f(z, any);
    PUTF(z, b.TCASE, 17, 11, "F6.1");
    if (b.ICONV2 == 1 || b.IRAD2 == 2) {
        put_text(z, 17, 19, "BNODE 2=");
        notes(z, " What is the TEMPERATURE of BNODE 2 (another board)");
        b.TSEC = ask_f(z, any);
        PUTF(z, b.TSEC, 17, 27, "F6.1");
    }
    if (b.ICONV1 == 2 || b.ICONV2 == 2) {
        put_text(z, 17, 35, "BNODE 3=");
        notes(z, " What is the TEMPERATURE of BNODE 3 (inlet air)");
        b.TINLET = ask_f(z, any);
        PUTF(z, b.TINLET, 17, 43, "F6.1");
    }

    // A power of 1.0E-4 or more is spread over the cells, and every cell's
    // share must show in its heating record.
    const INTEGER cells = b.NX * b.NY;
    const auto spreadable = [cells](REAL p) {
        return p < 1.0E-4f || shows_as_heat(p / static_cast<REAL>(cells));
    };
    notes(z, " What is the  POWER to be spread uniformly over the board.",
          "(Individual hot components may be modeled seperately. These",
          " will be called \"component heat source\" in the next section)");
    while (true) {
        b.PBOARD = ask_f(z, any);
        if (b.PBOARD < 0) {
            notes(z, " What is the  POWER to be spread uniformly over the board.",
                  "(Individual hot components may be modeled seperately. These",
                  " will be called \"component heat source\" in the next section)");
            continue;
        }
        if (spreadable(b.PBOARD)) break;
        CLRNOT(z, 21, 23);
        notes(z, " The POWER per node (POWER / " + std::to_string(cells) + ") must be from",
              " 0.0001 to 99999.9999 watts, or the POWER below 0.0001.",
              " What is the POWER to be spread uniformly ?");
    }
    put_text(z, 17, 65, "POWER=");
    PUTF(z, b.PBOARD, 17, 71, "F6.3");
}

void ask_count(Zef& z, Board& b) {
    notes(z, " POINT heat SOURCES (individual hot COMPONENTS) may be",
          " modeled as seperate nodes, with their own power, conduction",
          " radiation and convection.  How MANY will be modeled  ?");
    while (true) {
        GETI(z, b.NCOMP, "I5", 23, 70);
        if (b.NCOMP <= 0) {
            b.NCOMP = 0;
            return;
        }
        if (b.NCOMP <= kMaxComponents) return;
        CLRNOT(z, 21, 23);
        NOTE(z, " The maximum number of component nodes is 50.  How many ?", 21, 5);
    }
}

// A note of the component screen, with the component's number in it.
void component_note(Zef& z, std::string_view text, int k, int col) {
    NOTE(z, text, 24, 5);
    put_number(z, 24, col, k);
}

void ask_component(Zef& z, Board& b, int k, int r) {
    component_note(z, "Component     is  connected to what BOARD NODE ?", k, 15);
    while (true) {
        b.BRDNOD(k) = ask_i(z, any, 24, 70) - b.NOFF;
        if (on_grid(b, b.BRDNOD(k))) break;
        NOTE(z, "This is not a legit board number try again", 24, 5);
    }

    bool taken = false;
    for (int m = 1; m < k; ++m) taken = taken || b.BRDNOD(m) == b.BRDNOD(k);
    if (taken) {
        NOTE(z, "A node has already been attached to this board node. Please", 23, 5);
        NOTE(z, "define a unique node for this component.", 24, 5);
        while (true) {
            const INTEGER typed = ask_i(z, any, 24, 70);
            if (typed < 1 || typed > kLastNode) {
                NOTE(z, "The node number must be from 1 to 22220  try another one", 24, 5);
                continue;
            }
            if (free_node(b, k, typed)) {
                b.PTNOD(k) = typed - b.NOFF;
                break;
            }
            NOTE(z, "This node number is already in use  try another one", 24, 5);
        }
        CLRNOT(z, 23, 24);
    } else {
        b.PTNOD(k) = b.BRDNOD(k) + 200;
    }
    PUTI(z, b.PTNOD(k) + b.NOFF, r, 3, "I5");
    PUTI(z, b.BRDNOD(k) + b.NOFF, r, 14, "I5");

    const auto side = [](INTEGER n) { return n == 1 || n == 2; };
    if (side(b.IRAD2) || side(b.ICONV2)) {
        component_note(z, "Component Heat Source    is LOCATED on side 1 or side 2  ?", k, 26);
        b.PTSIDE(k) = ask_i(z, side, 24, 70);
    } else {
        b.PTSIDE(k) = 1;
    }
    PUTI(z, b.PTSIDE(k), r, 26, "I1");

    NOTE(z, "What is the CONDUCTION from this component to the board ?", 24, 5);
    b.PTCOND(k) = ask_f(z, positive, 24, 70);
    PUTF(z, b.PTCOND(k), r, 32, "F7.4");

    const REAL coefficient = b.PTSIDE(k) == 1 ? b.HCONV1 : b.HCONV2;
    if (!no(b.CONVYN) && coefficient <= 0) {
        PUTA(z, "N/A", r, 45, " A3");
        b.PTCONV(k) = 0;
    } else {
        std::string conv = "N";
        if (!no(b.CONVYN)) {
            component_note(z, "Component Heat Source   is CONVECTIVELY cooled ?  (Y/N)", k, 26);
            conv = ask_yn(z, 24, 70);
        }
        b.PTCONV(k) = yes(conv) ? 1 : 0;
        PUTA(z, conv, r, 46, " A1");
    }

    std::string rad = "N";
    if (!no(b.RADYN)) {
        component_note(z, "Component Heat Source   is RADIATIVELY cooled ?  (Y/N)", k, 26);
        rad = ask_yn(z, 24, 70);
    }
    b.PTRAD(k) = yes(rad) ? 1 : 0;
    PUTA(z, rad, r, 53, " A1");

    if (b.PTRAD(k) == 0 && b.PTCONV(k) == 0) {
        PUTA(z, "N/A", r, 59, " A3");
        b.PTAREA(k) = 0;
    } else {
        NOTE(z, "What is the radiation or convection AREA of this component?", 24, 5);
        b.PTAREA(k) = ask_f(z, positive, 24, 70);
        PUTF(z, b.PTAREA(k), r, 58, "F6.3");
    }

    component_note(z, "Component Heat Source    has a POWER of ? (watts)", k, 26);
    while (true) {
        b.PTPOW(k) = ask_f(z, any, 24, 70);
        if (b.PTPOW(k) == 0.0f || shows_as_heat(b.PTPOW(k))) break;
        NOTE(z, "The POWER must be 0, or 0.0001 to 99999.9999 (-9999.9999) W", 23, 5);
    }
    PUTF(z, b.PTPOW(k), r, 66, "F6.3");
}

// The table holds 13 rows (6 to 18); from the fourteenth component on it
// wraps to the top, and the row below the current one is always blank.
void ask_components(Zef& z, Board& b) {
    CLEAR(z.units);
    BOX(z.units, 2, 0, 0, 0, 0);
    put_reverse(z, 3, 3, "Pt Node   Brd Node   Side   Conduction   Conv.   Rad.   Area   Power   ");
    const std::string blank_row(77, ' ');
    int line = 0;
    for (int k = 1; k <= b.NCOMP; ++k) {
        if (++line == 14) {
            line = 1;
            put_text(z, 6, 2, blank_row);
        }
        if (k >= 14) put_text(z, line + 6, 2, blank_row);
        ask_component(z, b, k, line + 5);
    }
}

// The form and every question, in order, into the description; the deck
// file is left open on unit 3, empty.
void QUERY(Zef& z, Board& b) {
    clear(b);
    SCREEN(z, LUCON);

    while (true) {
        std::string name;
        FILE(z, name, "What will be the name of this file?  ", LUCON, 22, 5);
        input::GETNAM("INP", name);
        // A name with no root (RETURN alone, a leading blank or period, a
        // folder alone) would make a deck called .INP: asked again.
        const std::string root = name.substr(0, name.find_last_not_of(' ') + 1 - 4);
        if (root.empty() || root.back() == '/') continue;
        z.units.close(LUDECK);
        if (z.units.open(LUDECK, name, fortio::Status::Replace) == 0) break;
    }

    const Defaults d = read_defaults(z);
    b.NOFF = d.noff;
    b.STEFAN = d.stefan;
    b.ABSZRO = d.abszro;

    NOTE(z, " What is the NAME of this board ?", 22, 5);
    CHGSCR(z.units, 1);
    CURSOR(z.units, 3, 3);
    z.units.read(LUCON, "(A79)", b.BTITLE);
    CHGSCR(z.units, 0);
    CLRNOT(z, 21, 23);

    ask_board(z, b, d);
    ask_metal(z, b, d);
    ask_grid(z, b);
    ask_radiation(z, b);
    ask_convection(z, b);
    ask_boundaries(z, b);
    ask_count(z, b);
    if (b.NCOMP > 0) ask_components(z, b);
}

}  // namespace

// Menu entry 3.  The description lives only as long as one run of the
// builder: every questionnaire starts from a cleared one.
void PCBUILD(Zef& z) {
    Board b;
    SCR1(z);
    QUERY(z, b);
    write_deck(z, b, LUDECK);
    CLEAR(z.units);
    z.units.close(LUDECK);
}

}  // namespace zef::board
