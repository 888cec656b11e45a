// The subcommands and their options (CLI11), and the table of exit
// statuses in the help.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/analysis.h"
#include "cli/board_run.h"
#include "cli/cli.h"
#include "cli/exit.h"
#include "cli/fit.h"
#include "cli/numbers.h"
#include "cli/post.h"
#include "cli/sweep.h"
#include "main/zefmain.h"

namespace zef::cli {

namespace {

// The format gives two decimals, so a version of 2.5 would read "zef1 2.50". snprintf cuts
// anything longer than the buffer instead of running past it.
std::string version_text() {
    char b[32];
    std::snprintf(b, sizeof b, "zef1 %4.2f", static_cast<double>(main::kVersion));
    return b;
}

// Shared by the four post-processing subcommands. The export subcommand appends its own exception
// to it further down, so the wording has to read well with a clause after it.
const char* const kRangesHelp =
    "node ranges in the order wanted, e.g. 1-10,20,30-35 (node numbers 1 to 99999)";

// Declared ahead because the two functions need each other: parse_and_run gives case_options_ok to
// the sweep, and case_options_ok calls parse_and_run to try a case's options. The default for fit
// stands here only, as C++ does not allow the definition to repeat it.
int parse_and_run(const std::string& run_folder, int argc, const char* const* argv,
                  std::ostream& out, std::ostream& err, bool parse_only, FitRunner fit = nullptr);

// Whether a case's command line (zef1 steady|transient ROOT.INP OPTIONS)
// parses, so that a sweep refuses wrong case options before it writes.
bool case_options_ok(const std::vector<std::string>& args, std::string& why) {
    // Holds pointers into the strings of args and copies nothing, so args must stay unchanged
    // until the parse is over. Its first entry has to be the program name, because CLI11 skips
    // argv[0] and starts reading at the second.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    // With parse_only set the call returns before any folder is changed or any job started. Both
    // streams are local, so a refused option prints nothing here and the caller decides how to
    // report the reason.
    if (parse_and_run("", static_cast<int>(argv.size()), argv.data(), out, err, true) == kExitOk)
        return true;
    why = err.str();
    while (!why.empty() && why.back() == '\n') why.pop_back();
    // CLI11 follows its message with a hint about --help, so just the first line is kept as the
    // reason. For a single line find gives npos, and substr then keeps the whole text.
    why = why.substr(0, why.find('\n'));
    return false;
}

// Describes the whole command line to CLI11, parses it, completes the option structures and calls
// the routine of the chosen subcommand, whose status it returns. CLI11 writes the values through
// references to the locals below, so these must stay in place until the parse has run, and nothing
// may read them for a decision before that. run_folder is passed on to the two analyses, while
// parse_only ends the work right after a successful parse.
int parse_and_run(const std::string& run_folder, int argc, const char* const* argv,
                  std::ostream& out, std::ostream& err, bool parse_only, FitRunner fit) {
    CLI::App app{
        "zef1: thermal network analyser.  Without arguments it starts the menu; with a subcommand "
        "it\n"
        "runs one job of the menu without its dialogue, writing the same files.",
        "zef1"};
    app.footer(
        std::string(
            "\nExamples:\n"
            "  zef1 check CASE1                read and check CASE1.INP; nothing written\n"
            "  zef1 steady CASE1               steady state of CASE1.INP\n"
            "  zef1 transient runs/ORBIT.INP   transient; ORBIT.OUT, .FIN, .PLT beside the deck\n"
            "  zef1 plot ORBIT.PLT -o orbit.svg --nodes 1-10\n"
            "  zef1 SUBCOMMAND --help          the options of one subcommand\n\n") +
        kExitTable);
    app.set_version_flag("--version", version_text(),
                         "Print the version shown on the title screen and exit");
    // Exactly one subcommand must be given. None at all is a parse error, which ends below as
    // kExitUsage, so the dispatch at the end can test the subcommands one after another.
    app.require_subcommand(1, 1);
    // Lets -q and -C stand after the subcommand too, as in "zef1 steady CASE1 -q": what the
    // subcommand does not know is offered to the app. Subcommands copy this setting when they are
    // added, so it must be set before the first add_subcommand.
    app.fallthrough();
    bool quiet = false;
    std::string folder;
    app.add_flag("-q,--quiet", quiet,
                 "Print no summary and no progress bar (errors and warnings still)");
    // Only stored by the parse. The folder is entered further down, once the whole command line is
    // known to be right, so a usage error leaves the current folder as it was.
    app.add_option("-C", folder, "Run in folder DIR, as if started there")->type_name("DIR");

    AnalysisOptions steady, transient;
    steady.type = 1;
    transient.type = 2;
    // Adds a subcommand with the options steady and transient have in common and returns it, so
    // that each can get its own options afterwards. The parser keeps references to the fields of
    // o, so o has to be the structure later handed to run_analysis, not a copy. The returned
    // pointer belongs to app.
    auto analysis = [&](const char* name, const char* what, AnalysisOptions& o,
                        const char* example) {
        CLI::App* c = app.add_subcommand(name, what);
        c->add_option(
             "DECK", o.deck,
             "The deck: a root name or ROOT.INP, in any folder; results are written beside it")
            ->required();
        c->add_option("--init", o.init,
                      "The initial temperatures file, when the deck asks for one (and only then)")
            ->type_name("FILE");
        c->add_flag("--large", o.large,
                    "The large program limits: 20000 nodes, 200000 conductors of each kind, 5000 "
                    "heaters, flows "
                    "and variable conductors, 1000 property arrays, 20000 flux tables, 10000 "
                    "electrical powers "
                    "(see zef1 limits)");
        c->add_flag("--strict", o.strict,
                    "Treat the deck's warnings (a number without a decimal point, characters "
                    "running into the next field, a negative conductance or capacitance, a node "
                    "defined twice, a node no conductor reaches) as errors: nothing is solved "
                    "and the exit status is 1");
        c->footer(example);
        return c;
    };
    CLI::App* steady_cmd =
        analysis("steady", "Steady state analysis (menu entry 1): ROOT.OUT, ROOT.FIN", steady,
                 "\nExample:\n  zef1 steady CASE1 && cat CASE1.FIN\n"
                 "Exit status 6 means the steady state did not converge within MAX ITERATIONS "
                 "(results written).");
    CLI::App* transient_cmd = analysis(
        "transient", "Transient analysis (menu entry 2): ROOT.OUT, ROOT.FIN, ROOT.PLT", transient,
        "\nExample:\n  zef1 transient ORBIT --no-mass-sweeps 3\n"
        "A progress bar is drawn on standard error when it is a terminal.");
    // The check runs during the parse, so a wrong count is a usage error and the deck is never
    // opened. The same holds for the other checked options, and it lets a sweep find such errors
    // in its case options beforehand.
    transient_cmd
        ->add_option("--no-mass-sweeps", transient.no_mass_sweeps,
                     "Extra sets of 30 sweeps the no-mass relaxation may take in a step before the "
                     "run stops "
                     "(the answer 2 of the menu); default 0")
        ->type_name("N")
        ->check(count_from(0));
    transient_cmd
        ->add_option("--nodes", transient.nodes,
                     "Nodes whose maximum and minimum over the run the summary shows, e.g. 1-10,20")
        ->type_name("RANGES");

    // The names are parsed as text and become the flags newton and implicit after the parse. As
    // the defaults are real choices, the text alone cannot tell "--solver classic" from no
    // --solver at all; the option's count is used for that.
    std::string steady_solver = "classic", transient_method = "explicit";
    steady_cmd
        ->add_option("--solver", steady_solver,
                     "classic: the successive linearisation of the menu (default; at most 150 "
                     "nodes); newton: "
                     "Newton's method with line search on the whole non-linear heat balance, "
                     "double precision, "
                     "sparse direct solver (default with --large)")
        ->type_name("NAME")
        ->check(CLI::IsMember({"classic", "newton"}));
    // Each analysis has its own --linear because the choices differ: krylov is accepted for the
    // steady state and refused for a transient. Left out, the field stays empty, which means the
    // solver is chosen for the user.
    steady_cmd
        ->add_option("--linear", steady.linear,
                     "Linear solver of --solver newton: dense, sparse (KLU) or krylov (GMRES "
                     "with an incomplete LU); default: KLU unless its factors would fill in")
        ->type_name("NAME")
        ->check(CLI::IsMember({"dense", "sparse", "krylov"}));
    transient_cmd
        ->add_option("--method", transient_method,
                     "explicit: the fixed-step explicit run of the menu (default); implicit: "
                     "variable-order, "
                     "variable-step BDF in double precision with a sparse direct solver, to --rtol "
                     "and --atol")
        ->type_name("NAME")
        ->check(CLI::IsMember({"explicit", "implicit"}));
    // The pointers to these three options are kept because their counts are needed after the parse
    // to know whether one was given. The defaults named in the help are not set here: rtol and
    // atol stay at -1 when left out.
    CLI::Option* rtol =
        transient_cmd
            ->add_option("--rtol", transient.rtol,
                         "Relative tolerance of --method implicit (default 1E-8 for BDF, 1E-7 "
                         "for the one-step method of decks with switched powers)")
            ->type_name("R")
            ->check(positive_real());
    CLI::Option* atol =
        transient_cmd
            ->add_option("--atol", transient.atol,
                         "Absolute tolerance of --method implicit, degrees (default 1E-6 for "
                         "BDF, 1E-5 for the one-step method)")
            ->type_name("A")
            ->check(positive_real());
    CLI::Option* max_step =
        transient_cmd
            ->add_option("--max-step", transient.max_step,
                         "Largest time step of --method implicit (default: none)")
            ->type_name("S")
            ->check(positive_real());

    transient_cmd
        ->add_option("--linear", transient.linear,
                     "Linear solver of --method implicit: dense (LU of the full matrix) or sparse "
                     "(KLU); default: the faster for the network's pattern, shown in the listing")
        ->type_name("NAME")
        ->check(CLI::IsMember({"dense", "sparse"}));

    PostOptions tab, cmp, exp, plt;
    // Does for the four post-processing subcommands what the lambda above does for the analyses.
    // The input argument's name is also the key by which get_option finds it below, so a name
    // changed in a call must be changed there too; get_option throws for a name it does not know.
    // --nodes is left optional here because export can do without it.
    auto post = [&](const char* name, const char* what, PostOptions& o, const char* input,
                    const char* input_help, const char* example) {
        CLI::App* c = app.add_subcommand(name, what);
        c->add_option(input, o.inputs, input_help)->required();
        c->add_option("-o,--output", o.output, "The file to write")->required()->type_name("FILE");
        c->add_option("--nodes", o.nodes, kRangesHelp)->type_name("RANGES");
        c->add_flag("--celsius", o.celsius, "Convert the temperatures from Fahrenheit to Celsius");
        c->footer(example);
        return c;
    };
    CLI::App* tab_cmd = post("tabulate", "Transient plot file report (menu entry 5)", tab, "PLOT",
                             "The plot file: ROOT or ROOT.PLT",
                             "\nExample:\n  zef1 tabulate ORBIT -o ORBIT.RPT --nodes 1-10,20");
    // Parsed into plain numbers first and copied to the report's options only when given. Zero is
    // a possible plot time, so a value of 0.0 cannot stand for "not given".
    double tab_from = 0.0, tab_to = 0.0;
    CLI::Option* from_opt =
        tab_cmd->add_option("--from", tab_from, "The first plot time the report holds, as written")
            ->type_name("T");
    CLI::Option* to_opt =
        tab_cmd->add_option("--to", tab_to, "The last plot time the report holds, as written")
            ->type_name("T");
    tab_cmd
        ->add_option("--every", tab.every,
                     "Every Nth of the plot times chosen, from the first (a report holds at most "
                     "100 times)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    CLI::App* cmp_cmd =
        post("compare",
             "Steady state parametric report of up to 5 final temperatures files (menu entry 4)",
             cmp, "FIN", "The final temperatures files, 1 to 5",
             "\nExample:\n  zef1 compare A.FIN B.FIN C.FIN -o ABC.RPT --nodes 1-99");
    CLI::App* exp_cmd = post(
        "export", "Plot file columns for spreadsheets (menu entry 6), or CSV", exp, "FILE",
        "The plot file (ROOT or ROOT.PLT), or with --csv also a final temperatures file ROOT.FIN",
        "\nExamples:\n  zef1 export ORBIT -o ORBIT.PRN --nodes 1-23\n"
        "  zef1 export ORBIT.PLT --csv -o orbit.csv --nodes 1-200\n"
        "  zef1 export CASE1.FIN --csv -o case1.csv");
    // This flag widens the input to .FIN files, and for these no node ranges are needed. That is
    // why --nodes is not made a required option of export, as it is for the other three.
    exp_cmd->add_flag("--csv", exp.csv,
                      "Write RFC 4180 CSV: time,<node>,... rows of a plot file, node,temperature "
                      "rows of a .FIN file");
    CLI::App* plt_cmd = post(
        "plot", "An SVG line chart of temperature against time from a plot file", plt, "PLOT",
        "The plot file: ROOT.PLT",
        "\nExample:\n  zef1 plot ORBIT.PLT -o orbit.svg --nodes 1-5 --title \"Orbit, hot case\"");
    plt_cmd->add_option("--title", plt.title,
                        "The chart's title (default: the deck title in the plot file)");
    plt_cmd
        ->add_option("--deck", plt.deck,
                     "The deck whose node names the legend shows (default: ROOT.INP beside the "
                     "plot file, when there is one)")
        ->type_name("FILE");
    plt_cmd
        ->add_option("--time-unit", plt.time_unit,
                     "The unit the time axis names, e.g. s (default: deck time units)")
        ->type_name("UNIT");
    plt_cmd
        ->add_option("--temperature-unit", plt.temperature_unit,
                     "The unit the temperature axis names, e.g. \"deg C\" (default: the deck's "
                     "scale, or deg C with --celsius)")
        ->type_name("UNIT");
    // The inputs field takes several files for compare, so the commands that read one plot file
    // are limited to one here. "zef1 plot A.PLT B.PLT -o C.svg" is then a usage error instead of a
    // chart that passes over a file.
    for (CLI::App* c : {tab_cmd, plt_cmd}) c->get_option("PLOT")->expected(1);
    for (CLI::App* c : {tab_cmd, cmp_cmd, plt_cmd}) c->get_option("--nodes")->required();
    // The parser cannot express a requirement that depends on the kind of input file, so it
    // accepts export without --nodes, and the help text states the condition instead.
    exp_cmd->get_option("--nodes")->description(
        std::string(kRangesHelp) + "; REQUIRED but for a final temperatures file (--csv)");
    exp_cmd->get_option("FILE")->expected(1);
    // At least one file and at most five: a sixth is refused by the parser, before any file is
    // read.
    cmp_cmd->get_option("FIN")->expected(1, 5);

    CheckOptions check;
    // A flag of its own, since the options hold the analysis as a number. It is turned into type 1
    // or 2 just before the check runs, and without it the deck is read as for a transient.
    bool check_steady = false;
    CLI::App* check_cmd = app.add_subcommand(
        "check", "Read and check a deck without solving it; nothing is written beside it");
    check_cmd->add_option("DECK", check.deck, "The deck: a root name or ROOT.INP")->required();
    check_cmd->add_flag("--steady", check_steady,
                        "Read it as for a steady state (default: as for a transient)");
    check_cmd
        ->add_option("--init", check.init,
                     "The initial temperatures file, when the deck asks for one (default: none "
                     "loaded)")
        ->type_name("FILE");
    check_cmd->add_flag("--large", check.large, "The large program limits (see zef1 limits)");
    check_cmd->add_flag("--strict", check.strict, "Treat the deck's warnings as errors");
    check_cmd->footer(
        "\nExample:\n  zef1 check BOX --strict\n"
        "Every error and warning is reported as DECK:LINE: error|warning: message.  Exit status "
        "0: no errors; 1: errors.");

    bool large_limits = false;
    CLI::App* limits_cmd =
        app.add_subcommand("limits", "Print the program limits in force (the title screen's)");
    limits_cmd->add_flag("--large", large_limits, "The limits of --large");
    limits_cmd->footer("\nExample:\n  zef1 limits --large");

    std::string answers;
    CLI::App* board_cmd = app.add_subcommand(
        "board", "Circuit board model builder (menu entry 3) from a file of answers");
    board_cmd
        ->add_option("ANSWERS", answers,
                     "The answers, one a line as typed at the form, from the deck's file name on")
        ->required();
    board_cmd->footer(
        "\nExample:\n  zef1 board board.ans && zef1 steady BOARD\n"
        "Each refused answer is reported as ANSWERS:LINE: error: ...");

    SweepOptions sweep;
    // Must come before the parse. The arguments meant for each case are split off into sweep, and
    // the returned count is how much of argv CLI11 gets to see. Otherwise a case option such as
    // --no-mass-sweeps would be refused as unknown to sweep.
    const int parsed = split_sweep_arguments(argc, argv, sweep);
    bool steady_flag = false, transient_flag = false;
    CLI::App* sweep_cmd = app.add_subcommand("sweep",
                                             "A parameter study: a template deck with {NAME} "
                                             "placeholders run over a CSV table of cases");
    // Neither the template nor the table is marked as required, because the forms with --collect
    // and --case are used without them. The parser therefore accepts a sweep that names no
    // template.
    sweep_cmd->add_option("TEMPLATE", sweep.templ,
                          "The template deck; ROOT names each case's deck ROOT.INP");
    sweep_cmd->add_option("CASES", sweep.cases,
                          "CSV: a header naming the placeholders (and optionally \"case\", the "
                          "folder names), one row "
                          "a case");
    sweep_cmd
        ->add_option("-o,--output", sweep.dir,
                     "The study's folder: DIR/<case>/ROOT.INP, DIR/summary.csv")
        ->type_name("DIR");
    sweep_cmd->add_option("-j,--jobs", sweep.jobs, "Cases run at once (default: one per processor)")
        ->type_name("N")
        ->check(count_from(1));
    sweep_cmd
        ->add_option("--nodes", sweep.nodes,
                     "Nodes whose final temperatures the summary shows, e.g. 1-10,20")
        ->type_name("RANGES");
    sweep_cmd->add_flag("--processes", sweep.processes,
                        "Run each case in a process of its own (default: in threads of this one)");
    sweep_cmd->add_flag("--emit", sweep.emit,
                        "Write the case folders, jobs.txt, parallel.sh and slurm.sbatch instead of "
                        "running the cases");
    sweep_cmd
        ->add_option("--sshloginfile", sweep.sshloginfile,
                     "With --emit: the hosts for parallel.sh (GNU parallel)")
        ->type_name("FILE");
    sweep_cmd
        ->add_option("--throttle", sweep.throttle,
                     "With --emit: Slurm array tasks running at once (default 100)")
        ->type_name("N")
        ->check(count_from(1));
    sweep_cmd
        ->add_option("--program", sweep.program,
                     "With --emit: the zef1 the jobs run (default: this one)")
        ->type_name("PATH");
    // Takes the study's folder as its own value, so "zef1 sweep --collect study" needs no -o.
    sweep_cmd
        ->add_option("--collect", sweep.collect,
                     "Build DIR/summary.csv from the cases that have finished")
        ->type_name("DIR");
    sweep_cmd
        ->add_option("--case", sweep.run_case,
                     "Run one case of an emitted study (what a job line does)")
        ->type_name("DECK");
    sweep_cmd->add_flag(
        "--steady", steady_flag,
        "Run the steady state; every argument after it is an option of zef1 steady for each case");
    sweep_cmd->add_flag(
        "--transient", transient_flag,
        "Run the transient; every argument after it is an option of zef1 transient for each case");
    sweep_cmd->footer(
        "\nExamples:\n"
        "  zef1 sweep plate.tpl cases.csv -o study --nodes 1-5 --steady\n"
        "  zef1 sweep orbit.tpl cases.csv -o study -j 8 --transient --no-mass-sweeps 2\n"
        "  zef1 sweep plate.tpl cases.csv -o study --emit --sshloginfile hosts --steady\n"
        "  zef1 sweep --collect study\n"
        "Exit status: 0 every case succeeded, 6 the others only did not converge, 1 a case failed\n"
        "(see summary.csv), 66 a case has not finished (--collect), 64 wrong usage.");

    // Adds its subcommands to app, so it has to be built before the parse. It is asked twice
    // afterwards: before -C is followed, for the hand-over to the other program, and last in the
    // dispatch.
    FitCommands fit_commands(app);

    try {
        // Passes the shortened count, not argc, so that the case options of a sweep stay out of
        // the parse.
        app.parse(parsed, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    } catch (const CLI::CallForVersion& e) {
        app.exit(e, out, err);
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        app.exit(e, out, err);
        return kExitUsage;
    }
    // The trial parse of a sweep's case options ends here. Anything that changes the folder,
    // starts a program or runs a job must stay below this line.
    if (parse_only) return kExitOk;
    // Handed over before -C is followed: the correlation program follows it
    // itself from the same folder.
    if (fit == nullptr && fit_commands.given())
        return hand_off_correlation(fit_commands.name(), argc, argv, out, err);

    // This changes the folder of the whole process, so every relative path used from here on, the
    // deck's and the output's alike, starts from it. Runs in several threads cannot share such a
    // change, which is why they are given run_folder instead.
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::current_path(folder, ec);
        if (ec) {
            err << "zef1: error: -C " << folder << ": " << ec.message() << '\n';
            return kExitNoInput;
        }
    }
    // The quiet flag belongs to the app and is known only after the parse, so it is copied into
    // the options of each job by hand. A new subcommand with options of its own needs the same
    // step.
    for (PostOptions* o : {&tab, &cmp, &exp, &plt}) o->quiet = quiet;
    if (from_opt->count() > 0) tab.from = tab_from;
    if (to_opt->count() > 0) tab.to = tab_to;
    steady.quiet = transient.quiet = quiet;
    // Empty for an ordinary command line, in which case relative paths start from the program's
    // own folder.
    steady.folder = transient.folder = run_folder;
    steady.solver_given = steady_cmd->get_option("--solver")->count() > 0;
    // Newton is used when asked for, or by default with --large if this build has the extended
    // solvers. So "--large" alone gives newton in such a build, "--large --solver classic" keeps
    // the classic method, and without the extended solvers "--large" alone leaves newton false.
    steady.newton =
        steady_solver == "newton" || (steady.large && !steady.solver_given && have_extended());
    transient.implicit = transient_method == "implicit";
    // Set by any one of the three: "--max-step 5" alone gives a count of 1, although rtol and atol
    // are still -1.
    transient.tolerances = rtol->count() + atol->count() + max_step->count() > 0;
    if (steady_cmd->parsed()) return run_analysis(steady, out, err);
    if (transient_cmd->parsed()) return run_analysis(transient, out, err);
    if (tab_cmd->parsed()) return run_tabulate(tab, out, err);
    if (cmp_cmd->parsed()) return run_compare(cmp, out, err);
    if (exp_cmd->parsed()) return run_export(exp, out, err);
    if (plt_cmd->parsed()) return run_plot(plt, out, err);
    if (board_cmd->parsed()) return run_board(answers, quiet, out, err);
    if (sweep_cmd->parsed()) {
        sweep.quiet = quiet;
        // Hands the trial parse to the sweep as a callback. It comes back into this function with
        // parse_only set, so the nested call ends after its parse and cannot start a run of its
        // own.
        sweep.check_case = case_options_ok;
        return run_sweep(sweep, out, err);
    }
    if (limits_cmd->parsed()) return run_limits(large_limits, out);
    if (check_cmd->parsed()) {
        check.type = check_steady ? 1 : 2;
        check.quiet = quiet;
        return run_check(check, out, err);
    }
    // Reached with a runner present if a correlation subcommand was given, since without one it
    // was handed over above. A negative result means that nothing was run here, and the line below
    // then reports wrong usage.
    if (const int rc = fit_commands.run(quiet, fit, out, err); rc >= 0) return rc;
    return kExitUsage;
}

}  // namespace

// The empty run folder leaves relative paths to the program's own folder, or to the one given with
// -C.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, FitRunner fit) {
    return parse_and_run("", argc, argv, out, err, false, fit);
}

// Only the steady and transient options receive run_folder; the other subcommands would work in
// the program's own folder. No runner is passed, so fit keeps its default of null.
int run_in(const std::string& run_folder, int argc, const char* const* argv, std::ostream& out,
           std::ostream& err) {
    return parse_and_run(run_folder, argc, argv, out, err, false);
}

}  // namespace zef::cli
