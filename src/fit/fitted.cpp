// The fitted deck's text.
//
// A scaled value is written into its own field of the deck.  Its field is
// found from the deck's text and checked by the deck reader: every record
// field that could hold it (a conductor record's group with the
// conductor's two nodes and its value, a node or heating record of its
// node with its value in the second number field) gets a placeholder of
// its own; a deck made with a distinct number in each shows which field is
// which item's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "fit/deck_model.h"
#include "fit/measured.h"

namespace zef::fit {

namespace {

struct Field {
    std::size_t line;
    std::size_t column, width;
};

bool field_number(const std::string& line, std::size_t column, std::size_t width, double& v) {
    if (line.size() < column + 1) return false;
    return parse_number(line.substr(column, width), v);
}

bool field_is(const std::string& line, std::size_t column, int node) {
    double v = 0;
    return field_number(line, column, 5, v) && std::fabs(v) == std::abs(node);
}

bool near(double a, double b) {
    return std::fabs(a - b) <= 1.0E-3 * std::max(std::fabs(a), std::fabs(b)) + 1.0E-30;
}

}  // namespace

std::string DeckModel::fitted_text(const std::vector<double>& values) const {
    if (scales_.empty()) return template_ ? text_at(values) : text_;
    const std::vector<std::string> lines = lines_of(text_);
    // The candidate fields of every scaled item.
    std::vector<Field> fields;
    const auto add = [&](std::size_t l, std::size_t c, std::size_t w) {
        const Field f{l, c, w};
        for (const Field& g : fields)
            if (g.line == l && g.column == c) return;
        fields.push_back(f);
    };
    const std::vector<zef1::Conductor> conductors = start_->conductors();
    const std::vector<zef1::HeatLoad> heats = start_->heat_loads();
    const std::vector<zef1::Node> nodes = start_->nodes();
    for (const Scale& s : scales_)
        for (int item : s.items)
            for (std::size_t l = 0; l < lines.size(); ++l) {
                const std::string& t = lines[l];
                double v = 0;
                if (s.of == ScaleOf::Conductor) {
                    const zef1::Conductor& c =
                        *std::find_if(conductors.begin(), conductors.end(),
                                      [&](const zef1::Conductor& x) { return x.index == item; });
                    for (std::size_t g = 0; g < 4; ++g)
                        if (field_is(t, 20 * g, c.node_a) && field_is(t, 20 * g + 5, c.node_b) &&
                            field_number(t, 20 * g + 10, 10, v) && near(v, c.value))
                            add(l, 20 * g + 10, 10);
                } else {
                    double want = 0;
                    int node = item;
                    if (s.of == ScaleOf::Heat) {
                        const zef1::HeatLoad& h =
                            *std::find_if(heats.begin(), heats.end(),
                                          [&](const zef1::HeatLoad& x) { return x.index == item; });
                        want = h.value;
                        node = h.node;
                    } else {
                        want = std::find_if(nodes.begin(), nodes.end(), [&](const zef1::Node& x) {
                                   return x.number == item;
                               })->capacitance;
                    }
                    if (field_is(t, 0, node) && field_number(t, 15, 10, v) && near(v, want))
                        add(l, 15, 10);
                }
            }

    // A placeholder name of our own for each field, clear of the user's.
    std::string prefix = "ZQ";
    for (const std::string& p : placeholders_)
        if (p.rfind(prefix, 0) == 0) prefix = "ZX";
    const auto name = [&](std::size_t k) { return prefix + std::to_string(k + 1); };
    const auto with = [&](const std::vector<std::size_t>& which) {
        std::vector<std::string> out = lines;
        for (std::size_t k : which) {
            const Field& f = fields[k];
            std::string& l = out[f.line];
            if (l.size() < f.column + f.width) l.resize(f.column + f.width, ' ');
            const std::string ph = "{" + name(k) + "}";
            l.replace(f.column, f.width,
                      std::string(f.width - std::min(f.width, ph.size()), ' ') + ph);
        }
        std::string s;
        for (const std::string& l : out) s += l + '\n';
        return s;
    };
    const auto fail = [] {
        return std::runtime_error("the fields of the scaled values cannot be found in the deck");
    };
    std::vector<std::size_t> all(fields.size());
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = k;

    // Field k takes the number k + 1 in the probe deck.
    std::vector<std::size_t> owner;  // the field of each scaled item, in order
    try {
        const zef1::Template probe = zef1::Template::from_text(with(all), name_, limits_);
        std::map<std::string, std::string> texts;
        for (const auto& [n, v] : placeholder_values(start())) {
            char b[40];
            std::snprintf(b, sizeof b, "%.6g", v);
            texts[n] = b;
        }
        for (std::size_t k = 0; k < fields.size(); ++k) texts[name(k)] = std::to_string(k + 1);
        const zef1::Deck d = zef1::Deck::from_text(probe.text(texts), "PROBE", limits_);
        const std::vector<zef1::Conductor> pc = d.conductors();
        const std::vector<zef1::HeatLoad> ph = d.heat_loads();
        const std::vector<zef1::Node> pn = d.nodes();
        for (const Scale& s : scales_)
            for (int item : s.items) {
                double v = 0;
                if (s.of == ScaleOf::Conductor)
                    for (const zef1::Conductor& c : pc) v = c.index == item ? c.value : v;
                else if (s.of == ScaleOf::Heat)
                    for (const zef1::HeatLoad& h : ph) v = h.index == item ? h.value : v;
                else
                    for (const zef1::Node& n : pn) v = n.number == item ? n.capacitance : v;
                // A radiation conductor's value comes back through SIGMA in
                // single precision.
                const long k = std::lround(v) - 1;
                if (k < 0 || k >= static_cast<long>(fields.size()) ||
                    std::fabs(v - std::round(v)) > 1.0E-3)
                    throw fail();
                owner.push_back(static_cast<std::size_t>(k));
            }
    } catch (const zef1::DeckError&) {
        throw fail();
    } catch (const std::invalid_argument&) {
        throw fail();
    }
    const zef1::Template fitted = zef1::Template::from_text(with(owner), name_, limits_);
    std::map<std::string, double> v = placeholder_values(values);
    std::size_t k = 0;
    for (const Scale& s : scales_) {
        std::size_t j = 0;
        while (params_[j].name != s.name) ++j;
        for (const Target& t : targets_[j]) v[name(owner[k++])] = t.factor * values[j];
    }
    return fill_template(fitted, v);
}

}  // namespace zef::fit
