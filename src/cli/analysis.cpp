// The analyses from the command line.
//
// The deck is run in its own folder, as a user of the menu in that folder
// would run it by its root name: the result files land beside the deck and
// the listing names the deck as the menu does.  Before anything is written
// the deck's control record is looked at for the initial temperatures flag,
// so that a missing or a superfluous --init is a usage error, not a
// question nobody answers.
#include "cli/analysis.h"

#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <sstream>

#include "cli/energy.h"
#include "cli/exit.h"
#include "cli/extremes.h"
#include "cli/outputs.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "engine/run.h"
#include "engine/script.h"
#include "fortio/edit.h"
#include "input/inputt.h"
#include "main/zefmain.h"
#include "model/fintemps.h"

namespace zef::cli {

namespace {

// After every step of a transient: the progress bar, and the extremes of
// the nodes chosen; the solver's warnings among the deck's diagnostics.
class StepWatch : public RunWatch {
public:
    // The progress bar, the stream and the deck's name are kept by reference, so all three must
    // outlive the watch; run_analysis keeps them as locals of the same call.
    StepWatch(Progress& p, std::ostream& err, const std::string& deck)
        : progress_(p), err_(err), deck_(deck) {}
    // A steady state's steps return at once, so the count that the summary takes from Progress is
    // one of transient steps only. The bar always advances; the two accounts are fed only if
    // run_analysis has set their pointers.
    void advanced(Zef& z) override {
        if (z.m.ITYPE != 2) return;
        progress_.step(z.m);
        if (extremes != nullptr) extremes->sample(z.m);
        if (energy != nullptr) energy->step(z.m);
    }
    // The bar is cleared first, or the warning would be written onto the bar's own line.
    void warned(Zef&, const std::string& what) override {
        progress_.clear();
        diagnostic(err_, deck_, 0, "warning", what);
    }
    // Null until the deck has been read and checked; run_analysis sets it for a transient only.
    // Not owned, like the account below.
    RunExtremes* extremes = nullptr;
    EnergyAccount* energy = nullptr;  // a sweep case's explicit run

private:
    Progress& progress_;
    std::ostream& err_;
    const std::string& deck_;
};

// The record of the initial temperatures flag (the second control record,
// after the title and the comment block) and the flag; false when the deck
// does not get that far, which the reader will report.
bool init_flag(const std::vector<std::string>& lines, int& record, bool& asks) {
    // The search starts at the second line, since the title may itself hold the marker's digits.
    // Only the first line with 2222 in columns 5 to 8 counts.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string rec = lines[i];
        // Padding to 80 columns makes a short line read as blanks and keeps compare and substr
        // within the string, which would otherwise throw on a line shorter than their start.
        rec.resize(80, ' ');
        if (rec.compare(4, 4, "2222") != 0) continue;
        if (i + 2 >= lines.size()) return false;
        std::string control = lines[i + 2];
        control.resize(80, ' ');
        std::int32_t flag = 0;
        if (!fortio::read_int(control.substr(35, 5), flag)) return false;
        // Records are numbered from one. With the marker in lines[3], which is record 4, the
        // control record is lines[5], and 3 + 3 gives its number, 6.
        record = static_cast<int>(i + 3);
        asks = flag != 0;
        return true;
    }
    return false;
}

// Works on the model's own node indices, which start at one, and turns them into the deck's
// numbers only for the text. The comparisons are strict, so among equal temperatures the node with
// the lowest index is named. A model without nodes gives an empty text.
std::string hottest_coldest(const model::Model& m) {
    if (m.NTOT < 1) return {};
    int hot = 1, cold = 1;
    for (int i = 2; i <= m.NTOT; ++i) {
        if (m.T(i) > m.T(hot)) hot = i;
        if (m.T(i) < m.T(cold)) cold = i;
    }
    std::ostringstream s;
    s << "hottest node " << m.NODNUM(hot) << " at " << m.T(hot) << ", coldest node "
      << m.NODNUM(cold) << " at " << m.T(cold);
    return s.str();
}

// An initial temperatures file that is the run's own listing, or no
// regular file (a FIFO would block the reader), is refused before anything
// is written.
int init_refused(const std::string& init, const std::string& listing, const char* what,
                 std::ostream& err) {
    // The run writes its listing under that name, so taking it as input would destroy the
    // temperatures before they are read.
    if (same_file(init, listing)) {
        err << "zef1 " << what << ": error: --init " << init
            << ": the initial temperatures file is the run's own listing " << listing << '\n';
        return kExitUsage;
    }
    // A file that does not exist passes here with kExitOk; the caller finds that out when it tries
    // to read it.
    std::error_code ec;
    if (fs::exists(init, ec) && !fs::is_regular_file(init, ec)) {
        err << init << ": error: the initial temperatures file is not a regular file\n";
        return kExitNoInput;
    }
    return kExitOk;
}

// Why the initial temperatures file cannot be read, read as the deck
// reader reads it; "" when it can.
std::string init_unreadable(const std::string& path, const std::string& folder) {
    // The trial reading has a session of its own, so that neither the units nor the model of the
    // run just ended are touched.
    ScriptedTerminal t;
    Session s(t);
    fortio::Units& u = s.z().units;
    u.set_folder(folder);
    const int unit = s.z().m.LUINIT;
    if (u.open(unit, path, fortio::Status::Old) != 0) return "it cannot be opened";
    // The temperatures read are thrown away; only the read status matters.
    const fortio::ReadStatus st =
        model::read_final_temperatures(u, unit, [](model::INTEGER, model::REAL) {});
    return st.ok() ? std::string() : st.what;
}

}  // namespace

