// The whole program on a script of answers: the title screen, the menu and
// every entry chosen, in a program context of its own (see scripted_zef.h).
#pragma once

#include <string>

#include "main/zefmain.h"
#include "support/scripted_zef.h"

namespace zef::testing {

class ScriptedProgram : public ScriptedZef {
public:
    using ScriptedZef::ScriptedZef;

    // Runs the program from its start; returns its exit status.
    int run() { return main::MAIN(*z); }
};

}  // namespace zef::testing
