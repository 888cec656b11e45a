// The deck model.
#include "fit/deck_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "export/sweep.h"
#include "fortio/units.h"

namespace zef::fit {

namespace {

// The name handed to the reader with the deck's text: the part after the last '/', cut at its
// first dot, so "runs/case.v2.inp" gives "case". Without a slash find_last_of returns npos, and
// npos + 1 wraps to 0, which keeps the whole string. A name that leaves nothing, such as ".inp",
// becomes "DECK".
std::string root_of(const std::string& name) {
    std::string root = name.substr(name.find_last_of('/') + 1);
    root = root.substr(0, root.find('.'));
    return root.empty() ? "DECK" : root;
}

// The deck's values of one kind, by item: conductors and heat loads by
// index, capacitances by node number.
std::map<int, double> values_of(const zef1::Deck& d, ScaleOf of) {
    // Keyed by item so that two decks can be compared whatever order they list their items in. An
    // index that comes twice keeps its last value, and nodes of other kinds than diffusion are
    // left out, so a scale cannot find a capacitance for them.
    std::map<int, double> v;
    if (of == ScaleOf::Conductor)
        for (const zef1::Conductor& c : d.conductors()) v[c.index] = c.value;
    else if (of == ScaleOf::Heat)
        for (const zef1::HeatLoad& h : d.heat_loads()) v[h.index] = h.value;
    else
        for (const zef1::Node& n : d.nodes())
            if (n.kind == zef1::NodeKind::Diffusion) v[n.number] = n.capacitance;
    return v;
}

// The kinds map_placeholders() compares between decks. A value outside these three lists does not
// show there and is left to the solve made both ways.
constexpr ScaleOf kKinds[] = {ScaleOf::Conductor, ScaleOf::Heat, ScaleOf::Capacitance};

const char* item_words(ScaleOf of) {
    return of == ScaleOf::Conductor ? "conductor"
           : of == ScaleOf::Heat    ? "heat load"
                                    : "diffusion node";
}

bool close(double a, double b) {
    return std::fabs(a - b) <= 1.0E-6 * std::max(std::fabs(a), std::fabs(b));
}

std::string time_text(double t) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", t);
    return b;
}

}  // namespace

// Blank lines are kept as empty strings, so positions in the list match the text's lines. A last
// line without a newline counts, while a newline at the end adds no empty line: "a\r\nb" and
// "a\nb\n" both give "a" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> placeholders_of(const std::string& text) {
    std::vector<std::string> names;
    for (const exporter::Placeholder& p : exporter::find_placeholders(lines_of(text)))
        if (std::find(names.begin(), names.end(), p.name) == names.end()) names.push_back(p.name);
    return names;
}

// The text of each value with as many significant digits as its fields
// take (at most 9), found by trying: the template names the value that
// does not fit.
std::string fill_template(const zef1::Template& t, const std::map<std::string, double>& values) {
    // First as many digits as a field of ten columns takes, the common
    // width; the template says where that is still too many.
    std::map<std::string, int> digits;
    for (const auto& [name, v] : values) {
        int d = 9;
        // snprintf returns the length of the text, and digits go until that is at most 10. For
        // example 1234.56789 is ten characters and keeps all 9 digits, while -0.000123456789 comes
        // down to 4, as "-0.0001235".
        char b[40];
        while (d > 1 && std::snprintf(b, sizeof b, "%.*g", d, v) > 10) --d;
        digits[name] = d;
    }
    while (true) {
        std::map<std::string, std::string> texts;
        for (const auto& [name, v] : values) {
            // Thrown outside the try below, so this error goes straight to the caller and is not
            // taken for a value too long for its field.
            if (!std::isfinite(v)) throw std::invalid_argument(name + " is not a finite number");
            char b[40];
            std::snprintf(b, sizeof b, "%.*g", digits[name], v);
            texts[name] = b;
        }
        // The loop ends because each retry has lowered at least one count and none goes below 1. A
        // name has one count for all its fields, so its narrowest field sets the digits
        // everywhere.
        try {
            return t.text(texts);
        } catch (const std::invalid_argument& e) {
            const std::string what = e.what();
            bool shortened = false;
            for (auto& [name, d] : digits)
                if (what.find("{" + name + "}") != std::string::npos && d > 1) {
                    --d;
                    shortened = true;
                }
            // No placeholder named in the message has a digit left to give, or the error is about
            // something else: trying again would fail the same way.
            if (!shortened) throw;
        }
    }
}

DeckModel DeckModel::read_file(const std::string& path, zef1::Limits limits,
                               std::vector<Parameter> params, std::vector<Scale> scales,
                               Analysis a) {
    std::string text;
    if (const int rc = fortio::read_text_file(path, text); rc != 0)
        throw zef1::DeckError(path + ": the deck cannot be read", {});
    return DeckModel(std::move(text), path, limits, std::move(params), std::move(scales),
                     std::move(a));
}

