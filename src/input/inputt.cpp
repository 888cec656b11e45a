// The deck reader's driver: the file dialogue, the listing header, the
// title, comment, control and node blocks, the initial temperatures, the
// connectivity check and the three endings.  The other blocks are read by
// the block readers, in deck order.
//
// Every read of the deck that fails, the deck's early end included, takes
// the read-error ending; a condition after which reading cannot go on takes
// the fatal ending at once; any other error sets IERR to 1 and reading goes
// on, so that one run lists every error of a deck.
#include "input/inputt.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "console/screen.h"
#include "input/deck.h"
#include "model/fintemps.h"

namespace zef::input {

using namespace console;
using model::Model;

// The root ends at the first blank or period of the file's own name, after
// the last "/": periods in folder names (../runs/v1.2/BOX) belong to the
// root.
void GETNAM(std::string_view extension, std::string& name) {
    const std::size_t len = std::min<std::size_t>(name.size(), 80);
    const std::size_t slash = name.find_last_of('/', len == 0 ? 0 : len - 1);
    const std::size_t from = slash == std::string::npos || len == 0 ? 0 : slash + 1;
    const std::size_t n = std::min<std::size_t>(name.find_first_of(" .", from), len);
    std::string out = name.substr(0, n) + "." + std::string(extension.substr(0, 3));
    out.resize(80, ' ');
    name = out;
}

void OPENERR(Zef& z, int status) {
    if (status % 256 == fortio::kNotFound)
        z.units.write(z.m.LUCON, "('&ERROR --> File not found... Please re-enter')");
    else if (status == fortio::kLocked)
        z.units.write(z.m.LUCON,
                      "('&ERROR --> File in use by another program... Please re-enter')");
    else
        z.units.write(z.m.LUCON, "('&ERROR --> File could not be opened...',I5)", status);
}

void run_date_time(std::string& date, std::string& time) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    char* end = nullptr;
    long long fixed = epoch != nullptr ? std::strtoll(epoch, &end, 10) : -1;
    if (epoch != nullptr && *epoch != '\0' && end != nullptr && *end == '\0' && fixed >= 0) {
        now = static_cast<std::time_t>(fixed);
        gmtime_r(&now, &tm);
    } else {
        localtime_r(&now, &tm);
    }
    char buf[16];
    std::strftime(buf, sizeof buf, "%m/%d/%y", &tm);
    date = buf;
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    time = buf;
}

