// Model correlation for Python: the compiled halves of zef1.fit and
// zef1.sensitivity (the package's _fit.py gives them their Python shape),
// on the same code as zef1 fit and zef1 sensitivity.  The fit and the
// sensitivities run without the GIL.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "fit/files.h"
#include "fit/job.h"
#include "fit/sensitivity.h"
#include "fortio/units.h"
#include "module.h"
#include "result.h"

namespace zef::python {

namespace {

using Spec = std::tuple<std::string, double, double, double>;

// The arguments that both entry points take, gathered by common() and read by model_of(). A Spec
// in params is name, start, low and high in that order, which the structured binding in model_of
// relies on. run_fit also reads templ and analysis.transient for its report.
struct Common {
    std::string templ;
    std::vector<Spec> params;
    std::map<std::string, std::string> scales;
    fit::AnalysisChoice analysis;
    bool large = false;
};

// The model of a template, the values checked as zef1 fit checks them;
// ValueError for a fault of the values, zef1.DeckError for the deck's.
fit::DeckModel model_of(const Common& c, std::string& words) {
    std::vector<fit::Parameter> params;
    for (const auto& [name, start, low, high] : c.params) {
        // Bounds must be strictly ordered. Written as a negation, the test also turns down a NaN
        // bound, for which low < high is false. A start on a bound passes: with bounds 1 and 5 a
        // start of 1 is accepted and 0.5 is not.
        if (!(low < high) || start < low || start > high)
            throw py::value_error(name + ": the start is outside its bounds");
        params.push_back({name, start, low, high});
    }
    std::vector<fit::Scale> scales;
    std::string why;
    // The map is walked in sorted key order, so the scales reach the model ordered by name,
    // whatever order the Python dict had. parse_scale wants a single "name=what" text, hence the
    // joining.
    for (const auto& [name, what] : c.scales) {
        fit::Scale s;
        if (!fit::parse_scale(name + "=" + what, s, why)) throw py::value_error(why);
        scales.push_back(s);
    }
    std::string text;
    // A nonzero return means failure. The text is read once and serves both the placeholder check
    // and the model, so the two cannot see different contents of the file.
    if (fortio::read_text_file(c.templ, text) != 0)
        throw py::value_error(c.templ + ": the template cannot be read");
    if (!fit::check_parameters(params, scales, fit::placeholders_of(text), why))
        throw py::value_error(why);
    // Only std::invalid_argument becomes ValueError here. Exceptions of other classes pass through
    // unchanged to the translator that bind_errors registers. words goes back to the caller, which
    // puts it into its report or table.
    try {
        const fit::Analysis a = fit::choose_analysis(c.analysis, words);
        return fit::DeckModel::from_text(text, c.templ,
                                         c.large ? zef1::Limits::Large : zef1::Limits::Classic,
                                         params, scales, a);
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    }
}

// Without a base object numpy copies the data, so the vector may be a local that dies when the
// caller returns.
template <class T>
py::array_t<T> array(const std::vector<T>& v) {
    return py::array_t<T>(static_cast<py::ssize_t>(v.size()), v.data());
}

// Builds Python objects throughout, so the GIL must be held. Parameters are matched by index:
// entry j of values, errors and at_bound belongs to rep.params[j], and entry k of before and after
// to measurement k.
py::dict fit_dict(const fit::FitReport& rep, const std::string& text) {
    const fit::FitResult& r = rep.result;
    const std::size_t n = rep.params.size(), m = rep.measurements.size();
    py::dict values, errors, start, bound;
    py::list names;
    for (std::size_t j = 0; j < n; ++j) {
        const py::str name(rep.params[j].name);
        names.append(name);
        values[name] = r.values[j];
        errors[name] = r.errors[j];
        start[name] = rep.params[j].start;
        // at_bound is a sign: 0 gives None, negative "lower", positive "upper". The py::object
        // wrappers give the branches a common type.
        bound[name] = r.at_bound[j] == 0  ? py::none()
                      : r.at_bound[j] < 0 ? py::object(py::str("lower"))
                                          : py::object(py::str("upper"));
    }
    std::vector<double> measured, sigma, times, res_before, res_after;
    std::vector<int> nodes;
    for (std::size_t k = 0; k < m; ++k) {
        const fit::Measurement& s = rep.measurements[k];
        measured.push_back(s.temperature);
        sigma.push_back(s.sigma);
        times.push_back(s.time);
        nodes.push_back(s.node);
        // Residuals are model minus measured, so a model at 105 against a measured 100 gives +5:
        // positive means the model is too hot.
        res_before.push_back(r.before[k] - s.temperature);
        res_after.push_back(r.after[k] - s.temperature);
    }
    // The new array is not initialised and the copy is flat, so the correlation must hold exactly
    // n x n values; with 2 parameters that is 4, the first row being entries 0 and 1.
    py::array_t<double> corr({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(n)});
    std::copy(r.correlation.begin(), r.correlation.end(), corr.mutable_data());
    py::dict d;
    d["status"] = fit::status_word(r.status);
    d["message"] = r.message;
    d["names"] = names;
    d["start"] = start;
    d["values"] = values;
    d["errors"] = errors;
    d["at_bound"] = bound;
    d["correlation"] = corr;
    d["singular"] = r.singular;
    d["residual_variance"] = r.residual_variance;
    d["degrees_of_freedom"] = r.degrees_of_freedom;
    d["nodes"] = array(nodes);
    // A steady fit has no "times" key at all, so the Python side must not expect one.
    if (rep.transient) d["times"] = array(times);
    d["measured"] = array(measured);
    d["sigma"] = array(sigma);
    d["model_before"] = array(r.before);
    d["model_after"] = array(r.after);
    d["residuals_before"] = array(res_before);
    d["residuals_after"] = array(res_after);
    d["rms_before"] = r.rms_before;
    d["rms_after"] = r.rms_after;
    d["iterations"] = r.iterations;
    d["evaluations"] = r.evaluations;
    d["seconds"] = r.seconds;
    d["derivatives"] = r.derivatives;
    d["warnings"] = r.warnings;
    d["report"] = text;
    return d;
}

// Faults of the input are raised before the fit runs or straight after its block, then a failed
// fit, and only then are files written and the dict built.
py::dict run_fit(const Common& c, const std::string& measured, const std::string& measured_name,
                 const std::string& loss, int max_iterations, int jobs, const std::string& output) {
    std::string words;
    const fit::DeckModel model = model_of(c, words);
    fit::FitOptions fo;
    fo.max_iterations = max_iterations;
    // An empty loss skips the parser and leaves fo.huber at its default.
    if (!loss.empty() && !fit::parse_loss(loss, fo.huber))
        throw py::value_error("loss " + loss + ": not huber,DELTA with DELTA > 0");
    fit::FitReport rep;
    fit::MeasuredError me;
    {
        // Nothing in this block touches a Python object, which the released GIL requires. Bad
        // measurements are therefore carried out in me and raised after the block; rep.result is
        // then still unfilled.
        py::gil_scoped_release free;
        if (fit::measured_for(model, measured, rep.measurements, me)) {
            rep.template_file = c.templ;
            rep.measured_file = measured_name;
            rep.analysis = words;
            rep.loss = loss;
            rep.params = model.parameters();
            rep.scales = model.scales();
            rep.transient = c.analysis.transient;
            rep.result = fit::fit(fit::fit_problem(model, rep.measurements, jobs), fo);
        }
    }
    if (!me.why.empty())
        throw py::value_error(
            me.line ? measured_name + ":" + std::to_string(me.line) + ": " + me.why : me.why);
    // Raised before the output step, so a failed fit writes no files. Other statuses are returned
    // to Python in the dict.
    if (rep.result.status == fit::FitStatus::Failed) throw std::runtime_error(rep.result.message);
    if (!output.empty()) {
        py::gil_scoped_release free;
        fit::write_fit_files(output, rep, model);
    }
    std::ostringstream text;
    fit::write_fit_text(text, rep);
    return fit_dict(rep, text.str());
}

py::dict run_sensitivity(const Common& c, const std::vector<int>& nodes, int jobs) {
    std::string words;
    const fit::DeckModel model = model_of(c, words);
    // An unknown node is refused here as ValueError, before the long computation starts. An empty
    // list passes.
    for (int n : nodes)
        if (std::find(model.nodes().begin(), model.nodes().end(), n) == model.nodes().end())
            throw py::value_error("node " + std::to_string(n) + " is not in the deck");
    fit::SensitivityTable t;
    std::string why;
    bool ok = false;
    {
        py::gil_scoped_release free;
        // The derivatives are taken at the start values of the parameters. A failure comes back as
        // false with its reason in why, and is raised once the GIL is held again.
        ok = fit::sensitivities(model, model.start(), nodes, fit::kDifferenceStep, jobs, t, why);
    }
    if (!ok) throw std::runtime_error(why);
    const auto nt = static_cast<py::ssize_t>(t.times.size()),
               nn = static_cast<py::ssize_t>(t.nodes.size()),
               nv = static_cast<py::ssize_t>(t.names.size());
    // The flat vectors are copied as they lie, so they must be ordered by time, then node, then
    // parameter, the last varying fastest.
    py::array_t<double> temps({nt, nn}), d({nt, nn, nv}), tenth({nt, nn, nv});
    std::copy(t.temperatures.begin(), t.temperatures.end(), temps.mutable_data());
    std::copy(t.d.begin(), t.d.end(), d.mutable_data());
    double* s = tenth.mutable_data();
    // As the parameter index varies fastest, k modulo the number of names finds the parameter:
    // with 3 names, k = 7 is parameter 1. A derivative of 0.2 at a value of 50 gives 0.2 * 0.1 *
    // 50 = 1, the linear change for a 10 percent step.
    for (std::size_t k = 0; k < t.d.size(); ++k) s[k] = t.d[k] * 0.1 * t.values[k % t.names.size()];
    py::dict values;
    for (std::size_t j = 0; j < t.names.size(); ++j) values[py::str(t.names[j])] = t.values[j];
    std::ostringstream table;
    fit::write_sensitivity_text(table, t, words);
    py::dict out;
    out["names"] = t.names;
    out["values"] = values;
    out["nodes"] = array(t.nodes);
    out["times"] = array(t.times);
    out["temperatures"] = temps;
    out["dT"] = d;
    out["per_10_percent"] = tenth;
    out["evaluations"] = t.evaluations;
    out["derivatives"] = t.newton ? "newton" : "differences";
    out["table"] = table.str();
    return out;
}

// Calls Python through path_of, so it must run while the GIL is held, as it does in both bindings.
Common common(const py::object& templ, std::vector<Spec> params,
              std::map<std::string, std::string> scales, bool transient, const std::string& solver,
              const std::string& method, double rtol, double atol, double max_step,
              int no_mass_sweeps, bool large) {
    Common c;
    c.templ = path_of(templ);
    c.params = std::move(params);
    c.scales = std::move(scales);
    // Filled by position: the order must follow the members of AnalysisChoice. Swapping two of the
    // doubles would still compile.
    c.analysis = {transient, solver, method, rtol, atol, max_step, no_mass_sweeps};
    c.large = large;
    return c;
}

}  // namespace

// The functions are bound without argument names, so Python can only call them by position; a
// change of order here needs the same change in the package's _fit.py. The lists, tuples and dicts
// are converted to C++ copies by pybind11/stl.h.
void bind_fit(py::module_& m) {
    m.def(
        "_fit",
        [](const py::object& templ, const std::string& measured, const std::string& measured_name,
           std::vector<Spec> params, std::map<std::string, std::string> scales, bool transient,
           const std::string& solver, const std::string& method, double rtol, double atol,
           double max_step, int no_mass_sweeps, bool large, const std::string& loss,
           int max_iterations, int jobs, const std::string& output) {
            // params and scales arrive by value as this call's own copies, so they can be moved
            // on.
            return run_fit(common(templ, std::move(params), std::move(scales), transient, solver,
                                  method, rtol, atol, max_step, no_mass_sweeps, large),
                           measured, measured_name, loss, max_iterations, jobs, output);
        },
        "The compiled half of zef1.fit");
    m.def(
        "_sensitivity",
        [](const py::object& templ, std::vector<Spec> params,
           std::map<std::string, std::string> scales, const std::vector<int>& nodes, bool transient,
           const std::string& solver, const std::string& method, double rtol, double atol,
           double max_step, int no_mass_sweeps, bool large, int jobs) {
            return run_sensitivity(
                common(templ, std::move(params), std::move(scales), transient, solver, method, rtol,
                       atol, max_step, no_mass_sweeps, large),
                nodes, jobs);
        },
        "The compiled half of zef1.sensitivity");
}

}  // namespace zef::python
