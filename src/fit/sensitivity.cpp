// Sensitivity tables.
#include "fit/sensitivity.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include "fit/differences.h"

namespace zef::fit {

namespace {

// Fills a SensitivityTable and prints it as CSV or as aligned text. sensitivities() tries the
// model's Newton derivatives first and falls back to central differences when none come back. Both
// writers rely on the layout it leaves: temperatures run node by node within each time, and d
// holds one entry per value for each such row. The degrees for a 10 % change are not stored; each
// writer works them out from d and values.
std::string cell(const char* format, double v) {
    char b[48];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

// Seven significant digits: the temperatures are single precision.
std::string csv_number(double v) {
    return cell("%.7g", v);
}

// Text already w or longer comes back whole, so an oversized number pushes the rest of its row to
// the right.
std::string pad(const std::string& s, std::size_t w) {
    return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

}  // namespace

// On false, t may be partly filled and why holds the reason. step and threads matter only to the
// differences path.
bool sensitivities(const DeckModel& m, const std::vector<double>& values, std::vector<int> nodes,
                   double step, int threads, SensitivityTable& t, std::string& why) {
    t = SensitivityTable{};
    for (const Parameter& p : m.parameters()) t.names.push_back(p.name);
    t.values = values;
    if (nodes.empty()) nodes = m.nodes();
    t.nodes = nodes;
    std::vector<Probe> probes;
    if (m.newton_derivatives()) {
        for (int n : nodes) probes.push_back({0.0, n});
        t.times = {0.0};
        if (!m.derivatives(values, probes, t.temperatures, t.d, why)) return false;
        ++t.evaluations;
        // Success with an empty d means no Newton derivatives were available, so the work goes on
        // to differences.
        t.newton = !t.d.empty();
        if (t.newton) return true;
        // The probes at time 0 must go, since the list is rebuilt below from the run's own output
        // times.
        probes.clear();
    }
    try {
        // This solve checks convergence and supplies the output times, which must be known before
        // the probes can be built.
        const zef1::Result r = m.solve(values, {});
        ++t.evaluations;
        if (r.status != zef1::Status::Converged) {
            why = r.message.empty() ? "the solve did not converge" : r.message;
            return false;
        }
        t.transient = m.analysis().transient;
        t.times = t.transient ? r.times : std::vector<double>{0.0};
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    // Time outside, node inside: this order gives the row index k * nn + i used by both writers.
    for (double time : t.times)
        for (int n : nodes) probes.push_back({time, n});
    const Model model = [&](const std::vector<double>& p, std::vector<double>& out,
                            std::string& w) { return m.temperatures(p, probes, out, w); };
    if (!model(values, t.temperatures, why)) return false;
    ++t.evaluations;
    const double inf = std::numeric_limits<double>::infinity();
    // Infinite bounds leave the difference steps unrestricted on either side.
    const Stencil s{std::vector<double>(values.size(), -inf),
                    std::vector<double>(values.size(), inf), step, threads};
    return differences(model, values, t.temperatures, s, t.d, t.evaluations, why);
}

void write_sensitivity_csv(std::ostream& out, const SensitivityTable& t) {
    if (t.transient) out << "time,";
    out << "node,temperature";
    for (const std::string& n : t.names) out << ",dT/d" << n;
    for (const std::string& n : t.names) out << ',' << n << " +10%";
    out << "\r\n";
    const std::size_t nn = t.nodes.size(), nv = t.names.size();
    for (std::size_t k = 0; k < t.times.size(); ++k)
        for (std::size_t i = 0; i < nn; ++i) {
            // With 3 nodes and 2 values, the third node at the second time is row 1 * 3 + 2 = 5,
            // its derivatives d[10] and d[11].
            const std::size_t row = k * nn + i;
            if (t.transient) out << csv_number(t.times[k]) << ',';
            out << t.nodes[i] << ',' << csv_number(t.temperatures[row]);
            for (std::size_t j = 0; j < nv; ++j) out << ',' << csv_number(t.d[row * nv + j]);
            // A derivative of 0.5 at a value of 200 gives 0.5 * 0.1 * 200 = 10 degrees.
            for (std::size_t j = 0; j < nv; ++j)
                out << ',' << csv_number(t.d[row * nv + j] * 0.1 * t.values[j]);
            out << "\r\n";
        }
}

void write_sensitivity_text(std::ostream& out, const SensitivityTable& t, const std::string& what) {
    const std::size_t nn = t.nodes.size(), nv = t.names.size();
    out << "Sensitivities of the " << what << " at";
    for (std::size_t j = 0; j < nv; ++j)
        out << (j ? ", " : " ") << t.names[j] << " = " << cell("%g", t.values[j]);
    out << "\n";
    const std::size_t k = t.times.size() - 1;
    if (t.transient) out << "at time " << cell("%g", t.times[k]) << ", the end of the run\n";
    out << (t.newton ? "derivatives from the Newton system at the solution\n"
                     : "derivatives by central differences\n");
    const std::size_t w = 12;
    out << "\n"
        << pad("", 7 + 13) << pad("dT/d(value)", w * nv) << "   "
        << pad("degrees for +10 % of the value", w * nv) << "\n";
    out << pad("node", 7) << pad("temperature", 13);
    // Names are cut to 11 characters so that a blank still separates the 12-wide columns.
    for (const std::string& n : t.names) out << pad(n.substr(0, w - 1), w);
    out << "   ";
    for (const std::string& n : t.names) out << pad(n.substr(0, w - 1), w);
    out << "\n";
    for (std::size_t i = 0; i < nn; ++i) {
        const std::size_t row = k * nn + i;
        out << pad(std::to_string(t.nodes[i]), 7) << pad(cell("%.4f", t.temperatures[row]), 13);
        for (std::size_t j = 0; j < nv; ++j) out << pad(cell("%.4g", t.d[row * nv + j]), w);
        out << "   ";
        for (std::size_t j = 0; j < nv; ++j)
            out << pad(cell("%.4f", t.d[row * nv + j] * 0.1 * t.values[j]), w);
        out << "\n";
    }
}

}  // namespace zef::fit
