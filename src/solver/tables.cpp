#include "solver/solver.h"

namespace zef::solver {

void D11TIM(Zef&, INTEGER, REAL, REAL& y, REAL) { y = 0; }
void VARG(Zef&) {}
void VARG2(Zef&) {}
void VARR(Zef&, INTEGER) {}
void VARR2(Zef&, INTEGER) {}

}  // namespace zef::solver
