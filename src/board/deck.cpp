#include "board/board.h"

namespace zef::board {

void clear(Board& b) { b = Board{}; }
void TITLE(Zef&, const Board&, int) {}
void CONST(Zef&, const Board&, int) {}
void NODES(Zef&, const Board&, int) {}
void HEAT(Zef&, const Board&, int) {}
void TWOS(Zef&, int) {}
void write_deck(Zef&, const Board&, int) {}

}  // namespace zef::board
