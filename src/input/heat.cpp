// The heating data and electrical powers blocks, the last two of the deck.
//
// A heating record whose constant heat lies strictly between -0.000001 and
// 0.000001 is table-type: its heat table, one value per time point of the
// times data, follows it.  The table-type records are numbered 1, 2, ... in
// deck order; the number is the record's heat flux table (the one a louver
// entry of the same number modulates).
//
// SSHEAT reduces every load to one number for the steady-state solver: a
// constant heat or a power's average over its period goes into Q, a heat
// table's average over the orbit into FLXQ(j, 1).  TRHEAT keeps the loads
// apart for the transient solver: constant heats and always-on powers in
// QCON, heat tables in FLXQ(j, 1..NTIMES), switched powers in the PW tables.
//
// A record whose node is not in the node data is echoed and checked but adds
// and stores nothing (FNODE has set IERR to 1, so the run is rejected); its
// heat table is still read, so the deck stays in step.  Sums and products are
// single precision, evaluated in the order the definitions write them.
#include <cmath>
#include <optional>
#include <string>

#include "input/deck.h"

namespace zef::input {

using model::Model;

namespace {

using Table = model::Tab<REAL, model::MXTIME>;

// Adds a heat to a node's sum; a heat or sum beyond single precision
// rejects the record instead.
void add_heat(Zef& z, REAL& sum, REAL heat, const char* record, INTEGER node) {
    if (representable(z, heat, record, node) && representable(z, sum + heat, record, node))
        sum += heat;
}

bool table_type(REAL heat) {
    return heat > -0.000001f && heat < 0.000001f;
}

// The NTIMES values of a heat table, one read of eight to a record.
void read_table(Zef& z, Table& w) {
    fortio::InList in;
    for (int i = 1; i <= z.m.NTIMES; ++i) in.add(w(i));
    read_deck(z, "(8E10.3)", in);
}

// A heat table as read.
void list_table(Zef& z, const Table& w) {
    fortio::OutList out;
    for (int i = 1; i <= z.m.NTIMES; ++i) out.add(w(i));
    list(z, "(8E10.3)", out);
}

void forgot_times(Zef& z) {
    list(z, "(/,' *** ERROR ---> YOU FORGOT TO INCLUDE \"TIMES DATA\" ')");
    z.m.IERR = 1;
}

void too_many_tables(Zef& z) {
    if (z.m.limits.fluxes <= 999)
        list(z, "(/,' *** ERROR---> TO MANY FLUX TABLES (',I3,' MAX) ')", z.m.limits.fluxes);
    else
        list(z, "(/,' *** ERROR---> TO MANY FLUX TABLES (',I5,' MAX) ')", z.m.limits.fluxes);
    z.m.IERR = 1;
}

// Lists a failed power check and sets IERR to 1; no message, no failure.
bool failed(Zef& z, const std::optional<fortio::FormatText>& message) {
    if (!message) return false;
    list(z, *message);
    z.m.IERR = 1;
    return true;
}

constexpr fortio::FormatText kOnBelowZero =
    "(/,' *** ERROR --> ELECT. POWER \"ON\" TIME CANNOT BE LESS',' THAN ZERO')";
constexpr fortio::FormatText kNoPeriod =
    "(/,' *** ERROR --> ELECT. POWER \"PERIOD\" TIME CANNOT BE',' ZERO')";
constexpr fortio::FormatText kOffAfterPeriod =
    "(/,' *** ERROR --> ELECT. POWER \"OFF\" TIME CANNOT BE ','GREATER THAN THE \"PERIOD\" ')";

// The power checks, only the first failure listed; true when one failed.
// The two analyses check in different orders and word the message for TOFF
// before TON differently.
bool check_steady_power(Zef& z, REAL ton, REAL toff, REAL period) {
    std::optional<fortio::FormatText> message;
    if (ton < 0)
        message = kOnBelowZero;
    else if (ton > toff)
        message = fortio::FormatText(
            "(/,' *** ERROR --> ELECT. POWER \"OFF\" TIME CANNOT BE',"
            "' SMALLER THAN THE \"ON\" TIME')");
    else if (period <= 0)
        message = kNoPeriod;
    else if (period < toff)
        message = kOffAfterPeriod;
    return failed(z, message);
}

bool check_transient_power(Zef& z, REAL ton, REAL toff, REAL period) {
    std::optional<fortio::FormatText> message;
    if (ton < 0)
        message = kOnBelowZero;
    else if (period <= 0)
        message = kNoPeriod;
    else if (ton > toff)
        message = fortio::FormatText(
            "(/,' *** ERROR --> ELECT. POWER \"OFF\" TIME CANNOT BE LESS',' THAN THE \"ON\" "
            "TIME')");
    else if (period < toff)
        message = kOffAfterPeriod;
    return failed(z, message);
}

// The steady-state heating records, up to their terminator.  False when
// reading is to stop here (IERR is 1).
bool steady_heating(Zef& z) {
    Model& m = z.m;
    const REAL orbit = m.NTIMES >= 2 ? m.TIMES(m.NTIMES) - m.TIMES(1) : 0.0f;
    m.NFLUX = 0;
    int records = 0, tables = 0;
    while (true) {
        INTEGER node = 0;
        REAL mult = 0, heat = 0;
        std::string name;
        read_deck(z, "(I5,2E10.4,8A4)", node, mult, heat, fortio::pieces(name, 8, 4));
        if (node > kLastNumber) return true;
        if (++records == 1) list(z, "(/,/,' HEATING DATA:',/)");
        INTEGER index = 0;
        const bool found = model::FNODE(z, node, index);
        if (!table_type(heat)) {
            list(z, "(1X,I5,1X,E10.4,' CONST HEAT=',E10.3,1X,8A4)", node, mult, heat,
                 fortio::pieces(name, 8, 4));
            if (found) add_heat(z, m.Q(index), heat * mult, "HEATING RECORD", node);
            continue;
        }
        if (m.NTIMES == 0) {
            forgot_times(z);
            return false;
        }
        // FLXNOD and FLXQ hold 150 tables (the limit in force).
        if (++tables > m.limits.fluxes) {
            too_many_tables(z);
            return false;
        }
        Table w;
        read_table(z, w);
        REAL avg = 0;
        if (m.NTIMES == 1) {
            // A single time point: the heat is constant.
            avg = mult * w(1);
        } else if (orbit == 0) {
            list(z, "(/,' *** ERROR ---> TIMES DATA SPAN NO TIME FOR THE ORBITAL AVERAGE')");
            m.IERR = 1;
            continue;
        } else {
            // Trapezoids between the time points.
            REAL sum = 0;
            for (int i = 1; i <= m.NTIMES - 1; ++i)
                sum += 0.5f * (w(i) + w(i + 1)) * (m.TIMES(i + 1) - m.TIMES(i));
            avg = mult * sum / orbit;
        }
        // An average beyond single precision is not listed: the record is
        // rejected with the table as read.
        const bool finite = std::isfinite(avg);
        if (found && finite) {
            ++m.NFLUX;
            m.FLXNOD(m.NFLUX) = index;
            m.FLXQ(m.NFLUX, 1) = avg;
        }
        if (finite)
            list(z, "(/,1X,I5,1X,E10.4,' ORBITAL AVG HEAT=',E10.3,1X,8A4)", node, mult, avg,
                 fortio::pieces(name, 8, 4));
        else
            list(z, "(/,1X,I5,1X,E10.4,' ORBITAL AVG HEAT=',10X,1X,8A4)", node, mult,
                 fortio::pieces(name, 8, 4));
        list_table(z, w);
        if (!finite) representable(z, avg, "HEATING RECORD", node);
    }
}

// The steady-state power records, up to their terminator.
void steady_powers(Zef& z) {
    Model& m = z.m;
    m.NPOWER = 0;
    while (true) {
        INTEGER node = 0;
        REAL power = 0, mult = 0, ton = 0, toff = 0, period = 0;
        std::string name;
        read_deck(z, "(I5,5E10.3,3A4)", node, power, mult, ton, toff, period,
                  fortio::pieces(name, 3, 4));
        if (node > kLastNumber) return;
        if (++m.NPOWER == 1)
            list(z,
                 "(/,/,' ELECTRICAL POWERS:',/,/,"
                 "'   NODE   POWER     MULT     TON      TOFF    PERIOD      AVG',/,"
                 "1X,78('-'))");
        INTEGER index = 0;
        const bool found = model::FNODE(z, node, index);
        // Without a period there is no average; the checks reject the record.
        REAL avg = 0;
        if (period != 0) avg = power * mult * (toff - ton) / period;
        // An average beyond single precision is not listed.
        if (std::isfinite(avg))
            list(z, "(1X,I5,E10.3,F8.3,4E10.3,1X,3A4)", node, power, mult, ton, toff, period, avg,
                 fortio::pieces(name, 3, 4));
        else
            list(z, "(1X,I5,E10.3,F8.3,3E10.3,10X,1X,3A4)", node, power, mult, ton, toff, period,
                 fortio::pieces(name, 3, 4));
        check_steady_power(z, ton, toff, period);
        if (found && period != 0) add_heat(z, m.Q(index), avg, "ELECTRICAL POWER", node);
    }
}

// The transient heating records, up to their terminator.  False when
// reading is to stop here (IERR is 1).
bool transient_heating(Zef& z) {
    Model& m = z.m;
    m.NFLUX = 0;
    int records = 0;
    while (true) {
        INTEGER node = 0;
        REAL mult = 0, heat = 0;
        std::string name;
        read_deck(z, "(I5,2E10.4,12A4)", node, mult, heat, fortio::pieces(name, 12, 4));
        if (node > kLastNumber) return true;
        // Records of both types count against the 150 flux tables (the limit in force).
        if (++records > m.limits.fluxes) {
            too_many_tables(z);
            return false;
        }
        if (records == 1) list(z, "(/,/,/,' HEATING DATA:',/)");
        INTEGER index = 0;
        const bool found = model::FNODE(z, node, index);
        if (!table_type(heat)) {
            // The 48-character name is cut to its first 32.
            list(z, "(1X,I5,1X,E10.4,' CONST HEAT=',E10.3,1X,8A4)", node, mult, heat,
                 fortio::pieces(name, 8, 4));
            if (found) add_heat(z, m.QCON(index), heat * mult, "HEATING RECORD", node);
            continue;
        }
        list(z, "(/,1X,I5,3X,E10.3,3X,E10.3,2X,12A4)", node, mult, heat,
             fortio::pieces(name, 12, 4));
        if (m.NTIMES == 0) {
            forgot_times(z);
            return false;
        }
        Table w;
        read_table(z, w);
        list_table(z, w);
        if (!found) continue;
        ++m.NFLUX;
        m.FLXNOD(m.NFLUX) = index;
        for (int i = 1; i <= m.NTIMES; ++i) m.FLXQ(m.NFLUX, i) = w(i) * mult;
        for (int i = 1; i <= m.NTIMES; ++i)
            if (!representable(z, m.FLXQ(m.NFLUX, i), "HEATING RECORD", node)) break;
    }
}

// The transient power records, up to their terminator.  NPOWER counts the
// switched powers only: an always-on power that passes its checks gives its
// place back, and the header is listed again whenever the count becomes 1.
// A switched power whose node is not in the node data keeps its counted
// place empty (IERR is 1), so the header is not listed again after it.
void transient_powers(Zef& z) {
    Model& m = z.m;
    m.NPOWER = 0;
    while (true) {
        INTEGER node = 0;
        REAL power = 0, mult = 0, ton = 0, toff = 0, period = 0;
        std::string name;
        read_deck(z, "(I5,5E10.3,5A4)", node, power, mult, ton, toff, period,
                  fortio::pieces(name, 5, 4));
        if (node > kLastNumber) return;
        if (++m.NPOWER == 1)
            list(z,
                 "(/,/,/,' ELECTRICAL POWERS:',/,/,"
                 "'   NODE    POWER      MULT     TON        TOFF      PERIOD',/,"
                 "1X,78('-'))");
        INTEGER index = 0;
        const bool found = model::FNODE(z, node, index);
        constexpr const char* kEcho = "(1X,I5,1X,E10.3,1X,F8.3,3(1X,E10.3),1X,5A4)";
        // On from the orbit's start to its stop: a constant heat (exact
        // comparisons).
        if (ton == m.TSTART && toff == m.TSTOP) {
            list(z, kEcho, node, power, mult, ton, toff, period, fortio::pieces(name, 5, 4));
            if (found) add_heat(z, m.QCON(index), power * mult, "ELECTRICAL POWER", node);
            if (!check_transient_power(z, ton, toff, period)) --m.NPOWER;
            continue;
        }
        if (m.NPOWER > m.limits.powers) {
            list(z, "(/,' *** ERROR ---> TOO MANY ELECTRICAL POWERS (',I5,' MAX)')",
                 m.limits.powers);
            m.IERR = 1;
            return;
        }
        if (found) {
            m.PWNOD(m.NPOWER) = index;
            m.PWR(m.NPOWER) = power * mult;
            m.PWON(m.NPOWER) = ton;
            m.PWOFF(m.NPOWER) = toff;
            m.PWPER(m.NPOWER) = period;
        }
        list(z, kEcho, node, power, mult, ton, toff, period, fortio::pieces(name, 5, 4));
        check_transient_power(z, ton, toff, period);
        if (found) representable(z, m.PWR(m.NPOWER), "ELECTRICAL POWER", node);
    }
}

}  // namespace

// Reads the heating data and electrical powers of a steady-state analysis,
// from the first heating record to the powers' terminator, and lists them.
// Adds each constant heat times its multiplier, and each power's average
// POWER x MULT x (TOFF - TON) / PERIOD, to Q of its node; stores each heat
// table's average over the orbit (the trapezoid rule over TIMES, times the
// multiplier) in FLXQ(j, 1) with its node in FLXNOD(j), and counts the
// tables in NFLUX and the power records in NPOWER.
//
// Status in IERR: 2 when a record cannot be read; 1 for a node not in the
// node data, a power that fails its checks, and a heat table whose times
// data span no time (reading goes on), and for a heat table without times
// data or a 151st heat table (nothing more is read).
void SSHEAT(Zef& z) {
    try {
        if (steady_heating(z)) steady_powers(z);
    } catch (const DeckReadError&) {
        z.m.IERR = 2;
    }
}

// Reads the heating data and electrical powers of a transient analysis,
// from the first heating record to the powers' terminator, and lists them.
// Adds each constant heat times its multiplier, and each always-on power
// (on from ORBIT START TIME to ORBIT STOP TIME) times its multiplier, to
// QCON of its node; stores each heat table times its multiplier in
// FLXQ(j, 1..NTIMES) with its node in FLXNOD(j), counted in NFLUX; stores
// each switched power (POWER x MULT, TON, TOFF, PERIOD and node) in the PW
// tables, counted in NPOWER.
//
// Status in IERR: 2 when a record cannot be read; 1 for a node not in the
// node data and a power that fails its checks (reading goes on), and for a
// heat table without times data, a 151st heating record or a 101st
// switched power (nothing more is read).
void TRHEAT(Zef& z) {
    try {
        if (transient_heating(z)) transient_powers(z);
    } catch (const DeckReadError&) {
        z.m.IERR = 2;
    }
}

}  // namespace zef::input
