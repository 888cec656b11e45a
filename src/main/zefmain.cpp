// Start-up and the menu loop.  Before every menu display the loop closes
// units 1 to 4 and 6 to 9, so a file written by one entry can be read by
// the next, and sets IERR to 0.
#include "main/zefmain.h"

#include <ostream>

#include "board/board.h"
#include "console/screen.h"
#include "input/inputt.h"
#include "output/output.h"
#include "post/post.h"
#include "solver/solver.h"

namespace zef::main {

using namespace console;

namespace {
// MAIN's exit status for an exception that is not a ProgramStop; a ProgramStop brings its own
// status.
constexpr int kInternalError = 4;
}

// Draws the limits screen once, before the first menu, and holds it until a line is read. It
// writes through z.m.LUCON, so the units must already be numbered.
void LIMITS(Zef& z, float version) {
    Units& u = z.units;
    const int LUCON = z.m.LUCON;
    CLEAR(u);
    CHGSCR(u, 1);
    BOX(u, 2, 0, 0, 0, 0);
    CHGSCR(u, 7);
    CURSOR(u, 3, 36);
    u.write(LUCON, "('& Z E F - I ')");
    CURSOR(u, 5, 20);
    u.write(LUCON, "('& ZEFIRAX I  v',F4.2)", version);
    CHGSCR(u, 0);
    CHGSCR(u, 1);
    CURSOR(u, 10, 27);
    u.write(LUCON, "('&<<<<< PROGRAM LIMITS >>>>>')");
    // The limits in force; a value beyond the I3 field (the large limits)
    // widens it.
    struct Limit {
        int row;
        fortio::FormatText format, wide;
        int value;
    };
    const model::Limits& l = z.m.limits;
    // The conductor limit fills two rows because read_deck_blocks passes the same
    // m.limits.conductors to GLOAD1 for the radiation block and again for the linear block.
    const Limit limits[] = {
        {12, "('&Nodes                = ',I3)", "('&Nodes                = ',I6)", l.nodes},
        {13, "('&Heaters              = ',I3)", "('&Heaters              = ',I6)", l.heaters},
        {14, "('&Radiation Conductors = ',I3)", "('&Radiation Conductors = ',I6)", l.conductors},
        {15, "('&Linear Conductors    = ',I3)", "('&Linear Conductors    = ',I6)", l.conductors},
        {16, "('&Flow Conductors      = ',I3)", "('&Flow Conductors      = ',I6)", l.flows},
        {17, "('&Variable Conductors  = ',I3)", "('&Variable Conductors  = ',I6)", l.variables},
        {18, "('&Property Arrays      = ',I3)", "('&Property Arrays      = ',I6)", l.arrays},
        {19, "('&Flux Tables          = ',I3)", "('&Flux Tables          = ',I6)", l.fluxes},
        {20, "('&Electrical Powers    = ',I3)", "('&Electrical Powers    = ',I6)", l.powers},
    };
    for (const Limit& e : limits) {
        CURSOR(u, e.row, 27);
        // I3 holds at most three digits and Fortran prints asterisks when a number does not fit,
        // so 999 still takes the narrow format and 1000 takes the I6 one.
        u.write(LUCON, e.value <= 999 ? e.format : e.wide, e.value);
    }
    CURSOR(u, 23, 5);
    u.write(LUCON, "('&Press RETURN to continue:')");
    std::string ignored;
    u.read_or_blank(LUCON, "(A1)", ignored);
}

// Draws the menu once, then asks on row 24 until the answer is acceptable; the result is 1 to 8.
// The same unit serves for writing the screen and reading the answer.
int MENU(Zef& z, int unit) {
    Units& u = z.units;
    CLEAR(u);
    BOX(u, 2, 0, 0, 0, 0);
    CURSOR(u, 3, 33);
    CHGSCR(u, 1);
    u.write(unit, "('& Z E F - 1 ')");
    CHGSCR(u, 7);
    CURSOR(u, 5, 3);
    u.write(unit, "('&',30(' '),'SELECTIONS',34(' '))");
    CHGSCR(u, 0);
    CHGSCR(u, 1);
    struct Entry {
        int row;
        fortio::FormatText format;
    };
    // The last row is the prompt and not a selection; the answer is read further right on that
    // same row.
    static constexpr Entry kEntries[] = {
        {8, "('&1.)  Steady State Analyzer')"},
        {10, "('&2.)  Transient Analyzer')"},
        {12, "('&3.)  Circuit Board Model Builder ')"},
        {14, "('&4.)  Steady State Parametric Report Tabulator')"},
        {16, "('&5.)  Transient Plot File Report Tabulator')"},
        {18, "('&6.)  Plot File Translator (for IMPORT to spreadsheets)')"},
        {20, "('&7.)  DOS directory command')"},
        {22, "('&8.)  Quit (Or Press RETURN)')"},
        {24, "('&Enter 1 - 8 : ')"},
    };
    for (const Entry& e : kEntries) {
        CURSOR(u, e.row, 18);
        u.write(unit, e.format);
    }
    while (true) {
        CURSOR(u, 24, 38);
        // Blanks the answer field first, so that a refused answer is not left standing under the
        // next one.
        u.write(unit, "('&',20(' '))");
        CURSOR(u, 24, 38);
        std::string line;
        u.read_or_blank(unit, "(A80)", line);
        Fields fields;
        int count = 0;
        int error = 0;
        PARSE(line, fields, count, error);
        // An empty line counts as Quit, as entry 8 promises.
        if (count == 0) return 8;
        if (count == 1) {
            std::int32_t sel = 0;
            // A letter fails the I1 read, while 0 and 9 read correctly and are turned away by the
            // range test; each leads to the message and another question.
            if (fortio::read_string(line, "(I1)", sel).ok() && sel >= 1 && sel <= 8) return sel;
        }
        CURSOR(u, 23, 23);
        u.write(unit, "('&ERROR --> ILLEGAL INPUT ')");
    }
}

namespace {

// The screen the steady-state solver fills with its iteration count and
// largest temperature change.
void steady_state_header(Zef& z) {
    Units& u = z.units;
    CHGSCR(u, 7);
    CURSOR(u, 5, 24);
    u.write(z.m.LUCON, "('&*** STEADY STATE ANALYSIS ***')");
    CHGSCR(u, 0);
    CHGSCR(u, 1);
    CURSOR(u, 8, 8);
    u.write(z.m.LUCON, "('&Iteration: -->         Maximum Temperature Difference',': -->')");
}

// The screen the transient solver fills with the orbit and the two times.
void transient_header(Zef& z) {
    Units& u = z.units;
    CURSOR(u, 3, 27);
    u.write(z.m.LUCON, "('&*** Transient Analysis ***')");
    CURSOR(u, 6, 31);
    u.write(z.m.LUCON, "('&Orbit/Cycle:')");
    CURSOR(u, 8, 7);
    u.write(z.m.LUCON, "('&Time into orbit/cycle:')");
    CURSOR(u, 8, 43);
    u.write(z.m.LUCON, "('&Absolute problem time:')");
}

}  // namespace

// Settles the result files once a solver has returned. An unsolved run gives up its final
// temperatures, and its plot file if transient, so those of an earlier run remain; the listing is
// not discarded, so it still shows what happened.
void end_of_analysis(Zef& z, bool solved) {
    model::Model& m = z.m;
    if (m.ITYPE == 1 && solved) output::QDUMP(z);
    if (solved) return;
    z.units.discard(m.LUFIN);
    // open_results creates the plot file for ITYPE 2 only.
    if (m.ITYPE == 2) z.units.discard(m.LUPLT);
}

namespace {

void run_selection(Zef& z, int sel) {
    Units& u = z.units;
    switch (sel) {
        case 1:
            CLEAR(u);
            input::INPUTT(z, kVersion);
            // INPUTT has by now shown its error screen, waited for ENTER and closed its units, so
            // there is no model to solve and the menu can come straight back.
            if (z.m.IERR != 0) return;
            CLEAR(u);
            steady_state_header(z);
            // The solver runs first, as the argument, and its result decides what becomes of the
            // files.
            end_of_analysis(z, solver::SSCALC(z));
            CLEAR(u);
            return;
        case 2:
            CLEAR(u);
            input::INPUTT(z, kVersion);
            if (z.m.IERR != 0) return;
            CLEAR(u);
            transient_header(z);
            end_of_analysis(
                z, solver::TRANS(z, solver::TransientOutput{output::PRINT, output::PLOTMP}));
            CLEAR(u);
            return;
        case 3: board::PCBUILD(z); return;
        case 4: post::ZEFCOMP(z); return;
        case 5: post::ZEFRFMT(z); return;
        case 6: post::LOTUSREF(z); return;
        case 7: DIRECT(z); return;
        default: return;
    }
}

void menu_loop(Zef& z) {
    model::Model& m = z.m;
    Units& u = z.units;
    while (true) {
        for (int unit : {1, 2, 3, 4, 6, 7, 8, 9}) u.close(unit);
        // A rejected deck leaves IERR at 1, and read_deck_blocks takes a 1 at its end as an error
        // in the deck just read, so each selection has to start from 0.
        m.IERR = 0;
        // The menu number doubles as the analysis type: INPUTT and end_of_analysis test ITYPE for
        // 1 (steady state) and 2 (transient), so renumbering those two entries would change how
        // decks are read.
        m.ITYPE = MENU(z, m.LUCON);
        if (m.ITYPE == 8) {
            CHGSCR(u, 0);
            CLEAR(u);
            return;
        }
        run_selection(z, m.ITYPE);
    }
}

}  // namespace

// Runs the whole session and turns every way it can end into an exit status: 0 after Quit when all
// files close properly, otherwise the status of the stop, the internal error or the failed close.
int MAIN(Zef& z) {
    model::Model& m = z.m;
    int status = 0;
    try {
        // Comes first because LIMITS and MENU already write to LUCON.
        model::number_units(m);
        LIMITS(z, kVersion);
        menu_loop(z);
    } catch (const fortio::ProgramStop& s) {
        // Reached, for example, when create cannot make a result file. The status also decides
        // below whether files are closed or discarded.
        status = s.status();
        z.con.restore();
        // A stop without a message ends silently, with its status alone.
        if (*s.what() != '\0') z.err << s.what() << '\n';
    } catch (const std::exception& e) {
        // A fault of the program itself: still close every file.
        status = kInternalError;
        z.con.restore();
        z.err << "zef1: internal error: " << e.what() << '\n';
    }
    // A program that stops keeps the listing of the run it stopped, and the
    // earlier results of every file not yet complete.
    const std::string failed = status == 0 ? z.units.close_all() : z.units.discard_all();
    // A failure here is always reported but replaces only a status of 0: after an internal error
    // the program still returns 4.
    if (!failed.empty()) {
        z.err << failed << '\n';
        if (status == 0) status = fortio::kStopIoFailure;
    }
    return status;
}

}  // namespace zef::main
