// The shared pieces of a fit.
#include "fit/job.h"

#include <stdexcept>

namespace zef::fit {

// Turns the options of a fit into an Analysis, and a measured table into rows that fit the model.
// choose_analysis settles the solver through pick, which falls back on extended_solvers when no
// name is given. measured_for parses the text first, so a faulty table costs no solve; for a
// transient it then solves once at the starting values to learn the time span that check_measured
// compares the rows with.
bool extended_solvers() {
#if ZEF_HAVE_EXTENDED
    return true;
#else
    return false;
#endif
}

Analysis choose_analysis(const AnalysisChoice& c, std::string& words) {
    // Returns true for the fine choice. An empty name never throws: it takes whatever this build
    // offers.
    const auto pick = [](const std::string& name, const char* plain, const char* fine,
                         const char* what) {
        if (name.empty()) return extended_solvers();
        if (name != plain && name != fine)
            throw std::invalid_argument(std::string(what) + " \"" + name + "\" is not " + plain +
                                        " or " + fine);
        if (name == fine && !extended_solvers())
            throw std::invalid_argument(std::string(what) + " " + fine +
                                        ": this build has no extended solvers");
        return name == fine;
    };
    Analysis a;
    a.transient = c.transient;
    if (!c.transient) {
        a.steady.newton = pick(c.solver, "classic", "newton", "solver");
        a.steady.no_mass_sweeps = c.no_mass_sweeps;
        words = a.steady.newton ? "steady state (Newton)" : "steady state (classic)";
        return a;
    }
    zef1::TransientOptions& t = a.transient_options;
    t.implicit = pick(c.method, "explicit", "implicit", "method");
    // Zero or a negative tolerance counts as not given: the implicit method then gets its own
    // default, the explicit one gets -1.
    t.rtol = c.rtol > 0 ? c.rtol : t.implicit ? 1.0E-8 : -1;
    t.atol = c.atol > 0 ? c.atol : t.implicit ? 1.0E-7 : -1;
    t.max_step = c.max_step;
    t.no_mass_sweeps = c.no_mass_sweeps;
    words = t.implicit ? "transient (implicit)" : "transient (explicit)";
    return a;
}

bool parse_loss(const std::string& text, double& delta) {
    const std::string head = "huber,";
    // rfind from position 0 tests the prefix only. delta may be overwritten even on false:
    // "huber,-2" leaves -2 in it.
    return text.rfind(head, 0) == 0 && parse_number(text.substr(head.size()), delta) && delta > 0;
}

bool measured_for(const DeckModel& m, const std::string& text, std::vector<Measurement>& rows,
                  MeasuredError& e) {
    const bool transient = m.analysis().transient;
    if (!read_measured(text, transient, rows, e)) return false;
    double first = 0, last = 0;
    if (transient) {
        try {
            const zef1::Result r = m.solve(m.start(), {});
            // The test for empty times must come before front() and back(), which need at least
            // one element.
            if (r.status != zef1::Status::Converged || r.times.empty()) {
                e = {0, "the model cannot be solved at the start: " + r.message};
                return false;
            }
            first = r.times.front();
            last = r.times.back();
        } catch (const std::exception& x) {
            e = {0, std::string("the model cannot be solved at the start: ") + x.what()};
            return false;
        }
    }
    return check_measured(rows, m.nodes(), transient, first, last, e);
}

}  // namespace zef::fit
