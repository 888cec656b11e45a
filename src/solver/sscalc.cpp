#include "solver/solver.h"

namespace zef::solver {

bool SSCALC(Zef&) { return false; }

}  // namespace zef::solver
