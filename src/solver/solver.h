// The solution routines: the steady-state solver and the evaluation of
// everything that depends on temperature or time before each iteration or
// step (variable conductors, heat flux tables, electrical powers, heaters,
// flow conductors) and the node heat balance.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/zef.h"

namespace zef::solver {

using model::INTEGER;
using model::REAL;

// Property array n looked up at x by linear interpolation, times f; the end
// values hold outside the table.
void D11TIM(Zef& z, INTEGER n, REAL x, REAL& y, REAL f);

// Variable linear conductors re-evaluated from the current temperatures;
// VARG also keeps GLSUM current, VARG2 (steady state) leaves it.
void VARG(Zef& z);
void VARG2(Zef& z);

// Variable radiation conductors (louvers): with flag 1 they are listed,
// with any other flag re-evaluated; VARR also keeps GRSUM current.  VARR2
// with flag 1 takes T as already on the user's scale.
void VARR(Zef& z, INTEGER flag);
void VARR2(Zef& z, INTEGER flag);

// Heat flux tables: FLUXSS adds the orbital averages into BVEC (steady
// state), FLUX1 the values at TORB into Q (transient); with flag 1 both
// list the louver-modulated tables instead.
void FLUXSS(Zef& z, INTEGER flag);
void FLUX1(Zef& z, INTEGER flag);

// Switched electrical powers at TIME, added into Q.
void FLUX2(Zef& z);

// Transient heaters: power from the control temperature, added into Q,
// with the on time and energy accumulated.
void PHTR(Zef& z);

// A steady-state heater: the demanded power relaxed against the last
// applied one, added to qnode; qlast and relax carry the state.
void PROHTR(REAL& qnode, REAL tctl, REAL toff, REAL hys, REAL qmax, REAL qmin, REAL& qlast,
            REAL& relax);

// Net heat into node through its linear and radiation conductors; T minus
// toff must be absolute.
void HETBAL(Zef& z, INTEGER node, REAL& qnet, REAL toff);

// Transient flow conductor heats, added into Q and kept in FLQ.
void FLOW1(Zef& z);

// A node that ends a transient run: the conductances that balance an
// arithmetic node sum to zero, its balance has no real root (the heat it
// loses cannot be supplied), or a temperature is no longer finite.
struct NodeFault {
    enum Kind { None, NoConductance, NoRoot, NotFinite };
    Kind kind = None;
    INTEGER node = 0;  // internal index
};

// The per-node conductor lists of a transient run (LLIST, RLIST and their
// counts), packed: each entry the other node's index (from 0) and the
// conductance side by side, node i's linear entries lin[lbeg[i]] up to
// lin[lbeg[i + 1]], at the positions they have in LLIST less one; the same
// for the radiation entries.  Every index is checked when the lists are
// built, so the passes over them read the tables directly.  The entries of
// the variable conductors follow their conductances through refresh().
//
// The diffusion nodes' entries are also laid out across nodes for the
// explicit step: the nodes in blocks of kLanes, a block's k-th row holding
// the k-th linear (then radiation) entry of each of its nodes, a lane
// without one marked empty, so that a block's sums are kLanes sums made side
// by side, each in its node's list order.
struct NodeLists {
    struct Entry {
        INTEGER j;  // the other node, index from 0
        REAL g;     // GLIN or GRAD of the conductor
    };
    std::vector<Entry> lin, rad;
    std::vector<INTEGER> lbeg, rbeg;  // by node, 1..NACT+1
    // Entries of the variable conductors: (conductor, entry).
    std::vector<std::pair<INTEGER, INTEGER>> lvar, rvar;
    // No-mass sweeps made by SS1 since the lists were built.
    long sweeps = 0;

    static constexpr int kLanes = 16;
    struct Block {
        INTEGER row;           // its first row: lrows linear rows, then rrows radiation rows
        INTEGER lrows, rrows;  // the most entries of one of its nodes
        INTEGER lanes;         // its nodes, kLanes but in the last block
    };
    std::vector<Block> blocks;
    std::vector<INTEGER> bj;            // by row and lane: the other node, index from 0
    std::vector<REAL> bg;               // by row and lane: the conductance
    std::vector<std::uint16_t> bfull;   // by row: the lanes that hold an entry
    std::vector<INTEGER> lslot, rslot;  // where each diffusion node entry is in bj and bg

    // How the explicit step is made: in blocks with the vector instructions
    // of the target in use (solver/simd.h; without them in a build without
    // vector kernels), in blocks without them, or node after node as the
    // arithmetic is written (the reference the others are checked against).
    enum class Passes { Arranged, Portable, InOrder };
    Passes passes = Passes::Arranged;

    // Lists of nodes first..NACT from LLIST at nllist and RLIST at nrlist.
    void build(const model::Model& m, INTEGER first, INTEGER nllist, INTEGER nrlist);
    // GLIN and GRAD of the variable conductors into their entries.
    void refresh(const model::Model& m);
    // The diffusion nodes' blocks from the lists (build makes them).
    void lay_out_blocks(const model::Model& m, INTEGER first);
};

// The arithmetic nodes brought into heat balance after a transient step by
// repeated sweeps, asking the user after every 30 sweeps that do not reach
// RELAX whether to go on (the answer 2, or the end of console input, stops
// the program).  Returns the first node it cannot balance, if any, without
// changing that node's temperature.  The first form walks LLIST and RLIST
// from the cursors NLLIST and NRLIST; the second the packed lists of the
// run, leaving the cursors where the first would.
NodeFault SS1(Zef& z);
NodeFault SS1(Zef& z, NodeLists& lists);

// The transient solution over all orbits: printouts, plot file, final
// temperatures, heater summary.  False when the run ended early on a
// network it cannot step (reported in the listing and on the console; no
// final temperatures are written).  The printout and the plot block are the
// results output's; the caller passes them in (the output routines use the
// solution's own routines, so they cannot be called from here directly).
struct TransientOutput {
    void (*print)(Zef&);           // at every output time
    void (*plot)(Zef&);            // at every plot time
    void (*step)(Zef&) = nullptr;  // after every step, when given (progress)
    // When given, the run's conductor lists are copied here at its end (for
    // measuring the passes a step makes).
    NodeLists* lists = nullptr;
    // When given, each warning of the listing is passed here too (standard
    // error on the command line).
    void (*warn)(Zef&, const std::string&) = nullptr;
};
bool TRANS(Zef& z, const TransientOutput& out);

// One explicit step of the diffusion nodes from the current temperatures
// to TNEW and T, made as lists.passes says, with the cursors at the first
// entries of node NDIFF+1, then SS1 when there are arithmetic nodes.
NodeFault explicit_step(Zef& z, NodeLists& lists);

// The steady-state solution of the model the reader loaded: iterations
// shown on the console, the result block and temperatures in the listing,
// the final temperatures file, the console pages.  False when the network
// cannot be solved (reported in the listing and on the console; no final
// temperatures are written).
bool SSCALC(Zef& z);

}  // namespace zef::solver
