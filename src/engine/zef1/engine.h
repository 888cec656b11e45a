// The engine: zef1 for programs.
//
// A deck is read from a file or from text through the deck reader, with no
// terminal and no files unless they are asked for; its values can be looked
// at and changed in place, and it is solved in this process, the results
// kept in memory.  The files of a solve (listing, final temperatures, plot
// file) are written only by Result::write, by the same writers as zef1
// steady and zef1 transient, byte for byte.
//
// Nothing here is program-wide: distinct decks solve in distinct threads at
// once, and one deck may be solved from several threads at once (a solve
// only reads its deck).  A deck's setters are not to race its solves.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zef1 {

// The program limits in force while a deck is read: those of the title
// screen, or the large ones of zef1 --large.
enum class Limits { Classic, Large };

enum class Severity { Error, Warning, Note };

// One finding of the deck reader, as the command line prints it
// ("FILE:LINE: error: message"); line 0 when it belongs to no record, the
// columns 0 when they are not known.
struct Diagnostic {
    std::string file;
    int line = 0;
    int first_column = 0, last_column = 0;
    Severity severity = Severity::Error;
    std::string message;
};

// A deck the reader rejected; what() is the command line's summary line.
class DeckError : public std::runtime_error {
public:
    DeckError(const std::string& what, std::vector<Diagnostic> diagnostics)
        : std::runtime_error(what), diagnostics_(std::move(diagnostics)) {}
    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

private:
    std::vector<Diagnostic> diagnostics_;
};
// Bad arguments (an unknown node number, an index out of range, a bad
// option) are std::invalid_argument.

enum class NodeKind { Diffusion, NoMass, Boundary };
struct Node {
    int number = 0;
    NodeKind kind = NodeKind::Diffusion;
    double capacitance = 0;  // diffusion nodes; 0 for the others
    double initial = 0;      // initial temperature, as the deck gives it
};

enum class ConductorKind { Linear, Radiation, Flow };
// index: 1-based over the conductors in deck order (linear, radiation,
// then flow conductors).  value: as the deck gives it (a radiation
// conductor without SIGMA).
struct Conductor {
    int index = 0;
    int node_a = 0, node_b = 0;  // node numbers
    ConductorKind kind = ConductorKind::Linear;
    double value = 0;
};

// A constant heat of the heating data: index 1-based over those records in
// deck order; value the heat before the record's multiplier.
struct HeatLoad {
    int index = 0;
    int node = 0;
    double value = 0;
};

// As the command line's exit statuses name them.
enum class Status {
    Converged = 0,
    Rejected = 1,
    CannotGoOn = 5,
    NotConverged = 6,
    Cancelled = 130
};

// Given to a solve, shared with another thread: progress is called now
// and then with the solve's progress value (problem time of a transient,
// iteration of a steady state) and the fraction done; returning false, or
// setting cancel, stops the solve with Status::Cancelled.
struct Control {
    std::function<bool(double progress_value, double fraction)> progress;
    std::atomic<bool> cancel{false};
};

struct SteadyOptions {
    bool newton = false;     // the Newton solver in double precision
    int no_mass_sweeps = 0;  // further 30 sweeps allowed to the no-mass nodes
    // Newton: start from the last solution of this deck (or a copy of it)
    // instead of its temperatures: fewer iterations, the temperatures the
    // same within S.S. CRITERIA.  A result's files are a solve from the
    // deck's temperatures.
    bool warm_start = false;
};

struct TransientOptions {
    bool implicit = false;                      // the implicit solver in double precision
    double rtol = -1, atol = -1, max_step = 0;  // implicit: < 0 (max_step 0) the defaults
    std::vector<double> times;                  // extra output times, in the deck's time units
    int no_mass_sweeps = 0;
};

class Deck;

// A value of a deck, as its setters name it: a conductor or heat load by
// its index, a capacitance by its node number; factor weighs it in a
// direction of values.
enum class ValueKind { Conductor, HeatLoad, Capacitance };
struct ValueTerm {
    ValueKind kind = ValueKind::Conductor;
    int index = 0;
    double factor = 1.0;
};
// A parameter of a deck: the values it moves at once, each by its factor.
using ValueDirection = std::vector<ValueTerm>;