bool have_extended() {
#ifdef ZEF_HAVE_EXTENDED
    return true;
#else
    return false;
#endif
}

// The radiation and the linear conductors show the same limit, l.conductors. The last two rows are
// constants that --large does not change.
int run_limits(bool large, std::ostream& out) {
    const model::Limits& l = large ? model::kLargeLimits : model::kClassicLimits;
    const std::pair<const char*, int> rows[] = {
        {"Nodes                = ", l.nodes},      {"Heaters              = ", l.heaters},
        {"Radiation Conductors = ", l.conductors}, {"Linear Conductors    = ", l.conductors},
        {"Flow Conductors      = ", l.flows},      {"Variable Conductors  = ", l.variables},
        {"Property Arrays      = ", l.arrays},     {"Flux Tables          = ", l.fluxes},
        {"Electrical Powers    = ", l.powers},
    };
    out << (large ? "Program limits with --large:\n" : "Program limits:\n");
    for (const auto& [label, value] : rows) out << "  " << label << value << '\n';
    out << "  Time Points          = " << model::MXTIME
        << "\n  Array Points         = " << model::MXAPT << '\n';
    return kExitOk;
}

// The order of the checks matters: first the options among themselves, then the deck, then the
// listing and the initial temperatures file, and only then is the folder entered and the session
// opened. Each failure up to there returns directly; from the session on, failures set status
// instead, so that every path reaches close_units.
int run_analysis(const AnalysisOptions& o, std::ostream& out, std::ostream& err) {
    const char* const what = o.type == 1 ? "steady" : "transient";
    if ((o.newton || o.implicit) && !have_extended()) {
        err << "zef1 " << what
            << ": error: " << (o.newton ? "--solver newton" : "--method implicit")
            << ": this build has no extended solvers (SUNDIALS and SuiteSparse KLU were not found "
               "when it was "
               "built; Debian: libsundials-dev libsuitesparse-dev)\n";
        return kExitNoExtended;
    }
    if (o.tolerances && !o.implicit) {
        err << "zef1 " << what << ": error: --rtol, --atol and --max-step need --method implicit\n";
        return kExitUsage;
    }
    // The option has to fit the kind of run: for a steady state --method implicit does not satisfy
    // it, nor does --solver newton for a transient.
    if (!o.linear.empty() && !(o.type == 1 ? o.newton : o.implicit)) {
        err << "zef1 " << what << ": error: --linear needs "
            << (o.type == 1 ? "--solver newton" : "--method implicit") << '\n';
        return kExitUsage;
    }
    // Only the form of the ranges can be judged here; whether the nodes exist is asked of the
    // model once the deck is read.
    std::vector<NodeRange> chosen;
    if (!o.nodes.empty()) {
        std::string why;
        if (!parse_ranges(o.nodes, chosen, why)) {
            err << "zef1 " << what << ": error: --nodes " << o.nodes << ": " << why << '\n';
            return kExitUsage;
        }
    }
    DeckFile deck;
    if (const int st = find_deck(o.deck, what, deck, err, o.folder); st != kExitOk) return st;
    const std::string& root = deck.root;
    const fs::path& dir = deck.dir;
    std::vector<std::string>& lines = deck.lines;
    const std::string& shown = deck.shown;
    // A path of the command line, as the run's folder takes it.
    const auto at = [&](const fs::path& p) {
        // With a folder "case1", "tank.OUT" becomes "case1/tank.OUT", while an absolute path stays
        // as it is. The messages show the path without this prefix.
        return o.folder.empty() || p.is_absolute() ? p : fs::path(o.folder) / p;
    };

    int flag_record = 0;
    bool asks = false;
    // When the flag cannot be found or read, neither check is made and the run goes on to the deck
    // reader, which reports the fault in its own way.
    if (init_flag(lines, flag_record, asks)) {
        if (asks && o.init.empty()) {
            diagnostic(err, shown, flag_record, "error",
                       "the deck asks for an initial temperatures file (columns 36-40); name it "
                       "with --init FILE");
            return kExitUsage;
        }
        if (!asks && !o.init.empty()) {
            diagnostic(
                err, shown, flag_record, "error",
                "--init " + o.init + " given, but the deck asks for no initial temperatures file");
            return kExitUsage;
        }
    }
    // This path is relative to the folder the command started in. The file checks that use it must
    // therefore come before the change of folder below; afterwards it serves for messages only.
    const std::string listing = (dir / (root + ".OUT")).string();
    if (in_use(at(listing).string())) {
        err << "zef1 " << what << ": error: " << listing << " is in use by another program\n";
        return kExitWrite;
    }
    std::string init_answer;
    if (!o.init.empty()) {
        if (const int st = init_refused(at(o.init).string(), at(listing).string(), what, err);
            st != kExitOk)
            return st;
        // The lines are not used; reading them shows that the file can be opened while nothing has
        // been written yet.
        std::vector<std::string> ignored;
        if (!read_lines(at(o.init).string(), ignored)) {
            err << o.init << ": error: the initial temperatures file cannot be opened\n";
            return kExitNoInput;
        }
        std::error_code ec;
        // The run opens the file from the deck's folder, so the name has to be made relative to
        // it. With the deck runs/b.INP, --init runs/a.FIN is answered as a.FIN, and --init a.FIN
        // as ../a.FIN.
        const fs::path base = fs::absolute(at(dir.empty() ? fs::path(".") : dir), ec);
        init_answer = fs::absolute(at(o.init), ec).lexically_relative(base).string();
        // The absolute path is the fallback when no relative one exists, and also when the
        // relative one is too long, as it may be the shorter of the two. If that also exceeds 80
        // characters the run is refused.
        if (init_answer.empty() || init_answer.size() > 80)
            init_answer = fs::absolute(at(o.init), ec).string();
        if (init_answer.size() > 80) {
            err << o.init
                << ": error: the initial temperatures file's path is longer than 80 characters\n";
            return kExitUsage;
        }
    }
    // This changes the folder of the whole process and is not undone. A run given a folder of its
    // own leaves the process where it is, and its units are pointed at the folder instead.
    if (!dir.empty() && o.folder.empty()) {
        std::error_code ec;
        fs::current_path(dir, ec);
        if (ec) {
            err << dir.string() << ": error: cannot enter the deck's folder: " << ec.message()
                << '\n';
            return kExitNoInput;
        }
    }

    ScriptedTerminal t;
    // The root alone is the answer, without its directory, since the run already works in the
    // deck's folder.
    t.answer("root-name of the INPUT file", root);
    if (!init_answer.empty()) t.answer("initial temperature FILENAME", init_answer);
    // Each "1" grants another 30 sweeps and the final "2" declines. With no_mass_sweeps at 2 that
    // makes 30 + 2 * 30 = 90 sweeps, the number given in the message when they do not suffice.
    t.answer_times("LOOP ANOTHER 30 TIMES", "1", o.no_mass_sweeps);
    t.answer("LOOP ANOTHER 30 TIMES", "2");

    Session s(t);
    Zef& z = s.z();
    z.units.write_together();
    if (!o.folder.empty()) z.units.set_folder(at(dir.empty() ? fs::path(".") : dir).string());
    model::Model& m = z.m;
    m.ITYPE = o.type;
    if (o.large) model::set_limits(m, model::kLargeLimits);
    // The lines are moved into the watch, so deck.lines must not be used from here on.
    DeckDiagnostics watch(shown, std::move(lines), &err);
    watch.set_strict(o.strict);
    z.deck_watch = &watch;
    // The bar is shown only for a transient that is not quiet, has no folder of its own and writes
    // its errors to a terminal. The object is needed in any case, because the summary takes its
    // step count from it.
    Progress progress(err,
                      o.type == 2 && !o.quiet && o.folder.empty() && isatty(STDERR_FILENO) == 1);
    StepWatch step_watch(progress, err, shown);
    RunExtremes extremes;
    EnergyAccount energy;

    const auto file = [&](const char* ext) { return (dir / (root + ext)).string(); };
    int status = kExitOk;
    // Set when an exception ended the run; close_units is told of it.
    bool stopped = false;
    // Tells a stop during the solution from one while the deck is read: the first ends in
    // kExitCannotGoOn, the second in kExitRejected.
    bool solving = false;
    bool done = false;
    bool accounted = false;  // the run's heat balance kept for a sweep
    // Stays negative unless the solver puts a count here; the summary then falls back on the steps
    // counted by the progress bar.
    long implicit_steps = -1;
    try {
        input::INPUTT(z, main::kVersion);
        z.deck_watch = nullptr;
        if (m.IERR == 0) watch.unreached(m);
        if (m.IERR != 0) {
            status = kExitRejected;
        } else if (o.strict && watch.errors() > 0) {
            // The deck read without an error of the reader's own: the
            // result files of an earlier run stay as they were.
            z.units.discard(m.LUFIN);
            z.units.discard(m.LUPLT);
            status = kExitRejected;
        } else if (o.type == 1 && !o.newton && m.NTOT > model::MXNODE) {
            // Only the classic solver is held to this limit; with --solver newton the branch is
            // passed over whatever the number of nodes.
            diagnostic(err, shown, 0, "error",
                       "the classic steady state solves at most " + std::to_string(model::MXNODE) +
                           " nodes; this model has " + std::to_string(m.NTOT) +
                           (have_extended() ? " (use --solver newton)"
                                            : " (this build has no Newton solver)"));
            z.units.discard(m.LUFIN);
            status = kExitUsage;
        } else if (int missing = 0; !extremes.choose(m, chosen, missing)) {
            diagnostic(err, shown, 0, "error",
                       "--nodes " + o.nodes + ": no node " +
                           (std::to_string(missing) + " (or of its range) in the deck"));
            z.units.discard(m.LUFIN);
            z.units.discard(m.LUPLT);
            status = kExitUsage;
        } else {
            model::reserve_for_model(m);
            if (o.type == 2) {
                // The watch samples only after a step, so the initial temperatures must be taken
                // here or an extreme at the start would be missed.
                extremes.sample(m);
                step_watch.extremes = &extremes;
                accounted = residual_asked();
                if (accounted) energy.start(m);
                // An explicit run feeds the account through the step watch, an implicit one
                // through the callback below. Only one of the two is ever connected, so that no
                // step is counted twice.
                if (accounted && !o.implicit) step_watch.energy = &energy;
            }
            engine::Solve how;
            if (accounted && o.implicit) {
                how.implicit_steps.heats = true;
                how.implicit_steps.stepped = [&](const extended::AcceptedStep& step) {
                    energy.accepted(m, step);
                };
            }
            // Set just before the solver is called, because the handlers below read a stop from
            // here on as a failure of the solution, not of the deck.
            solving = true;
            how.steady.newton = o.newton;
            how.transient.implicit = o.implicit;
            how.transient.rtol = o.rtol;
            how.transient.atol = o.atol;
            how.transient.max_step = o.max_step;
            how.linear = o.linear;
            z.run_watch = &step_watch;
            done = engine::solve_loaded(z, how, implicit_steps);
            z.run_watch = nullptr;
            if (!done) status = kExitCannotGoOn;
            if (done && accounted) report_residual(energy.residual());
        }
    } catch (const fortio::ProgramStop& stop) {
        stopped = true;
        progress.clear();
        // The branch is empty because signal_stop has itself set the status when it returns true.
        // It is asked first, so that an interrupted run is not taken for a rejected deck.
        if (signal_stop(stop, err, status)) {
        } else if (stop.status() == fortio::kStopIoFailure) {
            err << "zef1: error: " << stop_text(stop) << '\n';
            status = kExitWrite;
        } else if (stop.status() == fortio::kStopEndOfInput) {
            err << "zef1: internal error: the run asked a question the command line cannot answer";
            if (!t.unanswered().empty()) err << ": " << t.unanswered();
            err << '\n';
            status = kExitInternal;
        } else if (solving) {
            // The only stop of a solution: the no-mass nodes not balanced within the sweeps
            // allowed.
            diagnostic(err, shown, 0, "error",
                       "the no-mass node temperatures have not converged within " +
                           std::to_string(30LL * (o.no_mass_sweeps + 1LL)) +
                           " sweeps of a step (see --no-mass-sweeps)");
            status = kExitCannotGoOn;
        } else {
            status = kExitRejected;
        }
    } catch (const std::exception& e) {
        stopped = true;
        progress.clear();
        err << "zef1: internal error: " << e.what() << '\n';
        status = kExitInternal;
    }
    progress.clear();
    // An exception skips the resets inside the try block. Both watches are locals of this
    // function, so the pointers are cleared again here for every path.
    z.run_watch = nullptr;
    z.deck_watch = nullptr;

    // A rejection without any error in the deck and without a read failure leaves the initial
    // temperatures file as a suspect. It is read once more on its own, and a line is added only if
    // that fails.
    if (status == kExitRejected && !init_answer.empty() && watch.errors() == 0 &&
        !watch.read_failed())
        if (const std::string why = init_unreadable(
                init_answer,
                o.folder.empty() ? std::string() : at(dir.empty() ? fs::path(".") : dir).string());
            !why.empty())
            err << o.init << ": error: not a final temperatures file: " << why << '\n';
    if (status == kExitRejected) {
        std::ostringstream sum;
        sum << "zef1: " << shown << " rejected";
        if (watch.read_failed())
            sum << " (read error)";
        else
            sum << " (" << watch.errors() << (watch.errors() == 1 ? " error" : " errors")
                << " listed)";
        sum << "; see " << listing << '\n';
        err << sum.str();
    } else if (status == kExitCannotGoOn && !done && solving) {
        // The solver's own messages explain the stop. The prefix searched for is ten characters
        // long, and substr(10) drops it, since diagnostic adds its own "error".
        for (const std::string& msg : t.messages())
            if (msg.rfind("ERROR --> ", 0) == 0) diagnostic(err, shown, 0, "error", msg.substr(10));
        err << "zef1: the run stopped; no final temperatures written; see " << listing << '\n';
    } else if (status == kExitOk && o.type == 1 && !o.newton && m.DTMAX > m.SSCRIT) {
        // The solver returned normally but the last largest change is still above the criterion.
        // The results are kept and summarised, and only the exit status tells the caller.
        std::ostringstream msg;
        msg << "the steady state did not converge within MAX ITERATIONS (" << m.MAXIT
            << "): largest change " << m.DTMAX << " on node " << m.NODNUM(m.IMAX) << ", criterion "
            << m.SSCRIT;
        diagnostic(err, shown, 0, "warning", msg.str());
        status = kExitNotConverged;
    }
    // The units are closed before the summary, because closing may change the status, and files
    // must not be announced as written when that failed.
    status = close_units(s, err, status, stopped);

    if (!o.quiet && (status == kExitOk || status == kExitNotConverged)) {
        out << "zef1 " << what << ": " << shown << ": ";
        if (o.type == 1)
            out << (o.newton ? m.ITER : std::min<int>(m.ITER, m.MAXIT))
                << " iterations, largest change " << m.DTMAX;
        else
            out << m.NORBIT << (m.NORBIT == 1 ? " orbit, " : " orbits, ")
                << (implicit_steps >= 0 ? implicit_steps : progress.steps()) << " steps";
        out << "; " << hottest_coldest(m) << '\n';
        for (const std::string& l : extremes.lines(m)) out << "zef1 " << what << ": " << l << '\n';
        out << "zef1 " << what << ": wrote " << listing << ' ' << file(".FIN");
        // A steady state writes no plot file, whatever the deck's interval.
        if (o.type == 2 && m.PLTINT != 0.0f) out << ' ' << file(".PLT");
        out << '\n';
    }
    return status;
}

