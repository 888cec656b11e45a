#include "solver/report.h"

#include "console/screen.h"

namespace zef::solver {

void report_stop(Zef& z, const std::string& listing, const std::string& console, const std::string& stopped) {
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

}  // namespace zef::solver
