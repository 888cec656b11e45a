#include "output/output.h"

namespace zef::output {

void PRINT(Zef&) {}

}  // namespace zef::output
