#include "solver/solver.h"

namespace zef::solver {

bool TRANS(Zef&, const TransientOutput&) { return false; }

}  // namespace zef::solver
