#include "output/output.h"

namespace zef::output {

void PLOTMP(Zef&) {}

}  // namespace zef::output
