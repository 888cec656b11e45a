// The thermal model: eleven groups of fixed-capacity tables and control
// values, one program-wide instance read and written by name.
//
// Rules every routine relies on:
// - node indices run 1..NTOT: diffusion nodes first (1..NDIFF), then
//   arithmetic nodes (to NACT), then boundary nodes (to NTOT), each kind in
//   deck order; every node-valued field holds an index, never a number;
//   NODNUM maps an index to its node number (boundary nodes stored positive);
// - temperatures are absolute: the deck value minus TABS;
// - radiation conductances are held multiplied by SIGMA;
// - every count says how many leading entries of its table are in use.
#pragma once

#include <cstdint>
#include <string>

#include "model/tab.h"

namespace zef::model {

using INTEGER = std::int32_t;
using REAL = float;

// Classic capacities, those of the title screen; the tables are typed by
// them and hold them until set_limits() puts others in force.
inline constexpr int MXNODE = 150;
inline constexpr int MXCOND = 900;
inline constexpr int MXFLOW = 25;
inline constexpr int MXHTR = 25;
inline constexpr int MXVAR = 50;
inline constexpr int MXARR = 25;
inline constexpr int MXAPT = 8;
inline constexpr int MXFLUX = 150;
inline constexpr int MXTIME = 20;
inline constexpr int MXPOWR = 100;

// The program limits in force.  Time points and array points keep their
// classic number in every mode.
struct Limits {
    int nodes, heaters, conductors, flows, variables, arrays, fluxes, powers;
    bool operator==(const Limits&) const = default;
};
inline constexpr Limits kClassicLimits{MXNODE, MXHTR, MXCOND, MXFLOW, MXVAR, MXARR, MXFLUX, MXPOWR};
// zef1 --large.  Node numbers stay within the deck's I5 fields and below the
// terminator 22220, so 20,000 nodes can all be numbered.
inline constexpr Limits kLargeLimits{20000, 5000, 200000, 5000, 5000, 1000, 20000, 10000};

struct NODTAB {
    INTEGER ITYPE = 0;        // menu selection; 1 steady state, 2 transient while an analysis runs
    Tab<REAL, MXNODE> GRSUM;  // sum of radiation conductances per node
    Tab<REAL, MXNODE> GLSUM;  // sum of linear conductances per node
    Tab<REAL, MXNODE> Q;      // heat load per node
    Tab<REAL, MXNODE> CAP;    // capacitance (diffusion nodes only)
    Tab<REAL, MXNODE> TNEW;   // new temperature of a step or iteration
    Tab<REAL, MXNODE> T;      // temperature, absolute
    Tab<INTEGER, MXNODE> NODNUM;  // node number of each index
};

struct CONDS {
    Tab<INTEGER, MXCOND> LINA;  // linear conductor: smaller node index
    Tab<INTEGER, MXCOND> LINB;  // linear conductor: larger node index
    Tab<REAL, MXCOND> GLIN;     // linear conductance (multiplier of a variable one)
    Tab<INTEGER, MXCOND> RADA;  // radiation conductor: smaller node index
    Tab<INTEGER, MXCOND> RADB;  // radiation conductor: larger node index
    Tab<REAL, MXCOND> GRAD;     // radiation conductance times SIGMA
    Tab<REAL, MXNODE> QCON;     // transient constant heat per node
};

struct CNTRL {
    REAL SIGMA = 0;      // SIGMA; 1.0 when given as 0 or less
    REAL TABS = 0;       // ABSOLUTE TEMP
    INTEGER NRAD = 0;    // radiation conductors in use
    INTEGER NLIN = 0;    // linear conductors in use
    INTEGER NDIFF = 0;   // diffusion nodes
    INTEGER NARITH = 0;  // arithmetic nodes
    INTEGER NBOUND = 0;  // boundary nodes
    INTEGER NACT = 0;    // NDIFF + NARITH
    INTEGER NTOT = 0;    // all nodes
    INTEGER LUIN = 6;    // unit of the input deck
    INTEGER LUOUT = 2;   // unit of the output listing
    INTEGER LUCON = 0;   // unit of the console
    REAL TSTART = 0;     // ORBIT START TIME
    REAL TORB = 0;       // time into the current orbit
    REAL TSTOP = 0;      // ORBIT STOP TIME
    REAL OUTINT = 0;     // OUTPUT INTERVAL
    REAL TNXOUT = 0;     // next printout time
    INTEGER IERR = 0;    // 0 no error, 1 input rejected, 2 read error in a block
    INTEGER NFLUX = 0;   // heat flux tables in use
    INTEGER NTIMES = 0;  // time points in TIMES
    INTEGER NPOWER = 0;  // electrical powers in use
    REAL RELAX = 0;      // RELAXATION CRITERIA; 0.25 when given as 0 or less
    INTEGER LUPLT = 3;   // unit of the plot file
    REAL PLTINT = 0;     // PLOTTING INTERVAL; 0 means no plot file
    REAL PLTSCL = 0;     // PLOT SCALE FACTOR; 1.0 when given as 0 or less
    REAL TNXPLT = 0;     // next plot time
    REAL TPREV = 0;      // time of the previous step
    INTEGER IOCONV = 0;  // 1: Fahrenheit input, Celsius output
    REAL TIME = 0;       // absolute problem time
    INTEGER IORBIT = 0;  // current orbit
    INTEGER IPRQ = 0;    // list impressed heating rates in printouts
    INTEGER IPRHTR = 0;  // list heater status in printouts
    INTEGER ISOLM = 0;   // SOLUTION MODE: 1 radiation to linear, 2 linear to radiation
    REAL SSCRIT = 0;     // S.S. CRITERIA; 0.001 when given as 0 or less
    INTEGER MAXIT = 0;   // MAX ITERATIONS; 100 when given as 0 or less
    INTEGER LUFIN = 8;   // unit of the final temperatures file
    INTEGER NORBIT = 0;  // NUMBER OF ORBITS; 1 when given as 0
    INTEGER LUINIT = 7;  // unit of the initial temperature file
    REAL DTIME = 0;      // time step asked for
};

struct HEATS {
    Tab<INTEGER, MXFLUX> FLXNOD;      // heat flux table: node index
    Tab2<REAL, MXFLUX, MXTIME> FLXQ;  // (table, time point) heat, multiplier applied
    Tab<INTEGER, MXPOWR> PWNOD;       // electrical power: node index
    Tab<REAL, MXPOWR> PWR;            // power times multiplier
    Tab<REAL, MXPOWR> PWON;           // TON
    Tab<REAL, MXPOWR> PWOFF;          // TOFF
    Tab<REAL, MXTIME> TIMES;          // times data points
    Tab<REAL, MXPOWR> PWPER;          // PERIOD
};

struct SOLVL {
    Tab<INTEGER, 2 * MXCOND> LLIST;  // linear conductor numbers grouped node by node
    Tab<INTEGER, MXNODE> LCNT;       // linear conductors at each node
    Tab<INTEGER, 2 * MXCOND> RLIST;  // radiation conductor numbers grouped node by node
    Tab<INTEGER, MXNODE> RCNT;       // radiation conductors at each node
    INTEGER NLLIST = 0;              // list cursor
    INTEGER NRLIST = 0;              // list cursor
};

struct ARRAYS {
    Tab2<REAL, MXARR, MXAPT> ARRX;  // (array, point) independent value, user's scale
    Tab2<REAL, MXARR, MXAPT> ARRY;  // (array, point) dependent value
    Tab<INTEGER, MXVAR> VGARR;      // variable linear conductor: array number
    Tab<REAL, MXVAR> VGMULT;        // variable linear conductor: multiplier
    INTEGER NVARG = 0;              // variable linear conductors in use
    Tab<INTEGER, MXVAR> VGSLOT;     // variable linear conductor: its conductor number
    INTEGER NVARR = 0;              // variable radiation conductors in use
    Tab<INTEGER, MXVAR> VRSLOT;     // variable radiation conductor: its conductor number
    Tab<REAL, MXVAR> VRMULT;        // variable radiation conductor: multiplier times SIGMA
    Tab<INTEGER, MXVAR> VRARR;      // array number, negative when the ends were exchanged
    INTEGER NVARQ = 0;              // louver entries in use
    Tab<INTEGER, MXVAR> VQARR;      // louver entry: array number
};

struct HTRS {
    Tab<INTEGER, MXHTR> HTRNOD;  // heater node index (a diffusion node)
    Tab<REAL, MXHTR> HTOFF;      // TOFF, absolute
    Tab<REAL, MXHTR> HTHYS;      // HYS.
    Tab<REAL, MXHTR> HQMAX;      // QMAX
    Tab<REAL, MXHTR> HQMIN;      // QMIN
    Tab<INTEGER, MXHTR> HTCTL;   // control node index
    INTEGER NHTR = 0;            // heaters in use
    Tab<REAL, MXHTR> HTONT;      // accumulated time with power on
    Tab<REAL, MXHTR> HTENG;      // accumulated energy
    Tab<REAL, MXHTR> HTQ;        // current heater power
    Tab<REAL, MXHTR> HTQLST;     // steady state: power of the previous iteration
    Tab<REAL, MXHTR> HTRLXF;     // steady state: relaxation factor
};

struct PLOTC {
    INTEGER IPLHDR = 0;  // 0 until the plot file header is written
    REAL TNXPL2 = 0;     // problem time of the last plot record
    std::string PTITLE;  // problem title, 80 characters
};

struct FLOWS {
    Tab<INTEGER, MXFLOW> FLA;  // upstream node index
    Tab<INTEGER, MXFLOW> FLB;  // downstream node index
    Tab<INTEGER, MXFLOW> FLC;  // optional third node index, 0 for none
    Tab<REAL, MXFLOW> FLG;     // flow conductance
    Tab<REAL, MXFLOW> FLQ;     // heat carried, as last computed
    INTEGER NFLOW = 0;         // flow conductors in use
    REAL FLDAMP = 0;           // FLOW DAMPING; 1.0 when given as 0 or less
};

struct PRNTC {
    REAL TNXPR = 0;  // problem time of the last transient printout
};

// Work storage of the steady-state solver.  AMAT stays at the classic
// size in every mode, stored only once the classic solver runs.
struct WORK {
    Dense<REAL, MXNODE, MXNODE + 1> AMAT;  // conductance matrix; last column is the inversion's
    Tab<REAL, MXNODE> BVEC;                // right-hand side
    Tab<REAL, MXNODE> TWORK;               // squared temperatures, then the new temperatures
    Tab<INTEGER, MXNODE + 1> NONZ;         // 1 where the pivot row holds a non-zero entry
    INTEGER ITER = 0;                      // iteration counter
    REAL DTMAX = 0;                        // largest temperature change
    REAL DTSGN = 0;                        // signed change at the node of DTMAX
    INTEGER IMAX = 0;                      // index of the node of DTMAX
    REAL FLRLX = 0;                        // relaxation factor of flow conductor heats
    INTEGER NPAGE = 0;                     // console pages of 55 nodes
};

struct Model : NODTAB, CONDS, CNTRL, HEATS, SOLVL, ARRAYS, HTRS, PLOTC, FLOWS, PRNTC, WORK {
    Limits limits = kClassicLimits;  // the capacities in force
};

// Puts limits in force: every table but AMAT takes its capacity from them.
void set_limits(Model& m, const Limits& limits);

// Storage for every table to the size of the model the reader built, so
// that no table grows (and moves) while a solver runs.
void reserve_for_model(Model& m);

// The reader's initialisation at the start of every analysis: counts to 0,
// node tables (but ITYPE), conductor tables, QCON and the heater tables but
// the steady-state relaxation state to 0, IPLHDR to 0, TNXPL2 and TNXPR to
// 10000 so that the first plot block and printout are written.  Tables not
// named keep what the previous analysis left; only entries below their
// count are ever read.
void clear_for_input(Model& m);

// The file units of an analysis as the menu numbers them (console 0, deck
// 6, listing 2, final temperatures 8, plot file 3, initial temperatures 7),
// and no error yet.
void number_units(Model& m);

}  // namespace zef::model