struct Result {
    Status status = Status::Converged;
    std::string message;        // why the solve stopped, when it did
    int unsolvable_node = 0;    // node number, when the network could not be solved there
    std::vector<int> nodes;     // node numbers, in the deck's node order
    std::vector<double> times;  // output times (steady: one entry)
    // times.size() x nodes.size(), row-major; the Newton steady state's in
    // double precision (the listing's are those rounded to single), the
    // others' in the classic solvers' single precision.
    std::vector<double> temperatures;
    std::vector<double> heat_flows;     // one per conductor at the end
    std::vector<double> balance;        // one per node at the end (net heat in, W)
    long iterations = 0;                // steady iterations or transient steps
    std::vector<std::string> warnings;  // the solution's warnings, as its listing gives them

    // The temperature of a node number at output time k.
    double temperature(int node_number, std::size_t k = 0) const;

    // The classic files of this solve (listing, .FIN, .PLT), byte for byte
    // what zef1 steady / zef1 transient write, as folder/root.*; root is
    // the deck's root name when empty.  Each file is written under a
    // temporary name and takes its name when complete.  Throws
    // std::runtime_error when a file cannot be written, and
    // std::logic_error for a result that came from no solve.
    void write(const std::string& folder, const std::string& root = "") const;

    // What write() needs: the deck and the solve that made this result.
    std::shared_ptr<const void> source;
};

class Deck {
public:
    // Throws DeckError (a missing file included).  init: the initial
    // temperatures file, for a deck that asks for one.
    static Deck read_file(const std::string& path, Limits = Limits::Classic,
                          const std::string& init = "");
    static Deck from_text(const std::string& text, const std::string& name = "DECK",
                          Limits = Limits::Classic, const std::string& init = "");

    std::string name() const;  // the root name
    std::vector<Node> nodes() const;
    std::vector<Conductor> conductors() const;
    std::vector<HeatLoad> heat_loads() const;

    void set_conductor(int index, double value);
    void set_capacitance(int node_number, double value);
    void set_heat_load(int index, double value);

    Result steady(const SteadyOptions& = {}, Control* = nullptr) const;
    // The steady state, and with the Newton solver the derivatives of every
    // node's temperature by each direction at the solution, from its Newton
    // system (one factorisation, the implicit-function theorem):
    // d[k * directions.size() + j] for the result's node k.  d is left
    // empty where they cannot be taken so (the classic solver, a flow
    // conductor or one a property array scales among the values, the
    // iterative linear solver, no solution); a capacitance moves nothing.
    Result steady_derivatives(const SteadyOptions& o, const std::vector<ValueDirection>& directions,
                              std::vector<double>& d, Control* = nullptr) const;
    Result transient(const TransientOptions& = {}, Control* = nullptr) const;

    Deck(const Deck&);
    Deck& operator=(const Deck&);
    Deck(Deck&&) noexcept;
    Deck& operator=(Deck&&) noexcept;
    ~Deck();

    struct Impl;

private:
    explicit Deck(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A template deck of zef1 sweep: a deck with {NAME} placeholders.
class Template {
public:
    // Checks the template as zef1 sweep does; throws DeckError.
    static Template read_file(const std::string& path, Limits = Limits::Classic);
    static Template from_text(const std::string& text, const std::string& name = "TEMPLATE",
                              Limits = Limits::Classic);
    std::vector<std::string> names() const;  // the placeholders, in order of first use
    // The deck's text; throws std::invalid_argument naming a value that is
    // missing, unknown or does not fit its field.
    std::string text(const std::map<std::string, std::string>& values) const;
    std::string text(const std::map<std::string, double>& values) const;
    Deck deck(const std::map<std::string, double>& values) const;

    Template(const Template&);
    Template& operator=(const Template&);
    Template(Template&&) noexcept;
    Template& operator=(Template&&) noexcept;
    ~Template();

    struct Impl;

private:
    explicit Template(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Result files read back into the same arrays as a Result: the plot file's
// times and temperatures, the final temperatures file's one row.
Result read_plot(const std::string& path);
Result read_fin(const std::string& path);

}  // namespace zef1
