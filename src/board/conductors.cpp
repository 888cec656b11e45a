#include "board/board.h"

namespace zef::board {

void RADS(Zef&, const Board&, int) {}
void COND(Zef&, const Board&, int) {}

}  // namespace zef::board
