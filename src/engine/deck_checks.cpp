// The deck watch's own warnings: what the reader takes without a word but
// is almost always a typing slip.  Each is reported at its record, on
// standard error only (the listing stays as the reader writes it):
// - a number without a decimal point in a field with implied decimals
//   ("100" in F10.3 is 0.1, "3000E-4" in E10.3 is 3.0E-4);
// - a number that runs on from one field into the next (a record shifted
//   by a column): both fields non-blank where they meet and one of them
//   holding two numbers apart (a full-width value beside another is fine);
// - a node record with a negative capacitance (read as a no-mass node) or a
//   node number given before; -1 is not warned of, since the board builder
//   writes it for its no-mass nodes;
// - a conductor with a negative conductance;
// - a boundary node that no conductor reaches.
#include <cctype>
#include <cmath>
#include <ostream>
#include <sstream>

#include "engine/diagnostics.h"
#include "fortio/edit.h"

namespace zef::engine {

namespace {

using exporter::DeckField;

bool numeric(const DeckField& f) {
    return f.op == fortio::Op::I || f.op == fortio::Op::F || f.op == fortio::Op::E;
}

bool number_char(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.';
}

// Two groups of characters with blanks between them.
bool split(const std::string& text) {
    const std::size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    const std::size_t gap = text.find(' ', b);
    return gap != std::string::npos && text.find_first_not_of(' ', gap) != std::string::npos;
}

std::string columns(const DeckField& f) {
    return "columns " + std::to_string(f.column + 1) + "-" + std::to_string(f.column + f.width);
}

std::string shown(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The deck's node records and conductor records, by their formats.
constexpr std::string_view kNodeFormat = "(I5,2F10.3,12A4)";
constexpr std::string_view kConductorFormat = "(4(2I5,E10.3))";

}  // namespace

void DeckDiagnostics::warn(int index, const std::string& message) {
    if (strict_)
        ++errors_;
    else
        ++warnings_;
    report(index + 1, strict_ ? "error" : "warning", message);
}

void DeckDiagnostics::check_record(int index, std::string_view format,
                                   const std::vector<DeckField>& fields) {
    std::vector<std::string> text(fields.size());
    for (std::size_t k = 0; k < fields.size(); ++k)
        if (numeric(fields[k])) text[k] = text_of(index, fields[k]);
    const auto int_of = [&](std::size_t k) {
        std::int32_t v = 0;
        fortio::read_int(text[k], v);
        return static_cast<long>(v);
    };
    const auto real_of = [&](std::size_t k) {
        float v = 0.0f;
        fortio::read_real(text[k], fields[k].decimals, v);
        return v;
    };
    // A blank first node of a conductor record announces a comment: the
    // rest of the record is not read.
    const bool conductors = format == kConductorFormat;
    if (conductors && !fields.empty() && int_of(0) == 0) return;

    for (std::size_t k = 0; k < fields.size(); ++k) {
        const DeckField& f = fields[k];
        if (!numeric(f)) continue;
        const std::string t = trimmed(text[k]);
        if (f.op != fortio::Op::I && f.decimals > 0 && !t.empty() &&
            t.find('.') == std::string::npos && real_of(k) != 0.0f) {
            float meant = 0.0f;
            fortio::read_real(text[k], 0, meant);
            warn(index, "\"" + t + "\" in " + columns(f) + " has no decimal point: " +
                            exporter::descriptor(f) + " reads it as " + shown(real_of(k)) +
                            " (write " + shown(meant) + " with a decimal point)");
        }
        if (k + 1 < fields.size() && numeric(fields[k + 1]) &&
            fields[k + 1].column == f.column + f.width && number_char(text[k].back()) &&
            number_char(text[k + 1].front()) && (split(text[k]) || split(text[k + 1])))
            warn(index, "characters run from " + columns(f) + " into " + columns(fields[k + 1]) +
                            ": \"" + text[k] + "|" + text[k + 1] + "\"");
    }

    if (format == kNodeFormat && fields.size() >= 3) {
        const long number = int_of(0);
        const long node = number < 0 ? -number : number;
        const float cap = real_of(2);
        std::vector<NodeRecord>& seen = node_records_[node];
        if (!seen.empty())
            warn(index, "node " + std::to_string(node) + " is defined twice (first at line " +
                            std::to_string(seen.front().index + 1) + ")");
        seen.push_back({index, number < 0 ? 2 : cap > 0.0f ? 0 : 1});
        if (number > 0 && cap < 0.0f && cap != -1.0f)
            warn(index, "node " + std::to_string(number) + " has a negative capacitance (" +
                            shown(cap) + "): it is read as a no-mass node");
    }
    if (conductors) {
        for (std::size_t k = 0; k + 2 < fields.size(); k += 3) {
            const long a = int_of(k);
            const float g = real_of(k + 2);
            if (a != 0 && g < 0.0f)
                warn(index, "negative conductance " + shown(g) + " between nodes " +
                                std::to_string(a) + " and " + std::to_string(int_of(k + 1)));
        }
    }
}

void DeckDiagnostics::unreached(const model::Model& m) {
    for (int i = m.NACT + 1; i <= m.NTOT; ++i) {
        if (m.GRSUM(i) != 0.0f || m.GLSUM(i) != 0.0f) continue;
        bool flow = false;
        for (int k = 1; k <= m.NFLOW; ++k) flow = flow || m.FLA(k) == i || m.FLB(k) == i;
        if (flow) continue;
        const auto it = node_records_.find(m.NODNUM(i));
        warn(it == node_records_.end() ? record_ - 1 : it->second.back().index,
             "boundary node " + std::to_string(m.NODNUM(i)) + ": no conductor reaches it");
    }
}

}  // namespace zef::engine
