// The program context: everything the program keeps for the whole run.
// Every routine takes it by reference.
#pragma once

#include <iosfwd>

#include "console/console.h"
#include "fortio/units.h"
#include "model/model.h"

namespace zef {

struct Zef {
    Zef(std::istream& in, std::ostream& out, std::ostream& err_stream,
        console::Charset cs = console::Charset::Utf8)
        : con(in, out, cs), units(con), err(err_stream) {}

    model::Model m;        // the thermal model, reset by the deck reader
    console::Console con;  // screen and keyboard
    fortio::Units units;   // file units 0..10; 0 and 5 are the console
    std::ostream& err;     // where the program's own stop messages go
};

}  // namespace zef
