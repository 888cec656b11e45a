// The deck model.
#include "fit/deck_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace zef::fit {

namespace {

const Scale* scale_of(const std::vector<Scale>& scales, const std::string& name) {
    for (const Scale& s : scales)
        if (s.name == name) return &s;
    return nullptr;
}

// The index of an item's value in the deck's list: conductors and heat
// loads by their index, capacitances by node number.
double item_value(const zef1::Deck& d, ScaleOf of, int item, const std::string& scale) {
    if (of == ScaleOf::Conductor) {
        for (const zef1::Conductor& c : d.conductors())
            if (c.index == item) return c.value;
        throw std::invalid_argument("--scale " + scale + ": the deck has no conductor " +
                                    std::to_string(item));
    }
    if (of == ScaleOf::Heat) {
        for (const zef1::HeatLoad& h : d.heat_loads())
            if (h.index == item) return h.value;
        throw std::invalid_argument("--scale " + scale + ": the deck has no heat load " +
                                    std::to_string(item));
    }
    for (const zef1::Node& n : d.nodes())
        if (n.number == item) {
            if (n.kind != zef1::NodeKind::Diffusion)
                throw std::invalid_argument("--scale " + scale + ": node " + std::to_string(item) +
                                            " has no capacitance (not a diffusion node)");
            return n.capacitance;
        }
    throw std::invalid_argument("--scale " + scale + ": the deck has no node " +
                                std::to_string(item));
}

std::string time_text(double t) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", t);
    return b;
}

}  // namespace

DeckModel::DeckModel(zef1::Template t, std::vector<Parameter> params, std::vector<Scale> scales,
                     Analysis a)
    : template_(std::move(t)),
      params_(std::move(params)),
      scales_(std::move(scales)),
      analysis_(std::move(a)),
      placeholders_(template_.names()) {
    const zef1::Deck d = template_.deck(placeholder_values(start()));
    for (const Scale& s : scales_) {
        std::vector<double> b;
        for (int item : s.items) b.push_back(item_value(d, s.of, item, s.name));
        base_.push_back(std::move(b));
    }
    for (const zef1::Node& n : d.nodes()) nodes_.push_back(n.number);
    if (placeholders_.empty()) fixed_ = std::make_unique<zef1::Deck>(d);
}

std::vector<double> DeckModel::start() const {
    std::vector<double> v;
    for (const Parameter& p : params_) v.push_back(p.start);
    return v;
}

std::map<std::string, double> DeckModel::placeholder_values(
    const std::vector<double>& values) const {
    std::map<std::string, double> m;
    for (std::size_t j = 0; j < params_.size(); ++j)
        if (!scale_of(scales_, params_[j].name)) m[params_[j].name] = values[j];
    return m;
}

zef1::Deck DeckModel::deck(const std::vector<double>& values) const {
    zef1::Deck d = fixed_ ? *fixed_ : template_.deck(placeholder_values(values));
    for (std::size_t s = 0; s < scales_.size(); ++s) {
        const Scale& sc = scales_[s];
        std::size_t j = 0;
        while (params_[j].name != sc.name) ++j;
        for (std::size_t i = 0; i < sc.items.size(); ++i) {
            const double v = base_[s][i] * values[j];
            if (sc.of == ScaleOf::Conductor)
                d.set_conductor(sc.items[i], v);
            else if (sc.of == ScaleOf::Heat)
                d.set_heat_load(sc.items[i], v);
            else
                d.set_capacitance(sc.items[i], v);
        }
    }
    return d;
}

zef1::Result DeckModel::solve(const std::vector<double>& values,
                              const std::vector<Probe>& probes) const {
    const zef1::Deck d = deck(values);
    if (!analysis_.transient) return d.steady(analysis_.steady);
    zef1::TransientOptions o = analysis_.transient_options;
    for (const Probe& p : probes) o.times.push_back(p.time);
    std::sort(o.times.begin(), o.times.end());
    o.times.erase(std::unique(o.times.begin(), o.times.end()), o.times.end());
    return d.transient(o);
}

bool DeckModel::temperatures(const std::vector<double>& values, const std::vector<Probe>& probes,
                             std::vector<double>& t, std::string& why) const {
    zef1::Result r;
    try {
        r = solve(values, probes);
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    if (r.status != zef1::Status::Converged) {
        why = r.message.empty() ? "the solve did not converge" : r.message;
        return false;
    }
    const std::size_t nn = r.nodes.size();
    std::map<int, std::size_t> column;
    for (std::size_t i = 0; i < nn; ++i) column[r.nodes[i]] = i;
    t.resize(probes.size());
    std::size_t row = 0;
    double row_time = std::nan("");
    for (std::size_t k = 0; k < probes.size(); ++k) {
        const Probe& p = probes[k];
        if (analysis_.transient && p.time != row_time) {
            const auto at = std::find_if(r.times.begin(), r.times.end(), [&](double x) {
                return std::fabs(x - p.time) <= 1.0E-9 * std::max(1.0, std::fabs(p.time));
            });
            if (at == r.times.end()) {
                why = "the run has no temperatures at time " + time_text(p.time);
                return false;
            }
            row = static_cast<std::size_t>(at - r.times.begin());
            row_time = p.time;
        }
        const auto c = column.find(p.node);
        if (c == column.end()) {
            why = "node " + std::to_string(p.node) + " is not in the deck";
            return false;
        }
        t[k] = r.temperatures[row * nn + c->second];
    }
    return true;
}

double difference_step(const Analysis& a) {
    return a.transient || !a.steady.newton ? 1.0E-3 : 1.0E-4;
}

Problem fit_problem(const DeckModel& m, const std::vector<Measurement>& rows, int threads) {
    Problem p;
    std::vector<Probe> probes;
    for (const Measurement& r : rows) {
        probes.push_back({r.time, r.node});
        p.measured.push_back(r.temperature);
        p.sigma.push_back(r.sigma);
    }
    for (const Parameter& q : m.parameters()) {
        p.names.push_back(q.name);
        p.start.push_back(q.start);
        p.low.push_back(q.low);
        p.high.push_back(q.high);
    }
    p.model = [&m, probes](const std::vector<double>& v, std::vector<double>& t, std::string& why) {
        return m.temperatures(v, probes, t, why);
    };
    p.step = difference_step(m.analysis());
    p.threads = threads;
    return p;
}

std::string DeckModel::fitted_text(const std::vector<double>& values) const {
    return template_.text(placeholder_values(values));
}

}  // namespace zef::fit
