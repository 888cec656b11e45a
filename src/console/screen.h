// Screen control and the answer splitter.
//
// Screens are 25 rows by 80 columns, (1, 1) the top left corner.  Every
// routine writes "&" records (no line feed) to the console unit 0, so that
// nothing scrolls; the escape sequences are ANSI's.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "fortio/units.h"

namespace zef::console {

using fortio::Units;

inline constexpr char ESC = 27;

// Clears the screen and homes the cursor: ESC [ 2 J, then CURSOR (1, 1).
void CLEAR(Units& u);
// Moves the cursor: ESC [ r1 r2 ; c1 c2 H, always two digits each.
void CURSOR(Units& u, int row, int col);
// Sets display attribute n (0 normal, 1 bold, 7 reverse): ESC [ n m.  A
// value of 10 or more is a fault that stops the program.
void CHGSCR(Units& u, int n);
// Erases the line the cursor is on: ESC [ 2 K.
void DLINE(Units& u);
// ESC [ c; with B the cursor moves one row down.
void MOVE1(Units& u, char c);
// Kind 2 draws the double-line frame along the screen's edges, columns 1 to
// 79 of rows 1 to 25; the coordinates are not used for it.
void BOX(Units& u, int kind, int top, int left, int bottom, int right);

// Splits an answer into up to five comma-separated fields of up to five
// characters.  Blanks are dropped wherever they stand.  count is the number
// of fields (0 for a blank line); error is 1 when a sixth field or a sixth
// character of a field was met, and the split stopped there.
using Fields = std::array<std::string, 5>;
void PARSE(std::string_view line, Fields& fields, int& count, int& error);

}  // namespace zef::console
