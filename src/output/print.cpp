// The transient printout.
//
// At every output time the listing gets a heading with the orbit and the two
// times, the temperatures of all nodes, the heat loads of the last step and
// the heater powers when the deck asks for them, and the louver lists; the
// console header of the transient run gets the orbit and the two times.  At
// the output made at the end of the last orbit the temperatures are shown
// on the console as well, in pages of 55 nodes like the steady-state
// solver's.
//
// Rules kept:
// - TNXOUT advances on every call, also when nothing is printed;
// - a printout at the same problem time as the last one (the start of the
//   second and later orbits) is not repeated; the test is exact equality,
//   and the input reader's 10000.0 makes a first printout at that very
//   time count as a repeat;
// - temperatures are printed on the user's scale, in Celsius for any
//   non-zero IOCONV (the steady-state listing converts only for 1); T itself
//   stays absolute.
#include <string>

#include "console/screen.h"
#include "output/output.h"
#include "solver/report.h"
#include "solver/solver.h"

namespace zef::output {

using model::Model;
using namespace console;

namespace {

using Printed = model::Tab<REAL, model::MXNODE>;

// The heater status box, 25 columns wide behind 27 blanks.
void heater_status(Zef& z) {
    const Model& m = z.m;
    z.units.write(m.LUOUT,
                  "(/,27X,':::::::::::::::::::::::::',/,"
                  "27X,':     HEATER STATUS     :',/,"
                  "27X,':-----------------------:',/,"
                  "27X,': HEATER        POWER   :',/,"
                  "27X,':  NODE         LEVEL   :')");
    z.units.write(m.LUOUT, "(27X,':                       :')");
    for (int h = 1; h <= m.NHTR; ++h)
        z.units.write(m.LUOUT, "(27X,':',1X,I5,6X,E10.3,1X,':')", m.NODNUM(m.HTRNOD(h)), m.HTQ(h));
    z.units.write(m.LUOUT, "(27X,':::::::::::::::::::::::::',/)");
}

}  // namespace

// PRINT: the printout at an output time; see the file comment for when it
// prints and how it converts.  Louver lists come from FLUX1 and VARR with
// flag 1, which list without changing the model.
void PRINT(Zef& z) {
    Model& m = z.m;
    m.TNXOUT = m.TNXOUT + m.OUTINT;
    if (m.TNXPR == m.TIME) return;

    Printed tprint;
    tprint.set_capacity(m.limits.nodes);
    for (int i = 1; i <= m.NTOT; ++i) {
        if (m.IOCONV == 0)
            tprint(i) = m.T(i) + m.TABS;
        else
            tprint(i) = ((m.T(i) + m.TABS) - 32.0f) / 1.8f;
    }

    z.units.write(m.LUOUT,
                  "(/,/,/,1X,'Orbit',I2,2X,'Orbit Time =',E10.3,'  Absolute Problem Time =',E10.3)",
                  m.IORBIT, m.TORB, m.TIME);
    z.units.write(m.LUOUT, "(1X,75('='))");
    fortio::OutList temps;
    for (int i = 1; i <= m.NTOT; ++i) temps.add(m.NODNUM(i)).add(tprint(i));
    z.units.write_list(m.LUOUT, "(4(1X,I5,1X,F10.3))", temps);

    if (m.IPRQ != 0) {
        z.units.write(m.LUOUT, "(/,1X,25('-'),' IMPRESSED HEATING RATES ',25('-'),/)");
        fortio::OutList heats;
        for (int i = 1; i <= m.NTOT; ++i) heats.add(m.NODNUM(i)).add(m.Q(i));
        z.units.write_list(m.LUOUT, "(4(1X,I5,1X,E10.3))", heats);
    }

    if (m.NHTR != 0 && m.IPRHTR != 0) heater_status(z);

    solver::FLUX1(z, 1);
    solver::VARR(z, 1);

    CHGSCR(z.units, 7);
    CURSOR(z.units, 6, 44);
    z.units.write(m.LUCON, "('&',I4)", m.IORBIT);
    CURSOR(z.units, 8, 30);
    z.units.write(m.LUCON, "('&',E10.3)", m.TORB);
    CURSOR(z.units, 8, 66);
    z.units.write(m.LUCON, "('&',E10.3)", m.TIME);
    CHGSCR(z.units, 0);

    m.TNXPR = m.TIME;

    // The last orbit's output at TSTOP, where the solver forces one.
    const REAL eps = m.DTIME / 1000.0f;
    if (m.IORBIT == m.NORBIT && m.TSTOP - eps < m.TORB && m.TORB < m.TSTOP + eps) {
        CURSOR(z.units, 10, 26);
        z.units.write(m.LUCON, "('&','Final Transient Temperatures')");
        CURSOR(z.units, 11, 2);
        z.units.write(m.LUCON, "('&',78('-'))");
        CURSOR(z.units, 11, 1);
        solver::show_temperature_pages(z, tprint);
    }
}

}  // namespace zef::output