DeckModel DeckModel::from_text(const std::string& text, const std::string& name,
                               zef1::Limits limits, std::vector<Parameter> params,
                               std::vector<Scale> scales, Analysis a) {
    return DeckModel(text, name, limits, std::move(params), std::move(scales), std::move(a));
}

DeckModel::DeckModel(std::string text, std::string name, zef1::Limits limits,
                     std::vector<Parameter> params, std::vector<Scale> scales, Analysis a)
    : text_(std::move(text)),
      name_(std::move(name)),
      limits_(limits),
      params_(std::move(params)),
      scales_(std::move(scales)),
      analysis_(std::move(a)) {
    // The order from here matters: text_at() needs the placeholders to pick out their values and
    // the template to fill, and both need params_, already set in the initializers. template_
    // stays empty for a plain deck, whose text is read as it is.
    placeholders_ = placeholders_of(text_);
    if (!placeholders_.empty()) template_ = zef1::Template::from_text(text_, name_, limits_);
    start_ = template_ ? zef1::Deck::from_text(text_at(start()), root_of(name_), limits_)
                       : zef1::Deck::from_text(text_, root_of(name_), limits_);
    // nodes_ and column_ are two views of one order: column_[nodes_[i]] is i. probed() and
    // derivatives() use it to find a node's entry in a result's rows.
    for (const zef1::Node& n : start_->nodes()) {
        column_[n.number] = nodes_.size();
        nodes_.push_back(n.number);
    }
    // One list per parameter, at the same index as params_ and as every vector of values.
    targets_.resize(params_.size());
    for (const Scale& s : scales_) {
        // A scale relies on a parameter of the same name being in params_; that parameter's place
        // picks the list its targets go to.
        std::size_t j = 0;
        while (params_[j].name != s.name) ++j;
        const std::map<int, double> v = values_of(*start_, s.of);
        for (int item : s.items) {
            const auto at = v.find(item);
            if (at == v.end())
                throw std::invalid_argument("--scale " + s.name + ": the deck has no " +
                                            item_words(s.of) + " " + std::to_string(item));
            // The factor is the item's value in the starting deck, so the parameter is a pure
            // multiplier: with a conductor of 50, a value of 1.2 sets 60.
            targets_[j].push_back({s.of, item, at->second});
        }
    }
    // Comes after the scales' targets are in, since the check at its end sets those too.
    if (template_) map_placeholders(*start_);
}

// Each placeholder changed alone: the items whose values follow it are
// its targets; anything else (no item follows it, or one does not take its
// value) leaves the decks to be made from the text.
void DeckModel::map_placeholders(const zef1::Deck& first) {
    const std::vector<double> v0 = start();
    // v changes one placeholder at a time; probe gathers all the changes for the last check, with
    // the scales left at their starts.
    std::vector<double> probe = v0;
    for (std::size_t j = 0; j < params_.size(); ++j) {
        if (!is_placeholder(params_[j].name)) continue;
        std::vector<double> v = v0;
        // Doubling zero would change nothing, so a zero start is moved to 1 instead. The
        // parameter's bounds are not consulted here.
        v[j] = probe[j] = v0[j] != 0 ? 2 * v0[j] : 1.0;
        const zef1::Deck changed = zef1::Deck::from_text(text_at(v), root_of(name_), limits_);
        for (ScaleOf of : kKinds) {
            const std::map<int, double> a = values_of(first, of), b = values_of(changed, of);
            // The placeholder decides how many items the deck has, which setting values on a copy
            // cannot reproduce. The targets found so far may stay: with by_text_ set, deck()
            // passes over those of placeholders.
            if (a.size() != b.size()) {
                by_text_ = true;
                return;
            }
            for (const auto& [item, value] : a) {
                const double after = b.at(item);
                // An exact comparison serves, since both values were read from text in the same
                // way and an untouched field reads the same twice.
                if (after == value) continue;
                // The item has to hold the placeholder's own value before and after. With a start
                // of 5, a conductor going from 5 to 10 passes; one going from 2.5 to 5 follows the
                // placeholder but is not equal to it, so a factor of 1 would set it wrongly. A
                // start that loses too many digits in its field fails here as well.
                if (!close(value, v0[j]) || !close(after, v[j])) {
                    by_text_ = true;
                    return;
                }
                targets_[j].push_back({of, item, 1.0});
            }
        }
        // Nothing in the lists moved, so set() would have nowhere to put this value and the solve
        // would ignore it.
        if (targets_[j].empty()) {
            by_text_ = true;
            return;
        }
    }
    // Every placeholder at once both ways: the same temperatures, or the
    // placeholders stand where the lists do not show.
    zef1::Deck set_deck = first;
    set(set_deck, probe);
    // (the scales set on both, as deck() sets them on a deck made from text)
    zef1::Deck text_deck = zef1::Deck::from_text(text_at(probe), root_of(name_), limits_);
    set(text_deck, probe, true);
    try {
        zef1::Result a, b;
        if (analysis_.transient) {
            a = set_deck.transient(analysis_.transient_options);
            b = text_deck.transient(analysis_.transient_options);
        } else {
            a = set_deck.steady(analysis_.steady);
            b = text_deck.steady(analysis_.steady);
        }
        // Every temperature of the run is compared, at all output times of a transient, to 1E-9 of
        // its size or 1E-9 outright below 1. A NaN on either side fails the comparison and so
        // chooses the text.
        bool same = a.status == b.status && a.temperatures.size() == b.temperatures.size();
        for (std::size_t k = 0; same && k < a.temperatures.size(); ++k)
            same = std::fabs(a.temperatures[k] - b.temperatures[k]) <=
                   1.0E-9 * std::max(1.0, std::fabs(a.temperatures[k]));
        by_text_ = !same;
    } catch (const std::exception&) {
        // Without two results there is nothing to show that both ways agree, so the decks are made
        // from the text.
        by_text_ = true;
    }
}

