// The measured temperatures table.
#include "fit/measured.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "export/sweep.h"

namespace zef::fit {

namespace {

// Reads a CSV of measured temperatures into rows and checks them against a model's nodes and time
// span. read_measured maps the header names to column indices, then parses the fields through
// parse_number and refuses repeated rows. check_measured runs afterwards on those rows, using the
// line number kept in them to point its messages at the source. Both stop at the first fault,
// which fail records.
std::string_view trim(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Always returns false, so a caller can record the fault and leave in one statement.
bool fail(MeasuredError& e, int line, std::string why) {
    e.line = line;
    e.why = std::move(why);
    return false;
}

}  // namespace

bool parse_number(std::string_view text, double& value) {
    const std::string s(trim(text));
    if (s.empty()) return false;
    char* end = nullptr;
    value = std::strtod(s.c_str(), &end);
    // The whole trimmed text must be consumed: "12 K" stops after 12 and is refused. isfinite
    // turns away "inf", "nan" and overflowing numbers, which strtod accepts. value is overwritten
    // even when the answer is false.
    return end == s.c_str() + s.size() && std::isfinite(value);
}

bool read_measured(std::string_view text, bool transient, std::vector<Measurement>& rows,
                   MeasuredError& e) {
    rows.clear();
    std::vector<std::vector<std::string>> records;
    std::vector<int> lines;
    int bad = 0;
    std::string why;
    if (!exporter::read_csv(text, records, lines, bad, why)) return fail(e, bad, why);
    if (records.empty()) return fail(e, 0, "no header");

    // Column of each name; -1 when absent.
    const std::vector<std::string> known = {"time", "node", "temperature", "sigma"};
    std::map<std::string, int> at;
    for (std::size_t k = 0; k < records[0].size(); ++k) {
        const std::string name(trim(records[0][k]));
        if (std::find(known.begin(), known.end(), name) == known.end() ||
            (name == "time" && !transient))
            return fail(
                e, lines[0],
                "column \"" + name + "\" is not one of " +
                    (transient ? "time, node, temperature, sigma" : "node, temperature, sigma"));
        // emplace leaves an existing entry alone and reports false, which is how a repeated column
        // shows up.
        if (!at.emplace(name, static_cast<int>(k)).second)
            return fail(e, lines[0], "column " + name + " is named twice");
    }
    for (const char* need : {"time", "node", "temperature"}) {
        if (!transient && std::string(need) == "time") continue;
        if (!at.count(need)) return fail(e, lines[0], std::string("no column ") + need);
    }

    // Line on which a time and node pair was first seen. In a steady table time stays 0, so the
    // node alone decides.
    std::map<std::pair<double, int>, int> first_line;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& rec = records[r];
        const int line = lines[r];
        // The indices in at come from the header, so equal lengths keep the lookups in rec within
        // range.
        if (rec.size() != records[0].size())
            return fail(e, line,
                        std::to_string(rec.size()) + " fields where the header has " +
                            std::to_string(records[0].size()));
        Measurement m;
        m.line = line;
        // The map runs in name order (node, sigma, temperature, time), so with two bad fields in a
        // row the one reported follows that order, not the column order.
        for (const auto& [name, k] : at) {
            const std::string& field = rec[static_cast<std::size_t>(k)];
            double v = 0.0;
            if (!parse_number(field, v))
                return fail(e, line, name + " \"" + field + "\" is not a number");
            if (name == "time") {
                m.time = v;
            } else if (name == "node") {
                // The range is tested before the cast, so the conversion to int is always defined.
                // "1e2" passes as node 100; "12.5" does not.
                if (v != std::trunc(v) || v < 1 || v > 99999)
                    return fail(e, line,
                                "node \"" + field + "\" is not a node number (1 to 99999)");
                m.node = static_cast<int>(v);
            } else if (name == "temperature") {
                m.temperature = v;
            } else {
                // Only sigma can get here, since the header check admits no other name.
                if (!(v > 0)) return fail(e, line, "sigma " + field + " is not positive");
                m.sigma = v;
            }
        }
        const auto key = std::make_pair(m.time, m.node);
        const auto [it, fresh] = first_line.emplace(key, line);
        if (!fresh)
            return fail(e, line,
                        "node " + std::to_string(m.node) + (transient ? " at this time" : "") +
                            " is measured already on line " + std::to_string(it->second));
        rows.push_back(m);
    }
    // A header with no rows below it ends here.
    if (rows.empty()) return fail(e, 0, "no measurements");
    return true;
}

bool check_measured(const std::vector<Measurement>& rows, const std::vector<int>& nodes,
                    bool transient, double first, double last, MeasuredError& e) {
    const std::set<int> in_deck(nodes.begin(), nodes.end());
    for (const Measurement& m : rows) {
        if (!in_deck.count(m.node))
            return fail(e, m.line, "node " + std::to_string(m.node) + " is not in the deck");
        // Both ends count as inside: with a run from 0 to 10, a row at 10 passes.
        if (transient && (m.time < first || m.time > last)) {
            char b[120];
            std::snprintf(b, sizeof b, "time %g is outside the run (%g to %g)", m.time, first,
                          last);
            return fail(e, m.line, b);
        }
    }
    return true;
}

}  // namespace zef::fit
