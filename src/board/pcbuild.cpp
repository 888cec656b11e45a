#include "board/board.h"

namespace zef::board {

void PCBUILD(Zef&) {}

}  // namespace zef::board