std::vector<double> DeckModel::start() const {
    std::vector<double> v;
    for (const Parameter& p : params_) v.push_back(p.start);
    return v;
}

bool DeckModel::is_placeholder(const std::string& name) const {
    return std::find(placeholders_.begin(), placeholders_.end(), name) != placeholders_.end();
}

// Scales are left out, since the template has no field for them; set() puts them on the deck
// afterwards.
std::map<std::string, double> DeckModel::placeholder_values(
    const std::vector<double>& values) const {
    std::map<std::string, double> m;
    for (std::size_t j = 0; j < params_.size(); ++j)
        if (is_placeholder(params_[j].name)) m[params_[j].name] = values[j];
    return m;
}

// Needs template_. deck() comes here only with by_text_ set, which happens only in
// map_placeholders(), run only for a template.
std::string DeckModel::text_at(const std::vector<double>& values) const {
    return fill_template(*template_, placeholder_values(values));
}

void DeckModel::set(zef1::Deck& d, const std::vector<double>& values, bool scales_only) const {
    for (std::size_t j = 0; j < params_.size(); ++j)
        for (const Target& t : targets_[j]) {
            // The break leaves this parameter's whole list, as its value is already in the text
            // the deck was read from.
            if (scales_only && is_placeholder(params_[j].name)) break;
            // Targets give the value itself, not a change to the present one, so setting them
            // again does not compound. Where two parameters share an item, the later one's value
            // stands.
            const double v = t.factor * values[j];
            if (t.of == ScaleOf::Conductor)
                d.set_conductor(t.item, v);
            else if (t.of == ScaleOf::Heat)
                d.set_heat_load(t.item, v);
            else
                d.set_capacitance(t.item, v);
        }
}

zef1::Deck DeckModel::deck(const std::vector<double>& values) const {
    if (!by_text_) {
        // A copy for each call: start_ keeps its values, and solves running side by side do not
        // share a deck.
        zef1::Deck d = *start_;
        set(d, values);
        return d;
    }
    // The placeholders in the text, the scales set on the deck it makes.
    zef1::Deck d = zef1::Deck::from_text(text_at(values), root_of(name_), limits_);
    set(d, values, true);
    return d;
}

zef1::Result DeckModel::solve(const std::vector<double>& values,
                              const std::vector<Probe>& probes) const {
    const zef1::Deck d = deck(values);
    if (!analysis_.transient) return d.steady(analysis_.steady);
    zef1::TransientOptions o = analysis_.transient_options;
    // Many probes usually share a time, and unique() drops only neighbours, hence the sort first:
    // times 0 and 10 with probes at 10, 5 and 5 become 0, 5, 10.
    for (const Probe& p : probes) o.times.push_back(p.time);
    std::sort(o.times.begin(), o.times.end());
    o.times.erase(std::unique(o.times.begin(), o.times.end()), o.times.end());
    return d.transient(o);
}

