// The solvers' kernels that are built for each vector target
// (solver/simd.h), called from the steady-state and transient solvers.
#pragma once

#include <cstdint>

#include "solver/simd.h"
#include "solver/solver.h"

namespace zef::solver {

// The first non-boundary node that no chain of non-zero couplings joins to
// a boundary node, or 0; grounded[i] tells whether node i has a non-zero
// conductance to a boundary node.
INTEGER floating_node(const model::Model& m, const bool* grounded);
// The links by which a search reached every node: node j (from 0) from the
// column of node from[j], -1 where grounded.  n is 0 when the last search
// did not reach every node, or none was made.
struct Reached {
    int n = 0;
    std::int32_t from[model::MXNODE];
};
// The same search, made only where a link of the last one no longer holds
// (its coupling is zero now, or its node no longer grounded): while every
// link holds, every node is reached.  The search made keeps its links.
INTEGER floating_node(const model::Model& m, const bool* grounded, Reached& last);

// Gauss-Jordan inversion of AMAT's first NACT rows and columns in place
// (column NACT+1 its work column, NONZ the last pivot row's non-zero
// columns); 0, or the first pivot that is zero or not finite.
INTEGER invert_conductances(model::Model& m);
// The same, for the product with a right-hand side that is zero where
// needed[j] (column j + 1) is false: such columns may be left out, their
// entries and NONZ not the inverse's (left_out tells whether any was), and only
// where every entry of the whole inverse there would be finite, so that
// the product over the other columns has the bits of the whole one.
INTEGER invert_conductances(model::Model& m, const bool* needed, bool& left_out);

// The arrays the blocks of the explicit step read and write, node indices
// from 0, and the step's length.
struct BlockPass {
    const NodeLists& lists;
    const REAL* t;
    const REAL* cap;
    const REAL* q;
    REAL* tnew;
    REAL dt;
};

// Every block of the explicit step with the vector instructions, TNEW of
// each diffusion node with the bits of the step node by node; false, with
// nothing made, in a build without them.
bool diffusion_blocks(const BlockPass& p);

}  // namespace zef::solver
