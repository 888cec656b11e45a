// The options of zef1 fit and zef1 sensitivity.
#include "cli/fit.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/exit.h"

namespace zef::cli {

namespace {

// Declares two subcommands that share their analysis options, then checks the chosen one's options
// before passing them to a runner. The constructor binds each subcommand to its own FitOptions
// record, parsing fills the record, and run picks the record of the subcommand that was parsed.
// Rules that span several options are checked in run, while limits on a single value are attached
// to the option here. The caller has to parse the app between construction and run.
void analysis_options(CLI::App* c, FitOptions& o) {
    c->add_flag("--steady", o.steady, "Fit the steady state");
    c->add_flag("--transient", o.transient, "Fit the transient");
    c->add_option("--solver", o.solver,
                  "With --steady: newton (default where built; double precision) or classic")
        ->type_name("NAME")
        ->check(CLI::IsMember({"classic", "newton"}));
    c->add_option("--method", o.method,
                  "With --transient: implicit (default where built; double precision, to --rtol "
                  "1E-8 and --atol 1E-7 unless given) or explicit")
        ->type_name("NAME")
        ->check(CLI::IsMember({"explicit", "implicit"}));
    // The positive check lets run take any value above 0 as given, because the default of -1
    // cannot be typed in.
    c->add_option("--rtol", o.rtol, "Relative tolerance of --method implicit")
        ->type_name("R")
        ->check(CLI::PositiveNumber);
    c->add_option("--atol", o.atol, "Absolute tolerance of --method implicit, degrees")
        ->type_name("A")
        ->check(CLI::PositiveNumber);
    c->add_option("--max-step", o.max_step, "Largest time step of --method implicit")
        ->type_name("S")
        ->check(CLI::PositiveNumber);
    // Zero is accepted here, and it equals the default, so an explicit 0 cannot be told from an
    // absent option.
    c->add_option("--no-mass-sweeps", o.no_mass_sweeps,
                  "Extra sets of 30 sweeps of the no-mass relaxation (as zef1 transient)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    c->add_flag("--large", o.large, "The large program limits (see zef1 limits)");
    // A typed 0 is refused, which keeps 0 in the record to mean one job per processor.
    c->add_option("-j,--jobs", o.jobs,
                  "Models solved at once for the derivatives (default: one per processor)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
}

}  // namespace

// CLI11 keeps references to the bound fields, so this object must stay at the same address and
// outlive the parsing. The app owns the subcommands; fit_ and sensitivity_ only point to them.
FitCommands::FitCommands(CLI::App& app) {
    fit_ = app.add_subcommand(
        "fit", "Model correlation: the values of a template deck that fit measured temperatures");
    FitOptions& f = fit_options_;
    fit_->add_option("TEMPLATE", f.templ,
                     "The template deck ({NAME} placeholders as zef1 sweep), or a deck with "
                     "--scale")
        ->required();
    fit_->add_option("MEASURED", f.measured,
                     "CSV: node,temperature[,sigma] (steady), time,node,temperature[,sigma] "
                     "(transient)")
        ->required();
    // The option may be repeated, each use adding an entry to the vector. No delimiter is set, so
    // G=2,0.1,10 arrives as one string with its commas and is not split here.
    fit_->add_option("--param", f.params,
                     "NAME=START[,LOW,HIGH]: a value to fit, its start and bounds (either may be "
                     "empty)")
        ->type_name("NAME=START")
        ->required();
    fit_->add_option("--scale", f.scales,
                     "NAME=conductor:K[+K...], capacitance:N[+N...] or heat:K[+K...]: NAME is a "
                     "factor on those values of the deck")
        ->type_name("NAME=WHERE");
    fit_->add_option("-o,--output", f.dir,
                     "The folder of fit.txt, fit.json, fitted.INP and its run (default: fit)")
        ->type_name("DIR");
    fit_->add_option("--loss", f.loss,
                     "huber,DELTA: residuals beyond DELTA sigmas count linearly (a sensor that "
                     "lies)")
        ->type_name("LOSS");
    fit_->add_option("--max-iterations", f.max_iterations,
                     "Iterations of the fit before it gives up (default 50; status 6)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    analysis_options(fit_, f);
    fit_->footer(
        "\nExamples:\n"
        "  zef1 fit plate.tpl measured.csv --param G=2,0.1,10 --param Q=5 -o fit --steady\n"
        "  zef1 fit PLATE.INP measured.csv --scale EPS=conductor:12+13 --param EPS=1,0.2,1.3 "
        "--steady\n"
        "  zef1 fit orbit.tpl measured.csv --param C=900 --param G=0.5 --transient\n"
        "Exit status: 0 converged, 6 not converged within --max-iterations, 1 a model could not "
        "be\nsolved or an input was rejected, 64 wrong usage, 69 not in this build.");

    sensitivity_ = app.add_subcommand(
        "sensitivity",
        "dT(node)/d(value) of a template deck's values, and the degrees a 10 % change moves");
    FitOptions& s = sensitivity_options_;
    // Set before parsing and tied to no option, this is how a runner given only the record can
    // tell which command it serves.
    s.sensitivity = true;
    sensitivity_->add_option("TEMPLATE", s.templ, "The template deck, or a deck with --scale")
        ->required();
    sensitivity_->add_option("--param", s.params, "NAME=VALUE: a value and where it stands")
        ->type_name("NAME=VALUE")
        ->required();
    sensitivity_->add_option("--scale", s.scales, "NAME=conductor:K... as zef1 fit")
        ->type_name("NAME=WHERE");
    sensitivity_
        ->add_option("--nodes", s.nodes, "Nodes of the table, e.g. 1-10,20 (default: every node)")
        ->type_name("RANGES");
    sensitivity_->add_option("--csv", s.csv, "Write the table as CSV to FILE as well")
        ->type_name("FILE");
    analysis_options(sensitivity_, s);
    sensitivity_->footer(
        "\nExample:\n"
        "  zef1 sensitivity plate.tpl --param G=2 --param Q=5 --nodes 1-10 --csv s.csv --steady\n"
        "A transient table is that of the end of the run; the CSV has every output time.");
}

// Meaningful only after the app has parsed its arguments; before that both subcommands report
// false.
bool FitCommands::given() const {
    return fit_->parsed() || sensitivity_->parsed();
}

// Falls back to the fit name when neither subcommand was parsed, so check given first if that
// matters.
const char* FitCommands::name() const {
    return sensitivity_->parsed() ? "zef1 sensitivity" : "zef1 fit";
}

int FitCommands::run(bool quiet, FitRunner fit, std::ostream& out, std::ostream& err) {
    // The fit record wins should both subcommands have been parsed. Neither gives a null pointer
    // and the result -1, which is none of the exit statuses, so the caller can go on to other
    // commands.
    FitOptions* o = fit_->parsed()           ? &fit_options_
                    : sensitivity_->parsed() ? &sensitivity_options_
                                             : nullptr;
    if (o == nullptr) return -1;
    o->quiet = quiet;
    const char* name = this->name();
    // Equality catches both mistakes at once: neither flag (false, false) and both flags (true,
    // true).
    if (o->steady == o->transient) {
        err << name << ": error: give --steady or --transient\n";
        return kExitUsage;
    }
    // The defaults are an empty method, -1 for both tolerances and 0 for the step, so these tests
    // are true only for options the user gave. For example, --steady --rtol 1E-6 ends here with
    // the usage status instead of having its tolerance ignored.
    if (o->steady && (!o->method.empty() || o->rtol > 0 || o->atol > 0 || o->max_step > 0)) {
        err << name
            << ": error: --method, --rtol, --atol and --max-step are options of "
               "--transient\n";
        return kExitUsage;
    }
    if (o->transient && !o->solver.empty()) {
        err << name << ": error: --solver is an option of --steady\n";
        return kExitUsage;
    }
    // The runner sees only a record with exactly one analysis chosen, and its status is returned
    // unchanged.
    return fit(*o, out, err);
}

}  // namespace zef::cli