namespace {

// A file name as shown in a message: without its trailing blanks, cut.
std::string shown_name(const std::string& name, std::size_t width) {
    const std::size_t e = name.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : name.substr(0, std::min(e + 1, width));
}

// Blanks the prompt or message row of the file dialogue.
void blank_row(Zef& z, int row) {
    CURSOR(z.units, row, 5);
    z.units.write(z.m.LUCON, "('&',65(' '))");
}

// Opens a result file of the run: 0, or kLocked when another program is
// writing it; any other failure to create it stops the program.
int create(Zef& z, int unit, const std::string& name, fortio::Writing how) {
    const int st = z.units.open(unit, name, fortio::Status::Replace, how);
    if (st == 0 || st == fortio::kLocked) return st;
    std::string shown = name.substr(0, name.find_last_not_of(' ') + 1);
    throw fortio::ProgramStop(fortio::kStopIoFailure,
                              "zef1: cannot create " + shown + " (" +
                                  std::strerror(st == fortio::kNotFound ? ENOENT : st) +
                                  ") on unit " + std::to_string(unit));
}

// Asks for a file until it opens; the message of a failed open stays on
// row 6 while the user answers again on row 5.  An initial temperatures
// file that is the run's own listing is refused: the listing is being
// written.
void ask_and_open(Zef& z, fortio::FormatText prompt, int unit, std::string& name, bool deck_name) {
    while (true) {
        blank_row(z, 5);
        CURSOR(z.units, 5, 5);
        z.units.write(z.m.LUCON, prompt);
        z.units.read(z.m.LUCON, "(A80)", name);
        if (deck_name) GETNAM("INP", name);
        z.units.close(unit);
        const int st = z.units.open(unit, name, fortio::Status::Old);
        if (st == 0 && !deck_name && z.units.is_file(z.m.LUOUT, z.units.path(unit))) {
            z.units.close(unit);
            blank_row(z, 6);
            CURSOR(z.units, 6, 5);
            z.units.write(z.m.LUCON,
                          "('&ERROR --> ',A,' is the listing of this run... Please re-enter')",
                          shown_name(name, 24));
            continue;
        }
        if (st == 0) return;
        CURSOR(z.units, 6, 5);
        OPENERR(z, st);
    }
}

// Opens the run's listing, final temperatures and, for a transient, plot
// file.  When another program is writing one of them, none is kept and the
// user is told which file and asked for another deck.
bool open_results(Zef& z, std::string name) {
    Model& m = z.m;
    struct Result {
        const char* extension;
        int unit;
        fortio::Writing how;
    };
    // The listing, written in place, comes last: it is emptied only once
    // the other files are known to be free.
    const Result results[] = {{"FIN", m.LUFIN, fortio::Writing::Complete},
                              {"PLT", m.LUPLT, fortio::Writing::Complete},
                              {"OUT", m.LUOUT, fortio::Writing::InPlace}};
    for (const Result& r : results) {
        if (r.unit == m.LUPLT && m.ITYPE != 2) continue;
        GETNAM(r.extension, name);
        z.units.close(r.unit);
        if (create(z, r.unit, name, r.how) == 0) continue;
        for (const Result& opened : results) z.units.discard(opened.unit);
        z.units.close(m.LUIN);
        CURSOR(z.units, 6, 5);
        z.units.write(m.LUCON,
                      "('&ERROR --> ',A,' is in use by another program (entry ',I1,')...')",
                      shown_name(name, 24), m.ITYPE);
        return false;
    }
    return true;
}

void read_control(Zef& z, INTEGER& init_flag) {
    Model& m = z.m;
    read_deck(z, "(8F10.3)", m.TSTART, m.TSTOP, m.OUTINT, m.SIGMA, m.TABS, m.RELAX, m.SSCRIT,
              m.FLDAMP);
    INTEGER mode = 0;
    read_deck(z, "(3F10.3,7I5)", m.PLTINT, m.PLTSCL, m.DTIME, mode, init_flag, m.IOCONV, m.NORBIT,
              m.IPRQ, m.IPRHTR, m.MAXIT);
    if (m.NORBIT == 0) m.NORBIT = 1;
    if (m.SIGMA <= 0.0f) m.SIGMA = 1.0f;
    if (m.PLTSCL <= 0.0f) m.PLTSCL = 1.0f;
    if (m.MAXIT <= 0) m.MAXIT = 100;
    if (m.FLDAMP <= 0.0f) m.FLDAMP = 1.0f;
    m.ISOLM = mode == 1 ? 1 : 2;
    if (m.RELAX <= 0.0f) m.RELAX = 0.25f;
    if (m.SSCRIT <= 0.0f) m.SSCRIT = 0.001f;
    if (m.ITYPE == 2) {
        if (m.TSTOP <= 0.0f) {
            list(z, "(/,'*** ERROR ---> NO PROBLEM END TIME ***')");
            m.IERR = 1;
        }
        if (m.OUTINT <= 0.0f) {
            list(z, "(/,'*** ERROR ---> NO OUTPUT INTERVAL ***')");
            m.IERR = 1;
        }
        // No orbit would run: the run would end with nothing computed.
        if (m.NORBIT < 0) {
            list(z, "(/,' *** ERROR ---> NUMBER OF ORBITS CANNOT BE NEGATIVE')");
            m.IERR = 1;
        }
        // Output and plot times advance by their intervals up to the stop
        // time; an interval lost against the stop time in single precision
        // would hold them still.
        if (m.OUTINT > 0.0f && m.TSTOP > 0.0f && m.TSTOP + m.OUTINT == m.TSTOP) {
            list(z, "(/,' *** ERROR ---> OUTPUT INTERVAL TOO SMALL FOR THE ORBIT STOP TIME')");
            m.IERR = 1;
        }
        if (m.PLTINT < 0.0f) {
            list(z, "(/,' *** ERROR ---> PLOTTING INTERVAL CANNOT BE NEGATIVE')");
            m.IERR = 1;
        } else if (m.PLTINT > 0.0f && m.TSTOP > 0.0f && m.TSTOP + m.PLTINT == m.TSTOP) {
            list(z, "(/,' *** ERROR ---> PLOTTING INTERVAL TOO SMALL FOR THE ORBIT STOP TIME')");
            m.IERR = 1;
        }
        // The plot file's times are PLOT SCALE FACTOR times the problem time,
        // which runs from the start time to NUMBER OF ORBITS stop times.
        const REAL last = m.TSTOP * static_cast<REAL>(m.NORBIT > 0 ? m.NORBIT : 1);
        if (m.PLTINT > 0.0f && (!std::isfinite(m.PLTSCL * last) ||
                                !std::isfinite(m.PLTSCL * m.TSTART) || !std::isfinite(last))) {
            list(z,
                 "(/,' *** ERROR ---> PLOT SCALE FACTOR TIMES THE PROBLEM TIME IS BEYOND SINGLE "
                 "PRECISION')");
            m.IERR = 1;
        }
    }
    // The plot file was opened with the other result files; a deck without
    // a plotting interval leaves an earlier plot file as it was.
    if (m.ITYPE == 2 && m.PLTINT == 0.0f) z.units.discard(m.LUPLT);

    if (m.ITYPE == 1) {
        list(z,
             "(/,' MAX ITERATIONS =',6X,I4,/,' SOLUTION MODE  =',6X,I4,2X,'(1=RADS to LINS, 2=LINS "
             "to RADS)',/,"
             "' S.S. CRITERIA  =',E10.4,/,' SIGMA          =',E10.4,/,' ABSOLUTE TEMP  =',F10.3,/,"
             "' FLOW DAMPING   =',F10.3,/,' I/O CONVERSION =',6X,I4,2X,'( 0= as input, 1= F to C "
             ")',/,"
             "' ANALYSIS TYPE:  STEADY STATE ANALYSIS')",
             m.MAXIT, m.ISOLM, m.SSCRIT, m.SIGMA, m.TABS, m.FLDAMP, m.IOCONV);
    } else {
        list(z,
             "(/,' NUMBER OF ORBITS     =',5X,I5,/,' ORBIT START TIME     =',E10.5,/,"
             "' ORBIT STOP TIME      =',E10.5,/,' OUTPUT INTERVAL      =',E10.5,/,"
             "' SIGMA                =',E10.5,/,' ABSOLUTE TEMP        =',F10.3,/,"
             "' RELAXATION CRITERIA  =',F10.3,/,' PLOTTING INTERVAL    =',E10.3,/,"
             "' PLOT SCALE FACTOR    =',F10.3,/,' ANALYSIS TYPE:  TRANSIENT ANALYSIS')",
             m.NORBIT, m.TSTART, m.TSTOP, m.OUTINT, m.SIGMA, m.TABS, m.RELAX, m.PLTINT, m.PLTSCL);
    }
    if (m.IOCONV == 1)
        list(z, "(/,' OUTPUT UNITS: DEG. F --> DEG. C',/)");
    else if (m.IOCONV == 0)
        list(z, "(/,' OUTPUT UNITS: SAME AS INPUT',/)");
    std::string ignored;
    read_deck(z, "(20A4)", fortio::pieces(ignored, 20, 4));
}

void read_nodes(Zef& z) {
    Model& m = z.m;
    list(z,
         "(/,/,' NODE DATA: ',/,/,'  Node     Temp         Cap         Node Name',/,1X,78('-'))");
    std::vector<INTEGER> arith_num, bound_num;
    std::vector<REAL> arith_t, bound_t;
    for (int count = 1;; ++count) {
        INTEGER number = 0;
        REAL temp = 0, cap = 0;
        std::string name;
        read_deck(z, "(I5,2F10.3,12A4)", number, temp, cap, fortio::pieces(name, 12, 4));
        if (number > kLastNumber) break;
        if (count > m.limits.nodes) {
            if (m.limits.nodes <= 999)
                list(z, "(/,'*** ERROR ---> TOO MANY NODES (',I3,' MAX)')", m.limits.nodes);
            else
                list(z, "(/,'*** ERROR ---> TOO MANY NODES (',I5,' MAX)')", m.limits.nodes);
            throw FatalEnd{};
        }
        list(z, "(1X,I5,1X,F10.3,2X,E10.3,2X,12A4)", number, temp, cap,
             fortio::pieces(name, 12, 4));
        const REAL t = temp - m.TABS;
        representable(z, t, "TEMPERATURE", number < 0 ? -number : number);
        if (number < 0) {
            bound_num.push_back(-number);
            bound_t.push_back(t);
            ++m.NBOUND;
        } else if (cap > 0.0f) {
            ++m.NDIFF;
            m.NODNUM(m.NDIFF) = number;
            m.CAP(m.NDIFF) = cap;
            m.T(m.NDIFF) = t;
        } else {
            arith_num.push_back(number);
            arith_t.push_back(t);
            ++m.NARITH;
        }
    }
    m.NACT = m.NDIFF + m.NARITH;
    m.NTOT = m.NACT + m.NBOUND;
    for (int k = 0; k < m.NARITH; ++k) {
        m.NODNUM(m.NDIFF + 1 + k) = arith_num[static_cast<std::size_t>(k)];
        m.T(m.NDIFF + 1 + k) = arith_t[static_cast<std::size_t>(k)];
    }
    for (int k = 0; k < m.NBOUND; ++k) {
        m.NODNUM(m.NACT + 1 + k) = bound_num[static_cast<std::size_t>(k)];
        m.T(m.NACT + 1 + k) = bound_t[static_cast<std::size_t>(k)];
    }
    list(z,
         "(/,' DIFFUSION NODES  = ',I5,/,' ARITHEMETIC NODES= ',I5,/,' BOUNDRY NODES    = ',I5,/,"
         "' TOTAL NODES      = ',I5,/)",
         m.NDIFF, m.NARITH, m.NBOUND, m.NTOT);
}

void read_initial_temperatures(Zef& z) {
    Model& m = z.m;
    std::string name;
    ask_and_open(z, "('&Enter initial temperature FILENAME: ')", m.LUINIT, name, false);
    blank_row(z, 5);
    blank_row(z, 6);
    list(z, "(/,5X,'*** INITIAL TEMPERATURES HAVE BEEN LOADED FROM ',A20,' ***')",
         name.substr(0, 20));
    const fortio::ReadStatus st =
        model::read_final_temperatures(z.units, m.LUINIT, [&](INTEGER number, REAL t) {
            INTEGER index = 0;
            if (model::FNODE(z, number, index) &&
                representable(z, t - m.TABS, "INITIAL TEMPERATURE", number))
                m.T(index) = t - m.TABS;
        });
    if (!st.ok()) throw DeckReadError{};
}

void check_connectivity(Zef& z) {
    Model& m = z.m;
    for (int i = 1; i <= m.NACT; ++i) {
        if (m.GRSUM(i) > 0.0f || m.GLSUM(i) > 0.0f) continue;
        bool flow = false;
        for (int k = 1; k <= m.NFLOW; ++k)
            if (m.FLA(k) == i || m.FLB(k) == i) flow = true;
        if (flow) continue;
        list(z, "(/,' *** ERROR--->  NODE',I5,' IS ISOLATED')", m.NODNUM(i));
        throw FatalEnd{};
    }
}

void read_deck_blocks(Zef& z, std::string& name, float version) {
    Model& m = z.m;
    CURSOR(z.units, 5, 5);
    z.units.write(m.LUCON, "('&Reading data file.....')");

    list(z, "(1X,78('*'),/,'     Zefirax - ZEF 1, Release ',F5.2,/,1X,78('*'))", version);
    GETNAM("INP", name);
    std::string date, time;
    run_date_time(date, time);
    list(z, "(1X,'INPUT FILE: ',A20,3X,' RUN DATE: ',A8,3X,' RUN TIME: ',A8,/,/)",
         name.substr(0, 20), date, time);

    read_deck(z, "(20A4)", fortio::pieces(m.PTITLE, 20, 4));
    list(z, "(20A4)", fortio::pieces(m.PTITLE, 20, 4));
    while (true) {
        std::string rec;
        read_deck(z, "(20A4)", fortio::pieces(rec, 20, 4));
        if (rec.compare(4, 4, "2222") == 0) break;
        list(z, "(20A4)", fortio::pieces(rec, 20, 4));
    }

    INTEGER init_flag = 0;
    read_control(z, init_flag);
    model::clear_for_input(m);
    z.node_index.ntot = -1;
    read_nodes(z);
    model::index_nodes(z);
    if (init_flag != 0) read_initial_temperatures(z);

    read_heaters(z);
    list(z, "(/,/,/,' RADIATION CONDUCTORS:',/)");
    GLOAD1(z, m.RADA, m.RADB, m.GRAD, m.NRAD, m.limits.conductors, m.SIGMA, m.GRSUM);
    if (m.IERR == 2) throw DeckReadError{};
    list(z, "(/,/,/,' LINEAR CONDUCTORS:',/)");
    GLOAD1(z, m.LINA, m.LINB, m.GLIN, m.NLIN, m.limits.conductors, 1.0f, m.GLSUM);
    if (m.IERR == 2) throw DeckReadError{};
    read_flows(z);
    read_variables(z);
    read_arrays(z);
    check_connectivity(z);
    read_times(z);
    if (m.ITYPE == 1)
        SSHEAT(z);
    else
        TRHEAT(z);
    if (m.IERR == 2) throw DeckReadError{};
    if (m.IERR == 1) throw FatalEnd{};
}

void common_tail(Zef& z) {
    Model& m = z.m;
    CHGSCR(z.units, 0);
    CURSOR(z.units, 6, 1);
    z.units.write(m.LUCON, "(/,/,5X,' Press ENTER to continue....')");
    std::string ignored;
    z.units.read_or_blank(m.LUCON, "(A1)", ignored);
    // A rejected deck keeps its listing; the final temperatures and plot
    // file of an earlier run stay as they were.
    z.units.close(m.LUOUT);
    z.units.discard(m.LUPLT);
    z.units.discard(m.LUFIN);
    z.units.close(m.LUIN);
}

void fatal_end(Zef& z) {
    Model& m = z.m;
    m.IERR = 1;
    list(z, "(/,/,/,11X,' **** FATAL ERROR(S) IN INPUT FILE - RUN ',' TERMINATED ***',/,/)");
    CLEAR(z.units);
    CHGSCR(z.units, 5);
    for (int row : {3, 4}) {
        CURSOR(z.units, row, 16);
        z.units.write(m.LUCON, "('&',' *******                                ********')");
    }
    CHGSCR(z.units, 0);
    CHGSCR(z.units, 1);
    CURSOR(z.units, 3, 26);
    z.units.write(m.LUCON, "('& Fatal Errors in Input File')");
    CURSOR(z.units, 4, 26);
    z.units.write(m.LUCON, "('&Check Output File for Details')");
    common_tail(z);
}

void read_error_end(Zef& z) {
    Model& m = z.m;
    m.IERR = 1;
    CLEAR(z.units);
    CHGSCR(z.units, 5);
    CURSOR(z.units, 2, 31);
    z.units.write(m.LUCON, "('&**** READ ERROR ****')");
    CHGSCR(z.units, 0);
    CHGSCR(z.units, 1);
    CURSOR(z.units, 3, 21);
    z.units.write(m.LUCON, "('&Fortran Error While Reading Input File')");
    CURSOR(z.units, 4, 17);
    z.units.write(m.LUCON, "('&Check For Misplaced Data or Invalid Characters')");
    common_tail(z);
}

}  // namespace

void INPUTT(Zef& z, float version) {
    Model& m = z.m;
    std::string name;
    while (true) {
        ask_and_open(z, "('&Enter root-name of the INPUT file: ')", m.LUIN, name, true);
        blank_row(z, 5);
        blank_row(z, 6);
        if (open_results(z, name)) break;
    }
    try {
        read_deck_blocks(z, name, version);
    } catch (const FatalEnd&) {
        fatal_end(z);
        return;
    } catch (const DeckReadError&) {
        read_error_end(z);
        return;
    }
    list(z,
         "(/,/,/,8X,'*** PROCESSING OF INPUT FILE COMPLETED - NO',' ERRORS DETECTED "
         "***',/,/,1X,77('|'),/,"
         "31X,'STARTING SOLUTION',/,1X,77('|'),/,/,/)");
    z.units.close(m.LUIN);
    m.IERR = 0;
}

}  // namespace zef::input
