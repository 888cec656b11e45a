// Parsing and matching the parameters of a correlation.
#include "fit/params.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "fit/measured.h"

namespace zef::fit {

namespace {

// A placeholder's name: a letter, then letters, digits or underscores.
bool name_ok(const std::string& s) {
    // The empty test guards s[0]. The casts matter because the cctype functions are undefined for
    // negative char values.
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// Keeps empty parts, so "1,,5" gives "1", "" and "5", and an empty string gives one empty part.
// Callers can therefore read parts[0] without a test.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Cuts at the first '=', so later ones stay in rest. what is the expected form, quoted in the
// message when there is no '='.
bool split_name(const std::string& text, const char* what, std::string& name, std::string& rest,
                std::string& why) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) {
        why = "\"" + text + "\" is not " + what;
        return false;
    }
    name = text.substr(0, eq);
    rest = text.substr(eq + 1);
    if (!name_ok(name)) {
        why = "\"" + name + "\" is not a name (a letter, then letters, digits or underscores)";
        return false;
    }
    return true;
}

struct ScaleKind {
    const char* word;
    ScaleOf of;
};
// Used in both directions: parse_scale looks up the word, scale_text the kind. A new kind needs a
// row here, or scale_text writes no word for it.
constexpr ScaleKind kScaleKinds[] = {
    {"conductor", ScaleOf::Conductor},
    {"capacitance", ScaleOf::Capacitance},
    {"heat", ScaleOf::Heat},
};

}  // namespace

bool parse_parameter(const std::string& text, bool bounds_allowed, Parameter& p, std::string& why) {
    // Clears what an earlier call left in p, so that bounds not given are infinite again.
    p = Parameter{};
    std::string rest;
    if (!split_name(text, bounds_allowed ? "NAME=START[,LOW,HIGH]" : "NAME=VALUE", p.name, rest,
                    why))
        return false;
    const std::vector<std::string> parts = split(rest, ',');
    // Two parts are refused even where bounds are allowed: a lower bound alone is written "1,0,"
    // with the last part empty.
    if (parts.size() != 1 && !(bounds_allowed && parts.size() == 3)) {
        why = p.name + ": \"" + rest + "\" is not " +
              (bounds_allowed ? "START or START,LOW,HIGH" : "a value");
        return false;
    }
    if (!parse_number(parts[0], p.start)) {
        why = p.name + ": \"" + parts[0] + "\" is not a number";
        return false;
    }
    if (parts.size() == 3) {
        double* bound[] = {&p.low, &p.high};
        for (int k = 0; k < 2; ++k) {
            const std::string& b = parts[static_cast<std::size_t>(k + 1)];
            // A blank bound keeps its infinite default: "5,,10" means no lower limit and an upper
            // one of 10. "inf" cannot be used instead, as parse_number takes finite numbers only.
            if (b.find_first_not_of(' ') == std::string::npos) continue;
            if (!parse_number(b, *bound[k])) {
                why = p.name + ": bound \"" + b + "\" is not a number";
                return false;
            }
        }
        // Equal bounds are refused too, so a value cannot be pinned with "5,5,5".
        if (!(p.low < p.high)) {
            why = p.name + ": the lower bound is not below the upper one";
            return false;
        }
        // A start exactly on a bound is accepted.
        if (p.start < p.low || p.start > p.high) {
            why = p.name + ": the start is outside its bounds";
            return false;
        }
    }
    return true;
}

