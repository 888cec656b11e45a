// The board deck: description block, control block, node block and heating
// data, the block terminator, and the writer of the whole deck.
//
// Every line is one formatted record on the deck unit, written with the
// record's own format; the first character is data (no carriage control on
// a disk file).  Values are REAL and every sum, product and quotient is
// taken in float in the order the model defines it: NX * NY is an INTEGER
// product converted once, never a float product of two conversions.
// CHARACTER variables of the description (BTITLE*79, METAL*8) are written
// blank-padded to their declared length, so an A field shows them from its
// first column.
#include <algorithm>
#include <string>
#include <string_view>

#include "board/board.h"

namespace zef::board {

using fortio::pieces;

namespace {

bool yes(const std::string& flag) {
    return !flag.empty() && (flag[0] == 'Y' || flag[0] == 'y');
}

// METAL as the CHARACTER*8 it is: "NONE" and "none" mean no metal.
bool no_metal_name(const std::string& metal) {
    std::string m = metal.substr(0, std::min<std::size_t>(metal.size(), 8));
    m.resize(8, ' ');
    return m == "NONE    " || m == "none    ";
}

// The A20 phrase of a radiation target code in the description block.
std::string_view radiation_phrase(INTEGER code) {
    if (code == 1) return " radiates to case 1 ";
    if (code == 2) return " radiates to node 2 ";
    return " does not radiate   ";
}

bool has_node2(const Board& b) {
    return b.IRAD2 == 2 || b.ICONV2 == 1;
}

// The start temperature of the air, board and component nodes: the mean of
// the boundary temperatures the node block holds.
REAL air_start(const Board& b) {
    const bool n2 = has_node2(b);
    const bool n3 = yes(b.INLTYN);
    if (n2 && n3) return (b.TCASE + b.TSEC + b.TINLET) / 3.0f;
    if (n2) return (b.TCASE + b.TSEC) / 2.0f;
    if (n3) return (b.TCASE + b.TINLET) / 2.0f;
    return b.TCASE;
}

// A heating record whose heat field, as F10.4 writes it, reads back below
// 0.000001 would be a table-type record for the reader, and the deck has no
// times data: such a record is left out.
bool heat_shows(REAL heat) {
    const auto field = fortio::write_string("(F10.4)", heat);
    REAL back = 0.0f;
    fortio::read_string(field.front(), "(F10.4)", back);
    return back >= 1.0E-6f || back <= -1.0E-6f;
}

}  // namespace

// Clears the description as every questionnaire starts: numbers 0, texts
// blank at their declared lengths, flags blank (so not "Y").
void clear(Board& b) {
    b = Board{};
    b.BTITLE.assign(79, ' ');
    b.METAL.assign(8, ' ');
    b.RADYN = " ";
    b.CONVYN = " ";
    b.INLTYN = " ";
}

// The deck's title line, then the description of the model as comment
// lines (geometry, radiation, convection, power, the component table, the
// units and the node offset), then the comment terminator.
void TITLE(Zef& z, const Board& b, int unit) {
    auto& u = z.units;
    u.write(unit, "(A79,/)", pieces(b.BTITLE, 1, 79));
    u.write(unit,
            "(1X,'The board is',F5.1,' by',F5.1,' by',F6.3,' centimeters',/,' With ',A8,"
            "' metal traces/planes',F6.3,' thick over',F6.2,' of the area.')",
            b.BRDX, b.BRDY, b.BRDZ, pieces(b.METAL, 1, 8), b.MTHK, b.MFRAC);
    if (yes(b.RADYN)) {
        u.write(unit, "(1X,'The Stefen-Boltzman constant=',E10.3,' watts/sqcm-C**4')", b.STEFAN);
        u.write(unit, "(1X,'Side 1',A20,' with an E(eff) of',F7.3)", radiation_phrase(b.IRAD1),
                b.EEFF1);
        if (b.IRAD2 == 1 || b.IRAD2 == 2)
            u.write(unit, "(1X,'Side 2',A20,' with an E(eff) of',F7.3)", radiation_phrase(b.IRAD2),
                    b.EEFF2);
        else
            u.write(unit, "(1X,'Side 2',A20)", radiation_phrase(3));
    }
    if (yes(b.INLTYN))
        u.write(unit, "(' The air inlet temp for forced convection is =',F6.1)", b.TINLET);
    if (b.ICONV1 != 0) {
        if (b.ICONV1 == 1)
            u.write(unit, "(' Side 1 convects to air node 4 with a coefficient of ',E10.3)",
                    b.HCONV1);
        else
            u.write(unit,
                    "(' Side 1 is cooled by forced convection with a ','coefficient of ',E10.3)",
                    b.HCONV1);
    }
    if (b.ICONV2 != 3) {
        if (b.ICONV2 == 1)
            u.write(unit, "(' Side 2 convects to air node 5 with a coefficient of ',E10.3)",
                    b.HCONV2);
        else if (b.HCONV2 > 0.0f)
            u.write(unit,
                    "(' Side 2 is cooled by forced convection with a ','coefficient of ',E10.3)",
                    b.HCONV2);
    }
    u.write(unit, "(' The power spread uniformly across the board is',F7.1,' watts')", b.PBOARD);
    u.write(unit, "(' There are',I3,' component heat source nodes')", b.NCOMP);
    if (b.NCOMP != 0) {
        u.write(unit,
                "(' PT NODE   BRD NODE   SIDE   CONDUCTION   ','CONV   RAD   AREA   POWER',/,38(' "
                ".'))");
        for (int k = 1; k <= b.NCOMP; ++k)
            u.write(unit, "(I5,7X,I5,7X,I1,7X,F7.4,5X,A1,6X,A1,3X,F5.3,2X,F7.3)",
                    b.PTNOD(k) + b.NOFF, b.BRDNOD(k) + b.NOFF, b.PTSIDE(k), b.PTCOND(k),
                    b.PTCONV(k) == 1 ? "Y" : "N", b.PTRAD(k) == 1 ? "Y" : "N", b.PTAREA(k),
                    b.PTPOW(k));
    }
    u.write(unit, "(' ',77('-'))");
    u.write(unit, "(' Units: Centegrade, Centemeters, Watts, Grams, Seconds')");
    u.write(unit, "(' ',77('-'))");
    if (b.NOFF > 0)
        u.write(unit,
                "(/,' The offset file OFFSET.NBR is being used to get a node',' number offset "
                "of',I5,/)",
                b.NOFF);
    TWOS(z, unit);
}

// The control block of a steady-state deck: SIGMA, ABSOLUTE TEMP and the
// steady-state criterion 0.01, the solution mode (1 without radiation,
// else 2), the skipped terminator.  Blank fields take the reader's defaults.
void CONST(Zef& z, const Board& b, int unit) {
    auto& u = z.units;
    u.write(unit, "(30X,E10.3,F10.2,10X,E10.3)", b.STEFAN, b.ABSZRO, 0.01f);
    const bool no_rad = !b.RADYN.empty() && (b.RADYN[0] == 'N' || b.RADYN[0] == 'n');
    u.write(unit, "(34X,I1)", no_rad ? 1 : 2);
    TWOS(z, unit);
}

// The node block: the boundary nodes (case, secondary, inlet air), the
// computed air nodes, the board cells row by row with their share of the
// board's capacitance, the components (arithmetic), the terminator.
void NODES(Zef& z, const Board& b, int unit) {
    auto& u = z.units;
    u.write(unit, "(I5,F10.3,F10.4,1X,A30)", -1, b.TCASE, 1.0f, "Case Boundary Node");
    if (has_node2(b))
        u.write(unit, "(I5,F10.3,F10.4,1X,A30)", -2, b.TSEC, 1.0f, "Secondary Boundary");
    if (yes(b.INLTYN))
        u.write(unit, "(I5,F10.3,F10.4,1X,A30)", -3, b.TINLET, 1.0f, "Inlet Air Temperature");
    const REAL tair = air_start(b);
    if (b.ICONV1 == 1)
        u.write(unit, "(I5,F10.3,F10.4,1X,A30)", 4, tair, -1.0f, "Air Temperature Near Side 1");
    if (b.ICONV2 == 1)
        u.write(unit, "(I5,F10.3,F10.4,1X,A30)", 5, tair, -1.0f, "Air Temperature Near Side 2");

    REAL cap = b.BRDX * b.BRDY * b.BRDZ * b.RHOBRD * b.CPBRD;
    if (b.MFRAC > 0.0f && !no_metal_name(b.METAL))
        cap = cap + b.BRDX * b.BRDY * b.MTHK * b.MFRAC * b.RHOMTL * b.CPMTL;
    const REAL cnode = cap / static_cast<REAL>(b.NX * b.NY);
    for (int i = 1; i <= b.NY; ++i)
        for (int j = 1; j <= b.NX; ++j)
            u.write(unit, "(I5,F10.3,F10.4,1X,'Board, row ',I2,', column ',I2)",
                    10 * i + j + b.NOFF, tair, cnode, i, j);
    for (int k = 1; k <= b.NCOMP; ++k)
        u.write(unit, "(I5,F10.3,F10.4,' Component above node',I5)", b.PTNOD(k) + b.NOFF, tair,
                -1.0f, b.BRDNOD(k) + b.NOFF);
    TWOS(z, unit);
}

// The heating data: the uniform board power in equal constant heats on
// every cell (only when it is at least 1.0E-4 in magnitude), one constant
// heat per component, the terminator.  A heat that would read back as a
// table-type record is left out (see heat_shows).
void HEAT(Zef& z, const Board& b, int unit) {
    auto& u = z.units;
    if (b.PBOARD >= 1.0E-4f || b.PBOARD <= -1.0E-4f) {
        const REAL pn = b.PBOARD / static_cast<REAL>(b.NX * b.NY);
        if (heat_shows(pn))
            for (int i = 1; i <= b.NY; ++i)
                for (int j = 1; j <= b.NX; ++j)
                    u.write(unit, "(I5,2F10.4,' Uniformly spread power ')", 10 * i + j + b.NOFF,
                            1.0f, pn);
    }
    for (int k = 1; k <= b.NCOMP; ++k)
        if (heat_shows(b.PTPOW(k)))
            u.write(unit, "(I5,2F10.4,' Component Heat source ')", b.PTNOD(k) + b.NOFF, 1.0f,
                    b.PTPOW(k));
    TWOS(z, unit);
}

// The terminator line: read as the first I5 field it gives 22222, above
// the reader's 22220, so it ends any block.
void TWOS(Zef& z, int unit) {
    z.units.write(unit, "('2222222222')");
}

// The whole deck in block order; the heater, flow, variable parameter,
// array, times and electrical power blocks are empty.
void write_deck(Zef& z, const Board& b, int unit) {
    TITLE(z, b, unit);
    CONST(z, b, unit);
    NODES(z, b, unit);
    TWOS(z, unit);
    RADS(z, b, unit);
    COND(z, b, unit);
    for (int k = 0; k < 4; ++k) TWOS(z, unit);
    HEAT(z, b, unit);
    TWOS(z, unit);
}

}  // namespace zef::board
