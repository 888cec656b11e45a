#include "solver/solver.h"

namespace zef::solver {

bool TRANS(Zef&) { return false; }

}  // namespace zef::solver
