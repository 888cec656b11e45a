// The board deck's conductor lists: radiation (components and both board
// faces to the case or the secondary node) and linear (board and metal
// conduction between neighbouring cells, component connections, convection
// to the air nodes).
//
// Each group is one formatted write of (4(2I5,E10.3)): four conductors a
// line, reversion starting the next line.  A comment line inside a list is
// always preceded by a blank line, which the reader takes as the sign that
// a comment follows.  First nodes of board cells and components carry the
// offset NOFF; nodes 1 to 5 never do.  All values are float, evaluated in
// the order of their definitions.
#include <algorithm>
#include <string>
#include <string_view>

#include "board/board.h"

namespace zef::board {

using fortio::OutList;
using fortio::pieces;

namespace {

constexpr fortio::FormatText kConductors = "(4(2I5,E10.3))";

bool yes(const std::string& flag) {
    return !flag.empty() && (flag[0] == 'Y' || flag[0] == 'y');
}

bool no_metal_name(const std::string& metal) {
    std::string m = metal.substr(0, std::min<std::size_t>(metal.size(), 8));
    m.resize(8, ' ');
    return m == "NONE    " || m == "none    ";
}

// A20 names of the radiation targets in the list's comment lines.
std::string_view target_name(INTEGER code) {
    return code == 2 ? "Secondary Boundary  " : "Case Boundary Node  ";
}

// One component's part in a radiation or convection pass: the node it
// couples to (0 for none) and its value, which is also the term it takes
// off the cell it covers.
struct Term {
    INTEGER node = 0;
    REAL value = 0.0f;
};
using Terms = Tab<Term, MXCOMP>;

void add(OutList& l, INTEGER a, INTEGER b, REAL g) {
    l.add(a).add(b).add(g);
}

// The conductors of one board face to node `to`: every cell in row-major
// order with value v, reduced by the term of a component of this side that
// sits on the cell.  The last such component alone decides (the reduction
// is not cumulative), and a value never goes below 0.
OutList face(const Board& b, INTEGER side, REAL v, const Terms& terms, INTEGER to) {
    OutList l;
    for (int i = 1; i <= b.NY; ++i)
        for (int j = 1; j <= b.NX; ++j) {
            const INTEGER cell = 10 * i + j;
            REAL g = v;
            for (int k = 1; k <= b.NCOMP; ++k)
                if (b.BRDNOD(k) == cell && b.PTSIDE(k) == side) {
                    g = v - terms(k).value;
                    if (g < 0.0f) g = 0.0f;
                }
            add(l, cell + b.NOFF, to, g);
        }
    return l;
}

// The neighbour pairs of every cell with value g: to the right (X) or to
// the next row (Y).
OutList pairs(const Board& b, bool x, REAL g) {
    OutList l;
    for (int i = 1; i <= (x ? b.NY : b.NY - 1); ++i)
        for (int j = 1; j <= (x ? b.NX - 1 : b.NX); ++j) {
            const INTEGER cell = 10 * i + j + b.NOFF;
            add(l, cell, x ? cell + 1 : cell + 10, g);
        }
    return l;
}

REAL cell_area(const Board& b) {
    return b.BRDX * b.BRDY / static_cast<REAL>(b.NX * b.NY);
}

}  // namespace

// The radiation list: components, side 1 to the case, side 2 to its target
// when it radiates, the terminator; the terminator alone without radiation.
// A side-2 component radiates to node 2 whenever the deck has node 2 (with
// EEFF2, which is 0 when side 2 does not radiate), else to the case when
// side 2 faces it; with neither it has no conductor.  A board face's emissivity follows its target:
// EEFF1 for the case, EEFF2 for the secondary node.
void RADS(Zef& z, const Board& b, int unit) {
    auto& u = z.units;
    if (!yes(b.RADYN)) {
        TWOS(z, unit);
        return;
    }
    const bool node2 = b.IRAD2 == 2 || b.ICONV2 == 1;
    Terms terms;
    OutList comps;
    for (int k = 1; k <= b.NCOMP; ++k) {
        if (b.PTRAD(k) != 1) continue;
        Term& t = terms(k);
        if (b.PTSIDE(k) == 1) {
            t = {1, b.PTAREA(k) * b.EEFF1};
        } else if (node2) {
            t = {2, b.PTAREA(k) * b.EEFF2};
        } else if (b.IRAD2 == 1) {
            t = {1, b.PTAREA(k) * b.EEFF2};
        } else {
            continue;
        }
        add(comps, b.PTNOD(k) + b.NOFF, t.node, t.value);
    }
    if (!comps.items.empty()) {
        u.write(unit, "(' ',/,' Radiation from components (pt sources) ')");
        u.write_list(unit, kConductors, comps);
    }
    const REAL an = cell_area(b);
    u.write(unit, "('  ',/,' Side 1 Radiates to the ',A20)", target_name(b.IRAD1));
    u.write_list(unit, kConductors, face(b, 1, an * b.EEFF1, terms, b.IRAD1));
    if (b.IRAD2 == 1 || b.IRAD2 == 2) {
        const REAL v = an * (b.IRAD2 == 1 ? b.EEFF1 : b.EEFF2);
        u.write(unit, "('  ',/,' Side 2 Radiates to the ',A20)", target_name(b.IRAD2));
        u.write_list(unit, kConductors, face(b, 2, v, terms, b.IRAD2));
    }
    TWOS(z, unit);
}

// The linear list: board conduction in X, metal in X, board in Y, metal in
// Y (metal only with a metal layer), component connections, then with
// convection the case and secondary node to their air nodes, components
// and both faces to their air, the terminator.
void COND(Zef& z, const Board& b, int unit) {
    auto& u = z.units;
    const REAL dx = b.BRDX / static_cast<REAL>(b.NX);
    const REAL dy = b.BRDY / static_cast<REAL>(b.NY);
    const bool metal = b.MFRAC > 0.0f && !no_metal_name(b.METAL);

    u.write(unit, "(/,' BOARD Conductors, X - direction',' K(brd)=',E10.3,' watts/cm-C')", b.KBRD);
    u.write_list(unit, kConductors, pairs(b, true, b.KBRD * b.BRDZ * dy / dx));
    if (metal) {
        u.write(unit, "(/,' METAL Conductors, X - direction',' K(metal)=',E10.3,' watts/cm-C')",
                b.KMTL);
        u.write_list(unit, kConductors, pairs(b, true, b.KMTL * b.MTHK * b.MFRAC * dy / dx));
    }
    u.write(unit, "('   ',/,A79)", pieces(" BOARD Conductors, Y - direction", 1, 79));
    u.write_list(unit, kConductors, pairs(b, false, b.KBRD * b.BRDZ * dx / dy));
    if (metal) {
        u.write(unit, "('   ',/,A79)", pieces(" METAL Conductors, Y - direction", 1, 79));
        u.write_list(unit, kConductors, pairs(b, false, b.KMTL * b.MTHK * b.MFRAC * dx / dy));
    }
    if (b.NCOMP > 0) {
        u.write(unit, "('   ',/,A79)",
                pieces(" Component Connections to Board (ie wires, bondlines )", 1, 79));
        OutList l;
        for (int k = 1; k <= b.NCOMP; ++k)
            add(l, b.PTNOD(k) + b.NOFF, b.BRDNOD(k) + b.NOFF, b.PTCOND(k));
        u.write_list(unit, kConductors, l);
    }

    if (yes(b.CONVYN)) {
        const REAL area = b.BRDX * b.BRDY;
        if (b.ICONV1 == 1) {
            u.write(unit,
                    "(' ',/,' The case (BNODE 1), convects to the air (DNODE 4), A=',F10.3,',Hc= "
                    "',E10.3)",
                    area, b.HCONV1);
            OutList l;
            add(l, 1, 4, b.HCONV1 * area);
            u.write_list(unit, kConductors, l);
        }
        if (b.ICONV2 == 1) {
            u.write(unit,
                    "(' ',/,' The sec boundary (BNODE 2),convects to the air',' (DNODE 5), "
                    "A=',F10.3,',Hc= ',"
                    "E10.3)",
                    area, b.HCONV2);
            OutList l;
            add(l, 2, 5, b.HCONV2 * area);
            u.write_list(unit, kConductors, l);
        }
        const INTEGER air1 = b.ICONV1 == 1 ? 4 : 3;
        const INTEGER air2 = b.ICONV2 == 1 ? 5 : (b.ICONV2 == 2 ? 3 : 0);
        Terms terms;
        OutList comps;
        for (int k = 1; k <= b.NCOMP; ++k) {
            if (b.PTCONV(k) != 1) continue;
            Term& t = terms(k);
            t = b.PTSIDE(k) == 1 ? Term{air1, b.PTAREA(k) * b.HCONV1}
                                 : Term{air2, b.PTAREA(k) * b.HCONV2};
            if (t.node == 0) {
                t = Term{};
                continue;
            }
            add(comps, b.PTNOD(k) + b.NOFF, t.node, t.value);
        }
        if (!comps.items.empty()) {
            u.write(unit, "(' ',/,' Convection from components (pt sources) ')");
            u.write_list(unit, kConductors, comps);
        }
        const REAL an = cell_area(b);
        u.write(unit, "('  ',/,' Side 1 Convects to the air (DNODE 4)')");
        u.write_list(unit, kConductors, face(b, 1, an * b.HCONV1, terms, air1));
        if (b.ICONV2 != 3) {
            u.write(unit, "('  ',/,' Side 2 Convects to the air (DNODE 5)')");
            u.write_list(unit, kConductors, face(b, 2, an * b.HCONV2, terms, air2));
        }
    }
    TWOS(z, unit);
}

}  // namespace zef::board
