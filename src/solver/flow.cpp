#include "solver/solver.h"

namespace zef::solver {

void HETBAL(Zef&, INTEGER, REAL& qnet, REAL) { qnet = 0; }
void FLOW1(Zef&) {}

}  // namespace zef::solver
