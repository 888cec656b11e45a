// The main program: start-up, the title and program limits screen, and the
// selection menu loop that runs one tool at a time.
#pragma once

#include "input/inputt.h"
#include "model/zef.h"

namespace zef::main {

inline constexpr float kVersion = input::kVersion;

// Runs the whole program; returns the exit status.
int MAIN(Zef& z);

// The title and program limits screen; waits for RETURN.
void LIMITS(Zef& z, float version);

// Draws the menu and reads answers on the unit until one is valid; returns
// the selection 1..8 (RETURN alone is 8).
int MENU(Zef& z, int unit);

// The end of an analysis of entry 1 or 2 (ITYPE) after its solver: the
// heat balance of a steady state that was solved; for a run that could not
// go on, the final temperatures (and plot file) not kept, so the earlier
// ones stay as they were.
void end_of_analysis(Zef& z, bool solved);

// Menu entry 7: a directory listing of the files matching a search mask.
void DIRECT(Zef& z);

}  // namespace zef::main
