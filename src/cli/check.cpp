// zef1 check: the deck reader on a copy of the deck in a scratch folder,
// watched as an analysis is, so every error and warning reaches standard
// error at its line and nothing is written beside the deck (the reader
// always writes a listing).  A deck that asks for initial temperatures is
// read with the file of --init, or with an empty one.
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/analysis.h"
#include "cli/exit.h"
#include "cli/session.h"
#include "engine/diagnostics.h"
#include "engine/script.h"
#include "input/inputt.h"
#include "main/zefmain.h"

namespace zef::cli {

int run_check(const CheckOptions& o, std::ostream& out, std::ostream& err) {
    DeckFile deck;
    if (const int st = find_deck(o.deck, "check", deck, err); st != kExitOk) return st;
    std::error_code ec;
    if (!o.init.empty() && !fs::is_regular_file(o.init, ec)) {
        err << o.init << ": error: the initial temperatures file cannot be opened\n";
        return kExitNoInput;
    }
    std::string scratch = (fs::temp_directory_path(ec) / "zef1-check-XXXXXX").string();
    if (mkdtemp(scratch.data()) == nullptr) {
        err << scratch << ": error: cannot make a scratch folder: " << std::strerror(errno) << '\n';
        return kExitWrite;
    }
    const fs::path folder = scratch;
    const fs::path init = folder / "INIT.TMP";
    fs::copy_file(deck.found, folder / (deck.root + ".INP"), ec);
    if (!ec) {
        if (!o.init.empty())
            fs::copy_file(o.init, init, ec);
        else if (!std::ofstream(init))
            ec = std::make_error_code(std::errc::io_error);
    }
    if (ec) {
        err << scratch << ": error: cannot copy the deck into the scratch folder: " << ec.message()
            << '\n';
        fs::remove_all(folder, ec);
        return kExitWrite;
    }

    const fs::path back = fs::current_path(ec);
    fs::current_path(folder, ec);
    ScriptedTerminal t;
    t.answer("root-name of the INPUT file", deck.root);
    t.answer("initial temperature FILENAME", "INIT.TMP");
    DeckDiagnostics watch(deck.shown, deck.lines, &err);
    watch.set_strict(o.strict);
    int status = kExitOk;
    int nodes = 0;
    {
        Session s(t);
        Zef& z = s.z();
        z.m.ITYPE = o.type;
        if (o.large) model::set_limits(z.m, model::kLargeLimits);
        z.deck_watch = &watch;
        bool stopped = false;
        try {
            input::INPUTT(z, main::kVersion);
            z.deck_watch = nullptr;
            if (z.m.IERR == 0) watch.unreached(z.m);
            if (z.m.IERR != 0 || watch.errors() > 0) status = kExitRejected;
            nodes = z.m.NTOT;
        } catch (const fortio::ProgramStop& stop) {
            stopped = true;
            if (!signal_stop(stop, err, status)) status = kExitRejected;
        }
        z.deck_watch = nullptr;
        std::ostringstream ignored;
        close_units(s, ignored, status, stopped);
    }
    fs::current_path(back, ec);
    fs::remove_all(folder, ec);

    if (status == kExitRejected) {
        err << "zef1: " << deck.shown << " rejected";
        if (watch.read_failed())
            err << " (read error)\n";
        else
            err << " (" << watch.errors() << (watch.errors() == 1 ? " error" : " errors") << ")\n";
    } else if (status == kExitOk && !o.quiet) {
        out << "zef1 check: " << deck.shown << ": " << nodes << " nodes, no errors, "
            << watch.warnings() << (watch.warnings() == 1 ? " warning" : " warnings") << '\n';
    }
    return status;
}

}  // namespace zef::cli
