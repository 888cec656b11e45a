#pragma once

#include "model/zef.h"

namespace zef::model {

// Finds the index whose NODNUM is the node number (the first match, so a
// diffusion node before an arithmetic node before a boundary node).  When
// none matches, writes " *** ERROR --->" number " NOT FOUND IN NODE DATA" to
// the listing, sets IERR to 1 and leaves index unchanged; returns whether the
// node was found.
bool FNODE(Zef& z, INTEGER number, INTEGER& index);

}  // namespace zef::model
