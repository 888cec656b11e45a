/*
 * Writes plot data and final temperatures as CSV tables. Both table writers turn their numbers
 * into strings and hand the row to csv_record, which quotes where needed through csv_field and
 * ends the record. The columns and indices they take are positions in the data's arrays, not node
 * numbers, and must lie within those arrays. Their order sets the order of the output, and a
 * repeated position is written again.
 */
#include "export/csv.h"

#include <charconv>
#include <ostream>

namespace zef::exporter {

std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string q = "\"";
    for (char c : text) {
        if (c == '"') q += '"';
        q += c;
    }
    q += '"';
    return q;
}

std::string shortest(float v) {
    char buf[64];
    // The float overload matters: widened to double, 0.1f would come out as 0.10000000149011612.
    // to_chars also ignores the locale, so the decimal separator is always a point.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

void csv_record(std::ostream& out, const std::vector<std::string>& fields) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0) out << ',';
        out << csv_field(fields[k]);
    }
    out << "\r\n";
}

void write_plot_csv(std::ostream& out, const PlotData& p, const std::vector<int>& columns,
                    bool celsius) {
    std::vector<std::string> row{"time"};
    for (int c : columns) row.push_back(std::to_string(p.nodes[static_cast<std::size_t>(c)]));
    csv_record(out, row);
    for (std::size_t b = 0; b < p.times.size(); ++b) {
        // Cuts the row back to the time alone before the temperatures of this block are added.
        row.assign(1, shortest(p.times[b]));
        for (int c : columns) {
            const float t = p.temps[b][static_cast<std::size_t>(c)];
            row.push_back(shortest(celsius ? to_celsius(t) : t));
        }
        csv_record(out, row);
    }
}

void write_fin_csv(std::ostream& out, const FinData& f, const std::vector<int>& indices,
                   bool celsius) {
    csv_record(out, {"node", "temperature"});
    for (int i : indices) {
        const float t = f.temps[static_cast<std::size_t>(i)];
        csv_record(out, {std::to_string(f.nodes[static_cast<std::size_t>(i)]),
                         shortest(celsius ? to_celsius(t) : t)});
    }
}

}  // namespace zef::exporter
