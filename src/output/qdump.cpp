#include "output/output.h"

namespace zef::output {

void QDUMP(Zef&) {}
void GDUMP(Zef&, INTEGER, const model::Tab<INTEGER, model::MXCOND>&, const model::Tab<INTEGER, model::MXCOND>&,
           const model::Tab<REAL, model::MXCOND>&, std::string_view, REAL&) {}

}  // namespace zef::output
