// The plot file writer.
//
// The file opens with a header of three lines, written with the first block
// of a run: the count of title lines (always 1), the title, and the node
// count with the plotting interval.  Then one block per plotted time: the
// time times PLTSCL, and the node numbers with their temperatures, five
// pairs a line.
//
// Rules kept:
// - TNXPLT advances on every call, also when nothing is written;
// - a block at the same problem time as the last one (the start of the
//   second and later orbits) is not repeated; the test is exact equality,
//   and the input reader's 10000.0 makes a first block at that very time
//   count as a repeat;
// - temperatures are on the deck's scale, T + TABS, never converted to
//   Celsius; T itself stays absolute;
// - the header's interval is not scaled, only the block times are;
// - a value too wide for its field (a scaled time of 100000 or more in
//   F9.3) is written with fewer decimals or in E form, never as asterisks,
//   so that the post-processors read every block.
#include "output/output.h"

namespace zef::output {

using model::Model;

// PLOTMP: the header on the first block of a run, then the block at TIME;
// see the file comment for when it writes.
void PLOTMP(Zef& z) {
    Model& m = z.m;
    m.TNXPLT = m.TNXPLT + m.PLTINT;
    if (m.TNXPL2 == m.TIME) return;

    if (m.IPLHDR <= 0) {
        z.units.write(m.LUPLT, "('    1')");
        z.units.write(m.LUPLT, "(20A4)", fortio::pieces(std::string_view(m.PTITLE), 20, 4));
        z.units.write(m.LUPLT, "(2X,I10,F14.4)", m.NTOT, fortio::fitted(m.PLTINT));
        m.IPLHDR = 1;
    }

    z.units.write(m.LUPLT, "(2X,F9.3)", fortio::fitted(m.PLTSCL * m.TIME));
    fortio::OutList pairs;
    for (int i = 1; i <= m.NTOT; ++i) pairs.add(m.NODNUM(i)).add(fortio::fitted(m.T(i) + m.TABS));
    // The format has no group, so reversion starts every line from its
    // leading blank: each line has the readers' layout, the last one short.
    z.units.write_list(m.LUPLT, "(1X,I5,F10.5,I5,F10.5,I5,F10.5,I5,F10.5,I5,F10.5)", pairs);

    m.TNXPL2 = m.TIME;
}

}  // namespace zef::output
