#include "solver/solver.h"

namespace zef::solver {

NodeFault SS1(Zef&) { return NodeFault{}; }

}  // namespace zef::solver