bool parse_scale(const std::string& text, Scale& s, std::string& why) {
    std::string rest;
    if (!split_name(text, "NAME=WHAT:ITEMS", s.name, rest, why)) return false;
    // Without a colon, word is the whole of rest, so "heat" alone still finds its kind. The npos
    // test below refuses it before colon + 1 is used, which would wrap round to 0.
    const std::size_t colon = rest.find(':');
    const std::string word = rest.substr(0, colon);
    const ScaleKind* kind = nullptr;
    for (const ScaleKind& k : kScaleKinds)
        if (word == k.word) kind = &k;
    if (kind == nullptr || colon == std::string::npos) {
        why = s.name + ": \"" + rest + "\" is not conductor:K, capacitance:N or heat:K";
        return false;
    }
    s.of = kind->of;
    s.items.clear();
    // Accepts whole numbers from 1 to 10 million. The upper limit keeps the cast to int defined
    // and the counter of the range loop below from overflowing.
    const auto number = [](const std::string& t, int& v) {
        double d = 0.0;
        if (!parse_number(t, d) || d != std::trunc(d) || d < 1 || d > 1.0E7) return false;
        v = static_cast<int>(d);
        return true;
    };
    for (const std::string& item : split(rest.substr(colon + 1), '+')) {
        // The search starts at the second character so that a leading minus is not taken for a
        // range: "-5" goes whole to number, which refuses it as below 1.
        const std::size_t dash = item.find('-', 1);
        int first = 0, last = 0;
        // For "12-14" this gives first 12 and last 14. A single item has no dash, both calls read
        // the same text, and the range is one long. A reversed range such as "14-12" is a fault.
        if (!number(item.substr(0, dash), first) ||
            !number(dash == std::string::npos ? item.substr(0, dash) : item.substr(dash + 1),
                    last) ||
            last < first) {
            why = s.name + ": \"" + item + "\" is not a " +
                  (s.of == ScaleOf::Capacitance ? "node number" : "record number (1, 2, ...)") +
                  " or a range of them";
            return false;
        }
        for (int v = first; v <= last; ++v) {
            // Looks through the items of earlier ranges as well, so "12-14+13" fails at 13. An
            // item listed twice would make the list ambiguous about how often its factor applies.
            if (std::find(s.items.begin(), s.items.end(), v) != s.items.end()) {
                why = s.name + ": " + std::to_string(v) + " is given twice";
                return false;
            }
            s.items.push_back(v);
        }
    }
    return true;
}

bool check_parameters(const std::vector<Parameter>& params, const std::vector<Scale>& scales,
                      const std::vector<std::string>& placeholders, std::string& why) {
    // Names of the scales. It has to be complete before the parameters are checked, since a
    // --param may name either a scale or a placeholder.
    std::set<std::string> named;
    for (const Scale& s : scales) {
        if (std::find(placeholders.begin(), placeholders.end(), s.name) != placeholders.end()) {
            why = "--scale " + s.name + ": the template has a placeholder {" + s.name + "} already";
            return false;
        }
        if (!named.insert(s.name).second) {
            why = "--scale " + s.name + " is given twice";
            return false;
        }
    }
    // Serves twice: it catches repeated parameters here, and the two loops further down use it to
    // find placeholders and scales left without a value.
    std::set<std::string> given;
    for (const Parameter& p : params) {
        if (!given.insert(p.name).second) {
            why = "--param " + p.name + " is given twice";
            return false;
        }
        if (!named.count(p.name) &&
            std::find(placeholders.begin(), placeholders.end(), p.name) == placeholders.end()) {
            why = "--param " + p.name + ": the template has no placeholder {" + p.name +
                  "} and no --scale names it";
            return false;
        }
    }
    for (const std::string& n : placeholders)
        if (!given.count(n)) {
            why = "placeholder {" + n + "} has no --param";
            return false;
        }
    for (const Scale& s : scales)
        if (!given.count(s.name)) {
            why = "--scale " + s.name + " has no --param";
            return false;
        }
    // Only reached with no parameters when there are no placeholders and no scales either;
    // otherwise a loop above has already reported the missing --param.
    if (params.empty()) {
        why = "no --param";
        return false;
    }
    return true;
}

// Writes the items in their stored order, in a form parse_scale reads back to the same list.
std::string scale_text(const Scale& s) {
    std::string t;
    for (const ScaleKind& k : kScaleKinds)
        if (k.of == s.of) t = k.word;
    // Runs of consecutive items as ranges.
    for (std::size_t i = 0; i < s.items.size();) {
        // j moves to the last item of the run that starts at i. For 12, 13, 14, 20 the first pass
        // has i = 0 and j = 2 and writes ":12-14"; the next starts at i = 3 and writes "+20".
        std::size_t j = i;
        while (j + 1 < s.items.size() && s.items[j + 1] == s.items[j] + 1) ++j;
        t += (i == 0 ? ":" : "+") + std::to_string(s.items[i]);
        if (j > i) t += "-" + std::to_string(s.items[j]);
        i = j + 1;
    }
    return t;
}

}  // namespace zef::fit
