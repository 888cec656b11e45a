// What the engine keeps of a deck, and the reading and solving of it.
//
// A deck is read once for each analysis it is solved by (the steady-state
// and the transient reader take the heating data differently), into a
// model and the files the reader wrote (the listing's deck echo).  A solve
// works on a copy of that model in a context of its own, its files in
// memory and dropped, or on the disk when they are asked for: so a model
// read once is solved any number of times, from any number of threads.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/diagnostics.h"
#include "extended/extended.h"
#include "fortio/units.h"
#include "model/model.h"
#include "zef1/engine.h"

namespace zef::engine {

// A constant heat of the heating data: where it goes, its multiplier and
// its heat per unit multiplier.
struct HeatRecord {
    model::INTEGER index = 0;  // node index
    model::REAL mult = 0;
    model::REAL heat = 0;
};

struct Source;

// What the Newton solves of a deck's pattern keep between them, one entry
// for each solve at a time.
struct ReusePool {
    std::mutex mu;
    std::vector<std::shared_ptr<extended::SteadyReuse>> free;
};

// A deck as one reader read it.  What the reader writes (the listing's
// deck echo) is not kept: the files of a solve read the deck again for it.
struct Read {
    int type = 1;  // 1 steady state, 2 transient
    model::Model m;
    std::string root;  // the deck's root name
    std::shared_ptr<const Source> source;
    std::vector<HeatRecord> heats;
    // The units the reader left open for the solver (extension, unit), in
    // the order it opened them.
    std::vector<std::pair<std::string, int>> open;
    // A conductor changed since the node sums were made: a solve makes them
    // again on its copy of the model, in the reader's order.
    bool sums_stale = false;
};

// The deck's text and the other inputs of its readers.
struct Source {
    std::string root;   // root name, the name of the listing and files
    std::string shown;  // the name diagnostics give (the path read, or the name)
    std::vector<std::string> lines;
    std::string text;
    zef1::Limits limits = zef1::Limits::Classic;
    std::string init_text;  // the initial temperatures file, when the deck asks for one
    std::string init_name;  // its name, as the listing shows it
    bool has_init = false;
    std::shared_ptr<ReusePool> reuse = std::make_shared<ReusePool>();
};

// Reads the deck for an analysis; throws zef1::DeckError when the reader
// rejects it.  With files, what the reader writes is kept there by name.
std::shared_ptr<Read> read(const std::shared_ptr<const Source>& s, int type,
                           std::map<std::string, std::string, std::less<>>* files = nullptr);

// The diagnostics of a finding, and the error for a deck the reader
// rejected.
zef1::Diagnostic diagnostic_of(const std::string& file, const Finding& f);
[[noreturn]] void reject(const std::string& summary, const std::string& file,
                         const std::vector<Finding>& findings);

// A solve of a read deck: the options of either analysis.
struct Solve {
    zef1::SteadyOptions steady;
    zef1::TransientOptions transient;
    std::string linear;  // the extended solvers': "dense", "sparse", "krylov", else chosen
    // Told of the implicit integrator's accepted steps (extended.h).
    extended::StepHook implicit_steps;
};

// Solves; with folder empty the files are dropped, else they are written
// there as root.OUT, root.FIN and (transient) root.PLT.
// extras, where given, go to a Newton steady state (extended.h).
zef1::Result solve(const std::shared_ptr<const Read>& r, const Solve& how, zef1::Control* control,
                   const std::string& folder = "", const std::string& root = "",
                   extended::SteadyExtras* extras = nullptr);

// The solution of a model the reader loaded into z, as zef1 steady and
// zef1 transient make it: the solver the options ask for, then the heat
// balance of a steady state, or, when it could not be solved, its final
// temperatures and plot file not kept.  z.run_watch, when set, is told of
// every iteration, step and printout.  steps: the implicit solver's steps,
// else -1.  Throws std::invalid_argument for an extended solver this build
// has not.
// Without heat_balance the steady state's heat balance is not listed (its
// listing is not kept).
bool solve_loaded(Zef& z, const Solve& how, long& steps, bool heat_balance = true,
                  extended::SteadyExtras* extras = nullptr);

// A Newton steady state with derivatives solved on the read model itself,
// no files, no listing, no copy of the model: the temperatures, heats and
// balance of a whole solve (the heats from the double precision
// temperatures), for a model without flow conductors.  A solve that does
// not succeed is made again in full for its message.
zef1::Result newton_direct(const std::shared_ptr<const Read>& r, const Solve& how,
                           extended::SteadyDerivatives& derivatives);

// Each node's sums of linear and of radiation conductances made again, in
// the reader's order.
void sum_conductances(model::Model& m);

// The fraction of a transient run (all orbits) done at orbit time
// orbit_time of the model's orbit.
double transient_fraction(const model::Model& m, double orbit_time);

}  // namespace zef::engine