// The name may come with or without its extension, in either case of letters: "tank" and
// "tank.inp" both give the root "tank", while "tank.dat" is refused. The names in deck are filled
// in only on success, though its lines may have been touched before a failure.
int find_deck(const std::string& given_name, const char* what, DeckFile& deck, std::ostream& err,
              const std::string& folder) {
    fs::path given(given_name);
    std::string root = given.filename().string();
    if (given.has_extension()) {
        std::string ext = given.extension().string();
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold for letters outside ASCII.
        for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (ext != ".INP") {
            err << "zef1 " << what << ": error: " << given_name
                << ": a deck is a .INP file (give its root name or ROOT.INP)\n";
            return kExitUsage;
        }
        // Only the last extension is removed, so "a.b.INP" leaves "a.b", which the check below
        // refuses for its period.
        root = given.stem().string();
    }
    if (!root_name_ok(root)) {
        err << "zef1 " << what << ": error: " << given_name
            << ": the deck's root name must have no blank or period and at most 76 characters\n";
        return kExitUsage;
    }
    const fs::path dir = given.parent_path();
    // The file is looked for under the folder, but dir stays as the user gave it, so that messages
    // and result names do not carry the folder.
    const fs::path in = folder.empty() || dir.is_absolute() ? dir : fs::path(folder) / dir;
    const std::optional<fs::path> found = find_file(in / (root + ".INP"));
    if (!found || !read_lines(found->string(), deck.lines)) {
        err << (dir / (root + ".INP")).string() << ": error: the deck cannot be opened\n";
        return kExitNoInput;
    }
    deck.root = root;
    deck.dir = dir;
    deck.found = *found;
    // The name shown is that of the file actually found, not one put together from the root.
    deck.shown = (dir / found->filename()).string();
    return kExitOk;
}

}  // namespace zef::cli