bool DeckModel::temperatures(const std::vector<double>& values, const std::vector<Probe>& probes,
                             std::vector<double>& t, std::string& why) const {
    zef1::Result r;
    // Whatever the reader, the template or the engine throws becomes a false return with its text,
    // so a trial point that cannot be solved does not end the caller's run.
    try {
        r = solve(values, probes);
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    return probed(r, probes, t, why);
}

bool DeckModel::probed(const zef1::Result& r, const std::vector<Probe>& probes,
                       std::vector<double>& t, std::string& why) const {
    if (r.status != zef1::Status::Converged) {
        why = r.message.empty() ? "the solve did not converge" : r.message;
        return false;
    }
    const std::size_t nn = r.nodes.size();
    // The deck's own order, as a result gives its nodes.
    std::map<int, std::size_t> other;
    // Only filled when the result lists its nodes in another order than the starting deck;
    // otherwise column_ serves without building a map for each solve.
    if (r.nodes != nodes_)
        for (std::size_t i = 0; i < nn; ++i) other[r.nodes[i]] = i;
    const std::map<int, std::size_t>& column = r.nodes == nodes_ ? column_ : other;
    t.resize(probes.size());
    std::size_t row = 0;
    // NaN differs from every time, so the first probe of a transient looks up its row. Later
    // probes at the same time reuse it, and a steady result stays on row 0.
    double row_time = std::nan("");
    for (std::size_t k = 0; k < probes.size(); ++k) {
        const Probe& p = probes[k];
        if (analysis_.transient && p.time != row_time) {
            // Output times are matched within a margin, not exactly: 1E-9 of the time, or 1E-9
            // outright below 1. At 3600 that is 3.6E-6.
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
        // Temperatures lie time by time, nn nodes to a row: with 3 nodes, row 2 and column 1 is
        // entry 7.
        t[k] = r.temperatures[row * nn + c->second];
    }
    return true;
}

bool DeckModel::newton_derivatives() const {
    // With by_text_ set, the placeholders' targets may be missing or incomplete, and directions
    // built from them would give wrong slopes.
    return !by_text_ && !analysis_.transient && analysis_.steady.newton;
}

bool DeckModel::derivatives(const std::vector<double>& values, const std::vector<Probe>& probes,
                            std::vector<double>& t, std::vector<double>& d,
                            std::string& why) const {
    // Emptied first, so that every return before the copy below leaves d empty, the sign that
    // there are no derivatives.
    d.clear();
    if (!newton_derivatives()) return temperatures(values, probes, t, why);
    // One direction per parameter: the deck values that move with it, each at its factor per unit
    // of the parameter. A scale on conductors of 50 and 20 moves them by 50 and 20.
    std::vector<zef1::ValueDirection> directions(params_.size());
    for (std::size_t j = 0; j < params_.size(); ++j)
        for (const Target& g : targets_[j])
            directions[j].push_back({g.of == ScaleOf::Conductor ? zef1::ValueKind::Conductor
                                     : g.of == ScaleOf::Heat    ? zef1::ValueKind::HeatLoad
                                                                : zef1::ValueKind::Capacitance,
                                     g.item, g.factor});
    zef1::Result r;
    std::vector<double> all;
    try {
        // Each solve from the last one's solution: the derivatives come
        // from the Newton system, not from differences of solves.
        zef1::SteadyOptions o = analysis_.steady;
        o.warm_start = true;
        r = deck(values).steady_derivatives(o, directions, all);
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
    if (!probed(r, probes, t, why)) return false;
    // The solve gave temperatures but no derivatives; t is already filled, so this is still a
    // success.
    if (all.empty()) return true;
    const std::size_t n = params_.size();
    d.resize(probes.size() * n);
    // all has a row of n slopes for each node, d one for each probe. With 3 parameters, a node in
    // column 4 has entries 12 to 14, copied to d from 3k on. Probes on the same node get the same
    // row.
    for (std::size_t k = 0; k < probes.size(); ++k)
        std::copy_n(all.begin() + static_cast<long>(column_.at(probes[k].node) * n), n,
                    d.begin() + static_cast<long>(k * n));
    return true;
}

double difference_step(const Analysis& a) {
    // Depends on the analysis alone: a Newton steady state whose decks are made from text takes
    // the smaller step too.
    return !a.transient && a.steady.newton ? kDoubleDifferenceStep : kDifferenceStep;
}

Problem fit_problem(const DeckModel& m, const std::vector<Measurement>& rows, int threads) {
    Problem p;
    std::vector<Probe> probes;
    // probes, measured and sigma are filled together, so entry k of each belongs to row k, and the
    // model returns its temperatures in that order.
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
    // m is held by reference but probes by copy, since the local vector is gone when the fit calls
    // the model.
    p.model = [&m, probes](const std::vector<double>& v, std::vector<double>& t, std::string& why) {
        return m.temperatures(v, probes, t, why);
    };
    // Left unset otherwise, so that a caller can tell from the problem whether the model offers
    // its own derivatives.
    if (m.newton_derivatives())
        p.derivatives = [&m, probes](const std::vector<double>& v, std::vector<double>& t,
                                     std::vector<double>& d, std::string& why) {
            return m.derivatives(v, probes, t, d, why);
        };
    p.step = difference_step(m.analysis());
    p.threads = threads;
    return p;
}

}  // namespace zef::fit
