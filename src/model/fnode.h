#pragma once

#include "model/zef.h"

namespace zef::model {

// Finds the index whose NODNUM is the node number (the first match, so a
// diffusion node before an arithmetic node before a boundary node).  When
// none matches, writes " *** ERROR --->" number " NOT FOUND IN NODE DATA" to
// the listing (and to the deck's observer), sets IERR to 1 and leaves index
// unchanged; returns whether the node was found.
// Once the reader has indexed the node block (index_nodes), a lookup is one
// probe of that index; otherwise, or when NTOT has changed since, the node
// table is searched in order.
bool FNODE(Zef& z, INTEGER number, INTEGER& index);

// Indexes NODNUM(1..NTOT) for FNODE, each number at its first index; the
// deck reader calls it when the node block is complete.  A model whose node
// numbers change afterwards must be indexed again.
void index_nodes(Zef& z);

}  // namespace zef::model
