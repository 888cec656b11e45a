// zef1 fit and zef1 sensitivity on the engine.
//
// Everything the user gives is checked before the first solve: the
// template (as zef1 sweep checks it), the --param and --scale options, the
// measured table (each fault at its CSV line) against the deck's nodes.
// The reports and the fitted deck's files go to the output folder, each
// file under a temporary name renamed when complete.
#include <zef1/engine.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>

#include "cli/exit.h"
#include "cli/fit.h"
#include "cli/ranges.h"
#include "engine/diagnostics.h"
#include "fit/deck_model.h"
#include "fit/files.h"
#include "fit/fit.h"
#include "fit/job.h"
#include "fit/measured.h"
#include "fit/report.h"
#include "fit/sensitivity.h"
#include "fortio/units.h"

namespace zef::cli {

namespace fs = std::filesystem;

namespace {

// Any severity other than Error and Warning falls through to "note".
const char* severity_word(zef1::Severity s) {
    return s == zef1::Severity::Error ? "error" : s == zef1::Severity::Warning ? "warning" : "note";
}

// Prints one line per diagnostic, at its own file and line. An error that carries no diagnostics
// falls back to its what() text, so a rejected deck still leaves a message.
void report_deck_error(const zef1::DeckError& e, std::ostream& err) {
    for (const zef1::Diagnostic& d : e.diagnostics())
        engine::diagnostic(err, d.file, d.line, severity_word(d.severity), d.message);
    if (e.diagnostics().empty()) err << e.what() << '\n';
}

// The template and the parameters, checked; false with the exit status.
struct Setup {
    // Set by the last step of set_up, so it is null unless set_up returned kExitOk. Setup owns the
    // model; references to it are good only as long as the Setup lives.
    std::unique_ptr<fit::DeckModel> model;
    std::string analysis;
};

// Returns kExitOk with s filled, or the exit status of the first fault, whose message is already
// printed. The option texts are parsed before the template is touched, and the deck is built last,
// from parameters and scales that have passed check_parameters.
int set_up(const FitOptions& o, const char* name, Setup& s, std::ostream& err) {
    std::vector<fit::Parameter> params;
    std::vector<fit::Scale> scales;
    std::string why;
    for (const std::string& text : o.params) {
        fit::Parameter p;
        // The flag is true for a fit and false for sensitivity: parse_parameter is told which of
        // the two commands the text belongs to.
        if (!fit::parse_parameter(text, !o.sensitivity, p, why)) {
            err << name << ": error: --param " << why << '\n';
            return kExitUsage;
        }
        params.push_back(p);
    }
    for (const std::string& text : o.scales) {
        fit::Scale sc;
        if (!fit::parse_scale(text, sc, why)) {
            err << name << ": error: --scale " << why << '\n';
            return kExitUsage;
        }
        scales.push_back(sc);
    }
    if (!fs::exists(o.templ)) {
        err << o.templ << ": error: the template cannot be opened\n";
        return kExitNoInput;
    }
    fit::AnalysisChoice choice;
    choice.transient = o.transient;
    choice.solver = o.solver;
    choice.method = o.method;
    choice.rtol = o.rtol;
    choice.atol = o.atol;
    choice.max_step = o.max_step;
    choice.no_mass_sweeps = o.no_mass_sweeps;
    fit::Analysis analysis;
    try {
        // This call has a try block of its own because the status differs: an invalid_argument
        // here ends in kExitNoExtended, while the same exception from building the model below
        // ends in kExitUsage.
        analysis = fit::choose_analysis(choice, s.analysis);
    } catch (const std::invalid_argument& e) {
        err << name << ": error: " << e.what() << '\n';
        return kExitNoExtended;
    }
    std::string text;
    // A template that exists can still fail to be read, so this is tested apart from the existence
    // check above.
    if (fortio::read_text_file(o.templ, text) != 0) {
        err << o.templ << ": error: the template cannot be read\n";
        return kExitNoInput;
    }
    // The placeholders are taken from the raw template text, so a mismatch with --param or --scale
    // is reported as a usage error before the deck is built.
    if (!fit::check_parameters(params, scales, fit::placeholders_of(text), why)) {
        err << name << ": error: " << why << '\n';
        return kExitUsage;
    }
    try {
        // The model is built from the text already read, not from a second read of the file; the
        // placeholders just checked are therefore those of this deck. o.templ is passed along as
        // its name.
        s.model = std::make_unique<fit::DeckModel>(fit::DeckModel::from_text(
            text, o.templ, o.large ? zef1::Limits::Large : zef1::Limits::Classic, params, scales,
            analysis));
    } catch (const zef1::DeckError& e) {
        report_deck_error(e, err);
        return kExitRejected;
    } catch (const std::invalid_argument& e) {
        err << name << ": error: " << e.what() << '\n';
        return kExitUsage;
    }
    return kExitOk;
}

// Control runs from the options through set_up and the measured table to the solve, then to the
// files and last to the summary. Each fault returns at once with its own status, so nothing is
// written before the fit has ended without failing.
int run_fit(const FitOptions& o, std::ostream& out, std::ostream& err) {
    const char* name = "zef1 fit";
    fit::FitOptions fo;
    fo.max_iterations = o.max_iterations;
    // Without --loss the parser is skipped and fo.huber keeps its default.
    if (!o.loss.empty() && !fit::parse_loss(o.loss, fo.huber)) {
        err << name << ": error: --loss " << o.loss << ": not huber,DELTA with DELTA > 0\n";
        return kExitUsage;
    }
    Setup s;
    if (const int rc = set_up(o, name, s, err); rc != kExitOk) return rc;

    std::string text;
    if (fortio::read_text_file(o.measured, text) != 0) {
        err << o.measured << ": error: the measured temperatures cannot be read\n";
        return kExitNoInput;
    }
    std::vector<fit::Measurement> rows;
    fit::MeasuredError me;
    // The table is matched against the built model, which is why set_up has to come first.
    if (!fit::measured_for(*s.model, text, rows, me)) {
        if (me.line == 0 && me.why.rfind("the model", 0) == 0) {
            err << name << ": error: " << me.why << '\n';
        } else {
            engine::diagnostic(err, o.measured, me.line, "error", me.why);
        }
        return kExitRejected;
    }

    // Refers to the model owned by s, which lives to the end of this function and so outlasts the
    // solve and the writing of the files.
    const fit::DeckModel& model = *s.model;
    const fit::Problem p = fit::fit_problem(model, rows, o.jobs);

    fit::FitReport rep;
    rep.template_file = o.templ;
    rep.measured_file = o.measured;
    rep.analysis = s.analysis;
    rep.loss = o.loss;
    rep.params = model.parameters();
    rep.scales = model.scales();
    rep.measurements = rows;
    rep.transient = o.transient;
    rep.result = fit::fit(p, fo);
    // Refers into rep, so the summary below shows the same result that write_fit_files is given.
    const fit::FitResult& r = rep.result;

    // Warnings come before the status is looked at, so they are shown for a failed fit too, and
    // --quiet does not hide them.
    for (const std::string& w : r.warnings) err << name << ": warning: " << w << '\n';
    // A fit that failed leaves the folder's earlier files as they were.
    if (r.status == fit::FitStatus::Failed) {
        err << name << ": error: " << r.message << '\n';
        return kExitRejected;
    }
    try {
        fit::write_fit_files(o.dir, rep, model);
    } catch (const std::exception& e) {
        err << name << ": error: " << e.what() << '\n';
        return kExitWrite;
    }
    if (!o.quiet) {
        out << name << ": " << fit::status_word(r.status) << " in " << r.iterations
            << " iterations, " << r.evaluations << " model evaluations; RMS " << r.rms_before
            << " -> " << r.rms_after << "\n";
        // Names, values and errors are parallel: index j must mean the same parameter in all
        // three.
        for (std::size_t j = 0; j < p.names.size(); ++j)
            out << "  " << p.names[j] << " = " << r.values[j] << " +- " << r.errors[j] << '\n';
        out << "Report: " << (fs::path(o.dir) / "fit.txt").string() << '\n';
    }
    // Tested only after the files and the summary are out: a fit stopped by the iteration limit
    // keeps its report, and the exit status tells it from a converged one.
    if (r.status == fit::FitStatus::NotConverged) {
        err << name << ": warning: not converged within --max-iterations " << o.max_iterations
            << '\n';
        return kExitNotConverged;
    }
    return kExitOk;
}

int run_sensitivity(const FitOptions& o, std::ostream& out, std::ostream& err) {
    const char* name = "zef1 sensitivity";
    Setup s;
    if (const int rc = set_up(o, name, s, err); rc != kExitOk) return rc;
    // Stays empty when --nodes is absent. A --nodes that matches nothing is refused below, so an
    // empty list reaches sensitivities only when the option was not given.
    std::vector<int> nodes;
    if (!o.nodes.empty()) {
        std::vector<NodeRange> ranges;
        std::string why;
        if (!parse_ranges(o.nodes, ranges, why)) {
            err << name << ": error: --nodes " << o.nodes << ": " << why << '\n';
            return kExitUsage;
        }
        // Keeps the deck's nodes that lie in a range, both ends included, range by range. With
        // ranges 1-3 and 10-12 and deck nodes 2, 11 and 20, the list becomes 2, 11. A range
        // without nodes passes as long as another one matches.
        for (const NodeRange& r : ranges)
            for (int n : s.model->nodes())
                if (n >= r.low && n <= r.high) nodes.push_back(n);
        if (nodes.empty()) {
            err << name << ": error: --nodes " << o.nodes
                << ": none of these nodes is in the deck\n";
            return kExitUsage;
        }
    }
    fit::SensitivityTable t;
    std::string why;
    // The sensitivities are taken at the model's start values; no fit is run first.
    if (!fit::sensitivities(*s.model, s.model->start(), nodes, fit::kDifferenceStep, o.jobs, t,
                            why)) {
        err << name << ": error: " << why << '\n';
        return kExitRejected;
    }
    if (!o.csv.empty()) {
        // The table is formatted in memory first, so the file is touched only once its whole
        // content is ready.
        std::ostringstream csv;
        fit::write_sensitivity_csv(csv, t);
        try {
            fit::write_whole(o.csv, csv.str());
        } catch (const std::exception& e) {
            err << name << ": error: " << e.what() << '\n';
            return kExitWrite;
        }
    }
    // Comes after the CSV file, so a failed write returns without printing the table.
    if (!o.quiet) fit::write_sensitivity_text(out, t, s.analysis);
    return kExitOk;
}

}  // namespace

int run_correlation(const FitOptions& o, std::ostream& out, std::ostream& err) {
    return o.sensitivity ? run_sensitivity(o, out, err) : run_fit(o, out, err);
}

}  // namespace zef::cli
