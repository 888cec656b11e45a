#include "solver/solver.h"

namespace zef::solver {

void FLUXSS(Zef&, INTEGER) {}
void FLUX1(Zef&, INTEGER) {}
void FLUX2(Zef&) {}
void PHTR(Zef&) {}
void PROHTR(REAL&, REAL, REAL, REAL, REAL, REAL, REAL&, REAL&) {}

}  // namespace zef::solver
