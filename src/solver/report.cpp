/*
 * Writes to both the listing (LUOUT) and the console (LUCON), and holds the screen at each prompt
 * by reading one character that is then dropped. report_stop only reports: it returns to its
 * caller, which has to end the solution itself.
 */
#include "solver/report.h"

#include <algorithm>

#include "console/screen.h"

namespace zef::solver {

void report_stop(Zef& z, const std::string& listing, const std::string& console,
                 const std::string& stopped) {
    model::Model& m = z.m;
    z.units.write(m.LUOUT, "(/,' *** ERROR ---> ',A)", listing);
    z.units.write(m.LUOUT, "(' *** ',A)", stopped);
    console::CHGSCR(z.units, 0);
    console::CURSOR(z.units, 10, 5);
    z.units.write(m.LUCON, "('&ERROR --> ',A)", console);
    console::CURSOR(z.units, 11, 5);
    z.units.write(m.LUCON, "('&The solution has stopped: see the output file')");
    console::CURSOR(z.units, 24, 2);
    z.units.write(m.LUCON, "('&Press RETURN to continue:')");
    std::string ignored;
    z.units.read_or_blank(m.LUCON, "(A1)", ignored);
}

void show_temperature_pages(Zef& z, const model::Tab<model::REAL, model::MXNODE>& temps) {
    const model::Model& m = z.m;
    // Rounds up, so 56 nodes give (56 + 54) / 55 = 2 pages; the separate case keeps one page, and
    // its prompt, even when NTOT is 0.
    const int pages = m.NTOT <= kPageNodes ? 1 : (m.NTOT + kPageNodes - 1) / kPageNodes;
    for (int page = 1; page <= pages; ++page) {
        const int first = (page - 1) * kPageNodes + 1;
        // The last page may be short: with 60 nodes, page 2 runs from 56 to min(110, 60) = 60.
        const int last = std::min(page * kPageNodes, static_cast<int>(m.NTOT));
        fortio::OutList pairs;
        for (int i = first; i <= last; ++i) pairs.add(m.NODNUM(i)).add(temps(i));
        z.units.write_list(m.LUCON, "(5(I6,F9.3))", pairs);
        console::CURSOR(z.units, 24, 2);
        z.units.write(m.LUCON, "('&Press RETURN to continue:')");
        std::string ignored;
        z.units.read_or_blank(m.LUCON, "(A1)", ignored);
        // A single page stays on the screen; with several, the rows are erased after the last one
        // too.
        if (pages == 1) break;
        for (int row = 12; row <= 24; ++row) {
            console::CURSOR(z.units, row, 1);
            console::DLINE(z.units);
        }
        console::CURSOR(z.units, 11, 1);
    }
}

}  // namespace zef::solver
