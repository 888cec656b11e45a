// The program context: everything the program keeps for the whole run.
// Every routine takes it by reference.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/console.h"
#include "fortio/units.h"
#include "model/model.h"

namespace zef {

// An observer of the deck reader: told of every read of the deck (its
// format, how many list items it had, how it ended) and of every listing
// line block that reports an error or a warning, so the command line can
// say on which record of the deck each one is.  The menu has none.
class DeckWatch {
public:
    virtual ~DeckWatch() = default;
    virtual void read(std::string_view format, std::size_t items,
                      const fortio::ReadStatus& status) = 0;
    virtual void listed(const std::vector<std::string>& records) = 0;
};

// An observer of a solution: told after every iteration of the classic
// steady state, and after every step and every printout of a transient by
// the routines its caller gives, and of the solution's warnings, so a
// program can show progress, keep results or stop the run (by throwing).
// The menu has none.
struct Zef;
class RunWatch {
public:
    virtual ~RunWatch() = default;
    virtual void advanced(Zef& z) = 0;
    virtual void printed(Zef&) {}
    // A warning of the solution that the listing holds too.
    virtual void warned(Zef&, const std::string&) {}
    // A steady solution computed in double precision, before it is rounded
    // into the model: x[i] is node i's temperature on the solver's scale
    // (entry 0 unused).
    virtual void solved(Zef&, const std::vector<double>&) {}
};

struct Zef {
    Zef(std::istream& in, std::ostream& out, std::ostream& err_stream,
        console::Charset cs = console::Charset::Utf8)
        : con(in, out, cs), units(con), err(err_stream) {}
    // A context whose units talk to another terminal (the command line's
    // scripted one); con is left idle on the streams given.
    Zef(std::istream& in, std::ostream& out, std::ostream& err_stream, fortio::Terminal& terminal)
        : con(in, out), units(terminal), err(err_stream) {}
    // The same, with every disk file held in memory.
    Zef(std::istream& in, std::ostream& out, std::ostream& err_stream, fortio::Terminal& terminal,
        fortio::MemoryFiles& memory)
        : con(in, out), units(terminal, memory), err(err_stream) {}

    model::Model m;                   // the thermal model, reset by the deck reader
    console::Console con;             // screen and keyboard
    fortio::Units units;              // file units 0..10; 0 and 5 are the console
    std::ostream& err;                // where the program's own stop messages go
    DeckWatch* deck_watch = nullptr;  // the deck reader's observer, if any
    RunWatch* run_watch = nullptr;    // the solution's observer, if any
    // False where no one reads the screen but for its messages (a solve in
    // process): the steady state's pages of results are not drawn.
    bool screen_shown = true;
    // FNODE's index of the node block the reader read: each node number's
    // first index, for NTOT nodes (see model::index_nodes).
    struct NodeIndex {
        std::unordered_map<model::INTEGER, model::INTEGER> first;
        model::INTEGER ntot = -1;  // -1: none built
    } node_index;
};

}  // namespace zef
