// The program context of a test: a Zef whose console reads the answers of
// a script and writes the screen and the stop messages into strings, so a
// test reads exactly the bytes the program wrote and no test depends on
// another.  An answer asked for after the last one ends the program, as the
// end of the console input does.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "console/console.h"
#include "model/zef.h"

namespace zef::testing {

class ScriptedZef {
public:
    explicit ScriptedZef(const std::string& answers = "",
                         console::Charset cs = console::Charset::Utf8)
        : in(answers), z(std::make_unique<Zef>(in, screen, err, cs)), m(z->m) {}
    ScriptedZef(const ScriptedZef&) = delete;
    ScriptedZef& operator=(const ScriptedZef&) = delete;

    std::istringstream in;           // the answers typed
    std::ostringstream screen, err;  // the screen bytes, the stop messages
    std::unique_ptr<Zef> z;          // the context, on those streams
    model::Model& m;
};

}  // namespace zef::testing
