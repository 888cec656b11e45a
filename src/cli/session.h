// What the subcommands share: a program context on the scripted terminal,
// file names as the dialogues take them, and the ending of a run.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ranges.h"
#include "engine/diagnostics.h"
#include "engine/script.h"
#include "fortio/units.h"
#include "model/zef.h"

namespace zef::cli {

namespace fs = std::filesystem;
using engine::DeckDiagnostics;
using engine::diagnostic;
using engine::read_lines;
using engine::screen_text;
using engine::ScriptedTerminal;

// A program context whose console is a terminal of the command line, with
// the file units numbered as the menu numbers them.
class Session {
public:
    explicit Session(fortio::Terminal& t);
    Zef& z() { return *z_; }

private:
    std::istringstream idle_in_;
    std::ostringstream idle_out_;
    std::ostringstream stops_;
    std::unique_ptr<Zef> z_;
};

// The file, found as the file units find it: by its exact name, or by a
// case-insensitive match in its folder.
std::optional<fs::path> find_file(const fs::path& p);

// Whether a name can be typed to a dialogue that ends it at the first
// blank or period (the root names of decks and plot files).
bool root_name_ok(const std::string& s);

// The message of a stop without the program's "zef1: " prefix.
std::string stop_text(const fortio::ProgramStop& s);

// A stop by a signal (status 128 + its number): its message on err and its
// status; false for any other stop.
bool signal_stop(const fortio::ProgramStop& s, std::ostream& err, int& status);

// Closes every unit; a failure is reported and makes the status 2 (unless
// it is already a failure).  After a stop, as the menu does, the listing is
// kept and the files not yet complete are discarded, so earlier results
// survive.
int close_units(Session& s, std::ostream& err, int status, bool stopped);

// Node pairs answered to a dialogue's "Enter node pair" prompt, then the
// blank answer that ends the list.
void answer_pairs(ScriptedTerminal& t, const std::vector<NodeRange>& ranges);

}  // namespace zef::cli
