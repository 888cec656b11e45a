// The heater, flow conductor, variable parameter, array and times blocks of
// the deck.
//
// Each reader starts at its block's first record and leaves the deck after
// the block's last record (a count record that is itself the terminator
// included).  Node numbers become indices through FNODE; a record whose
// lookup failed is never stored with an index (IERR is already 1, so the
// run is rejected).  Temperatures are stored as the deck value minus TABS.
// A condition after which the deck cannot be read sensibly is the fatal
// end (FatalEnd); a record that cannot be read is a DeckReadError.
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

#include "input/deck.h"

namespace zef::input {

using model::Model;

// Reads the heater block into HTRNOD, HTCTL, HQMAX, HQMIN, HTOFF, HTHYS
// and NHTR.  A heater on a node that is not a diffusion node, or on a node
// not in the node data, keeps its counted place empty and sets IERR to 1;
// a 26th heater is the fatal end.
void read_heaters(Zef& z) {
    Model& m = z.m;
    m.NHTR = 0;
    while (true) {
        INTEGER heater = 0, control = 0;
        REAL qmax = 0, qmin = 0, toff = 0, hys = 0;
        std::string name;
        read_deck(z, "(I5,I5,4E10.3,6A4)", heater, control, qmax, qmin, toff, hys,
                  fortio::pieces(name, 6, 4));
        if (heater > kLastNumber) return;
        ++m.NHTR;
        if (m.NHTR == 1)
            list(z,
                 "(/,/,/,' HEATER DATA:',/,/,"
                 "' HEATER  CONTROL   QMAX       QMIN       TOFF        HYS.',/,"
                 "'  NODE    NODE',/,1X,78('-'))");
        if (m.NHTR > m.limits.heaters) {
            if (m.limits.heaters <= 999)
                list(z, "(/,' *** ERROR --> TOO MANY HEATERS (',I3,' MAX)')", m.limits.heaters);
            else
                list(z, "(/,' *** ERROR --> TOO MANY HEATERS (',I4,' MAX)')", m.limits.heaters);
            throw FatalEnd{};
        }
        INTEGER ictl = 0, ihtr = 0;
        const bool found_ctl = model::FNODE(z, control, ictl);
        const bool found_htr = model::FNODE(z, heater, ihtr);
        if (found_htr && ihtr > m.NDIFF) {
            list(z, "(/,' *** ERROR --> HEATER MUST BE DIFFUSION NODE')");
            m.IERR = 1;
            continue;
        }
        if (found_ctl && found_htr) {
            m.HTRNOD(m.NHTR) = ihtr;
            m.HTCTL(m.NHTR) = ictl;
            m.HQMAX(m.NHTR) = qmax;
            m.HQMIN(m.NHTR) = qmin;
            m.HTOFF(m.NHTR) = toff - m.TABS;
            representable(z, m.HTOFF(m.NHTR), "HEATER", heater);
            m.HTHYS(m.NHTR) = hys;
        }
        list(z, "(1X,I5,2X,I5,1X,4(1X,E10.3),6A4)", heater, control, qmax, qmin, toff, hys,
             fortio::pieces(name, 6, 4));
    }
}

// Reads the flow conductor block into FLA, FLB, FLG, FLC and NFLOW.  A
// conductor with both ends off the diffusion nodes, or with an end not in
// the node data, is dropped and its place taken by the next record, with
// IERR set to 1; a 26th conductor is the fatal end.
void read_flows(Zef& z) {
    Model& m = z.m;
    int k = 1;
    while (true) {
        INTEGER up = 0, down = 0, third = 0;
        REAL g = 0;
        read_deck(z, "(2I5,E10.3,I5)", up, down, g, third);
        if (up > kLastNumber) {
            m.NFLOW = k - 1;
            return;
        }
        if (k == 1) list(z, "(/,/,/,' FLOW CONDUCTORS:')");
        if (k > m.limits.flows) {
            m.IERR = 1;
            if (m.limits.flows <= 999)
                list(z, "(/,' *** ERROR --> TOO MANY FLOW CONDUCTORS (',I3,' MAX)')",
                     m.limits.flows);
            else
                list(z, "(/,' *** ERROR --> TOO MANY FLOW CONDUCTORS (',I4,' MAX)')",
                     m.limits.flows);
            throw FatalEnd{};
        }
        // The record as read, from column 1: the listing leaves no column
        // for carriage control here.
        list(z, "(2I5,E10.3,I5)", up, down, g, third);
        m.FLG(k) = g;
        INTEGER ia = 0, ib = 0;
        const bool found_a = model::FNODE(z, up, ia);
        const bool found_b = model::FNODE(z, down, ib);
        if (found_a && found_b && ia > m.NDIFF && ib > m.NDIFF) {
            list(z, "(/,' *** ERROR --> CANNOT CONNECT FLOW CONDUCTOR TO',' ARITHMETIC NODES')");
            m.IERR = 1;
            continue;
        }
        if (!found_a || !found_b) continue;
        m.FLA(k) = ia;
        m.FLB(k) = ib;
        if (third != 0) {
            INTEGER ic = 0;
            if (!model::FNODE(z, third, ic)) continue;
            m.FLC(k) = ic;
        } else {
            m.FLC(k) = 0;
        }
        ++k;
    }
}

namespace {

// The two ends of a variable conductor as indices, the smaller first; the
// fatal end for a node joined to itself or two boundary nodes joined.
// False when an end is not in the node data.
bool variable_ends(Zef& z, INTEGER node1, INTEGER node2, INTEGER& i1, INTEGER& i2,
                   bool& exchanged) {
    Model& m = z.m;
    const bool found1 = model::FNODE(z, node1, i1);
    const bool found2 = model::FNODE(z, node2, i2);
    if (!found1 || !found2) return false;
    if (i1 == i2) {
        list(z, "(/,' *** ERROR --->  NODE ',I5,' IS CONNECTED TO ITSELF')", m.NODNUM(i1));
        throw FatalEnd{};
    }
    exchanged = i1 > i2;
    if (exchanged) std::swap(i1, i2);
    if (i1 > m.NACT) {
        list(z,
             "(/,' *** ERROR ---> BOUNDARY NODES ',I5,' AND ',I5,' CANNOT',"
             "' BE CONNECTED TOGETHER')",
             m.NODNUM(i1), m.NODNUM(i2));
        throw FatalEnd{};
    }
    return true;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A record's echo; a conductor number beyond the I5 field (a large
// model's) widens it.
void echo_variable(Zef& z, INTEGER number, const std::string& type, INTEGER array, INTEGER node1,
                   INTEGER node2, REAL mult, std::string& comment) {
    if (number <= 99999)
        list(z, "(1X,I5,1X,A4,1X,I5,1X,I5,1X,I5,1X,E10.3,10A4)", number, type, array, node1, node2,
             mult, fortio::pieces(comment, 10, 4));
    else
        list(z, "(1X,I6,1X,A4,1X,I5,1X,I5,1X,I5,1X,E10.3,10A4)", number, type, array, node1, node2,
             mult, fortio::pieces(comment, 10, 4));
}

}  // namespace

// Reads the variable parameter block: variable linear conductors (VARG) into
// VGARR, VGMULT, VGSLOT, NVARG and one more linear conductor place each;
// variable radiation conductors (VARR) into VRARR, VRMULT, VRSLOT, NVARR and
// one more radiation conductor place each; louver entries (VARQ) into VQARR
// and NVARQ.  The echo numbers the variable conductors after the fixed ones
// of their kind.  The type word is matched in either case and echoed as
// written.  A variable conductor with an end not in the node data takes no
// conductor place and adds to no node sum (IERR is 1).  The fatal end: a
// 51st record of a type, a node joined to itself, two boundary nodes joined,
// more than 900 conductors of a kind, an unknown type word.
void read_variables(Zef& z) {
    Model& m = z.m;
    INTEGER lin = m.NLIN, rad = m.NRAD;
    while (true) {
        std::string type, comment;
        INTEGER array = 0, node1 = 0, node2 = 0;
        REAL mult = 0;
        read_deck(z, "(1X,A4,3I5,E10.3,10A4)", type, array, node1, node2, mult,
                  fortio::pieces(comment, 10, 4));
        if (type == "2222") return;
        if (m.NVARG == 0 && m.NVARR == 0)
            list(z,
                 "(/,/,/,' VARIABLE PARAMETER DATA:',/,/,"
                 "'   NO. TYPE ARRAY  NODE  NODE      MULT      COMMENT',/,"
                 "1X,78('-'))");
        const std::string word = upper(type);
        INTEGER i1 = 0, i2 = 0;
        bool exchanged = false;
        if (word == "VARG") {
            ++m.NVARG;
            ++lin;
            echo_variable(z, lin, type, array, node1, node2, mult, comment);
            if (m.NVARG > m.limits.variables) {
                list(z, "(/,' *** ERROR ---> TOO MANY VARIABLE CONDUCTORS (',I5,' MAX)')",
                     m.limits.variables);
                throw FatalEnd{};
            }
            m.VGARR(m.NVARG) = array;
            m.VGMULT(m.NVARG) = mult;
            if (!variable_ends(z, node1, node2, i1, i2, exchanged)) continue;
            ++m.NLIN;
            if (m.NLIN > m.limits.conductors) {
                if (m.limits.conductors <= 99999)
                    list(z,
                         "(/,' *** ERROR ---> THE TOTAL OF LINEAR AND VARIABLE Gs',"
                         "' EXCEED LIMIT OF ',I5)",
                         m.limits.conductors);
                else
                    list(z,
                         "(/,' *** ERROR ---> THE TOTAL OF LINEAR AND VARIABLE Gs',"
                         "' EXCEED LIMIT OF ',I6)",
                         m.limits.conductors);
                throw FatalEnd{};
            }
            m.GLSUM(i2) += mult;
            m.GLSUM(i1) += mult;
            m.VGSLOT(m.NVARG) = m.NLIN;
            m.LINA(m.NLIN) = i1;
            m.LINB(m.NLIN) = i2;
            m.GLIN(m.NLIN) = mult;
        } else if (word == "VARR") {
            ++m.NVARR;
            ++rad;
            echo_variable(z, rad, type, array, node1, node2, mult, comment);
            if (m.NVARR > m.limits.variables) {
                list(z, "(/,' *** ERROR ---> TOO MANY VARIABLE RAD CONDUCTORS (',I5,' MAX)')",
                     m.limits.variables);
                throw FatalEnd{};
            }
            // A record whose ends are not all found still names its array.
            m.VRARR(m.NVARR) = array;
            if (!variable_ends(z, node1, node2, i1, i2, exchanged)) continue;
            // The sign tells the evaluation which end the deck named first.
            const INTEGER signed_array = exchanged ? -array : array;
            ++m.NRAD;
            if (m.NRAD > m.limits.conductors) {
                if (m.limits.conductors <= 99999)
                    list(z,
                         "(/,' *** ERROR ---> THE TOTAL OF RADIATION & VARIABLE Gs',"
                         "' EXCEED LIMIT OF ',I5)",
                         m.limits.conductors);
                else
                    list(z,
                         "(/,' *** ERROR ---> THE TOTAL OF RADIATION & VARIABLE Gs',"
                         "' EXCEED LIMIT OF ',I6)",
                         m.limits.conductors);
                throw FatalEnd{};
            }
            m.GRSUM(i2) += mult;
            m.GRSUM(i1) += mult;
            m.VRARR(m.NVARR) = signed_array;
            m.VRMULT(m.NVARR) = mult * m.SIGMA;
            representable(z, m.VRMULT(m.NVARR), "VARR RECORD", node1);
            m.VRSLOT(m.NVARR) = m.NRAD;
            m.RADA(m.NRAD) = i1;
            m.RADB(m.NRAD) = i2;
            m.GRAD(m.NRAD) = mult;
        } else if (word == "VARQ") {
            if (m.NVARQ == 0)
                list(z,
                     "(/,/,/,' VARIABLE HEAT FLUX (LOUVER) DATA:',/,/,"
                     "'       TYPE ARRAY  Q-TABLE                   COMMENT',/,1X,78('-'))");
            ++m.NVARQ;
            list(z, "(6X,1X,A4,1X,I5,1X,I5,17X,10A4)", type, array, m.NVARQ,
                 fortio::pieces(comment, 10, 4));
            if (m.NVARQ > m.limits.variables) {
                list(z, "(/,' *** ERROR ---> TOO MANY LOUVER Q TABLES         (',I5,' MAX)')",
                     m.limits.variables);
                throw FatalEnd{};
            }
            m.VQARR(m.NVARQ) = array;
        } else {
            list(z, "(/,' ***ERROR --> ',A4,' IS NOT RECOGNIZED')", type);
            throw FatalEnd{};
        }
    }
}

// Reads the array block into ARRX and ARRY: a count record (above 22220 the
// count record is the whole block), then per array a comment, eight X and
// eight Y values, then the terminator.  More than 25 arrays is the fatal
// end.
namespace {

// Every variable conductor and louver must name an array the array block
// holds: the solvers look their values up there.
void check_array_numbers(Zef& z, INTEGER count) {
    Model& m = z.m;
    auto check = [&](INTEGER number, const char* type) {
        if (number >= 1 && number <= count) return;
        list(z, "(/,' *** ERROR ---> ',A4,' ARRAY',I5,' IS NOT IN THE ARRAY DATA')", type, number);
        m.IERR = 1;
    };
    for (int v = 1; v <= m.NVARG; ++v) check(m.VGARR(v), "VARG");
    for (int v = 1; v <= m.NVARR; ++v) check(std::abs(m.VRARR(v)), "VARR");
    for (int v = 1; v <= m.NVARQ; ++v) check(m.VQARR(v), "VARQ");
}

}  // namespace

void read_arrays(Zef& z) {
    Model& m = z.m;
    INTEGER n = 0;
    read_deck(z, "(I5)", n);
    if (n > kLastNumber) {
        check_array_numbers(z, 0);
        return;
    }
    list(z, "(/,/,/,' ARRAY DATA: ',/)");
    if (n > m.limits.arrays) {
        if (m.limits.arrays <= 999)
            list(z, "(/,' *** ERROR ---> TOO MANY VARIABLE CONDUCTOR ARRAYS (',I3,' MAX)')",
                 m.limits.arrays);
        else
            list(z, "(/,' *** ERROR ---> TOO MANY VARIABLE CONDUCTOR ARRAYS (',I4,' MAX)')",
                 m.limits.arrays);
        throw FatalEnd{};
    }
    for (int j = 1; j <= n; ++j) {
        std::string comment;
        read_deck(z, "(18A4)", fortio::pieces(comment, 18, 4));
        list(z, "(/,1X,I5,1X,18A4)", j, fortio::pieces(comment, 18, 4));
        for (auto* table : {&m.ARRX, &m.ARRY}) {
            fortio::InList in;
            for (int k = 1; k <= model::MXAPT; ++k) in.add((*table)(j, k));
            read_deck(z, "(8E10.3)", in);
            fortio::OutList out;
            for (int k = 1; k <= model::MXAPT; ++k) out.add((*table)(j, k));
            list(z, "(8E10.3)", out);
        }
    }
    std::string ignored;
    read_deck(z, "(20A4)", fortio::pieces(ignored, 20, 4));
    check_array_numbers(z, n);
}

// Reads the times block into TIMES and NTIMES: a count record (above 22220
// the count record is the whole block and NTIMES is 0), the values eight to
// a record, then the terminator.  More than the table's 20 points is the
// fatal end, and so is a transient run of several orbits whose last time
// point is not ORBIT STOP TIME.
void read_times(Zef& z) {
    Model& m = z.m;
    read_deck(z, "(I5)", m.NTIMES);
    if (m.NTIMES > kLastNumber) {
        m.NTIMES = 0;
        return;
    }
    list(z, "(/,/,/,' TIMES DATA:',/)");
    if (m.NTIMES > model::MXTIME) {
        list(z, "(/,' *** ERROR ---> TOO MANY TIME POINTS (',I3,' MAX)')", model::MXTIME);
        throw FatalEnd{};
    }
    // The heat tables read NTIMES values each: a negative count has no meaning.
    if (m.NTIMES < 0) {
        list(z, "(/,' *** ERROR ---> NUMBER OF TIME POINTS CANNOT BE NEGATIVE')");
        throw FatalEnd{};
    }
    // With no points one record is still read, and an empty one listed.
    fortio::InList in;
    for (int i = 1; i <= m.NTIMES; ++i) in.add(m.TIMES(i));
    read_deck(z, "(8F10.3)", in);
    list(z, "(I5)", m.NTIMES);
    fortio::OutList out;
    for (int i = 1; i <= m.NTIMES; ++i) out.add(m.TIMES(i));
    list(z, "(8F10.3)", out);
    // The heat tables interpolate between the points.
    for (int i = 2; i <= m.NTIMES; ++i) {
        if (!(m.TIMES(i) > m.TIMES(i - 1))) {
            list(z, "(/,' *** ERROR ---> TIME POINTS MUST INCREASE')");
            m.IERR = 1;
            break;
        }
    }
    // Exact comparison; without a point there is nothing to compare.
    if (m.ITYPE == 2 && m.NTIMES > 0 && m.TSTOP != m.TIMES(m.NTIMES) && m.NORBIT > 1) {
        list(z,
             "(/,' *** ERROR --> LAST TIME IN TIMES DATA DOES NOT MATCH',"
             "' THE STOP TIME SPECIFIED',/,"
             "'               IN THE CONTROL BLOCK')");
        throw FatalEnd{};
    }
    std::string ignored;
    read_deck(z, "(20A4)", fortio::pieces(ignored, 20, 4));
}

}  // namespace zef::input
