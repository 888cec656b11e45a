/*
 * Turns a comma-separated list into node ranges, stopping at the first bad item with its reason;
 * ranges parsed before it stay in the vector.
 */
#include "cli/ranges.h"

#include <cctype>

namespace zef::cli {

namespace {

bool number(const std::string& s, int& v) {
    // Five digits at most keep the value well inside an int.
    if (s.empty() || s.size() > 5) return false;
    v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    return v >= 1;
}

}  // namespace

bool parse_ranges(const std::string& text, std::vector<NodeRange>& ranges, std::string& why) {
    ranges.clear();
    std::size_t pos = 0;
    while (true) {
        std::size_t end = text.find(',', pos);
        const std::string item =
            text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        NodeRange r;
        const std::size_t dash = item.find('-');
        // A single number is read into both ends, so "20" gives 20 to 20. In "1-2-3" the second
        // part is "2-3", which fails on its dash.
        const bool ok = dash == std::string::npos ? number(item, r.low) && number(item, r.high)
                                                  : number(item.substr(0, dash), r.low) &&
                                                        number(item.substr(dash + 1), r.high);
        if (!ok) {
            why = "\"" + item +
                  "\" is not a node number or a range LOW-HIGH of node numbers 1 to 99999";
            return false;
        }
        if (r.high < r.low) {
            why = "in \"" + item + "\" the first node is above the last";
            return false;
        }
        ranges.push_back(r);
        if (end == std::string::npos) return true;
        // After a trailing comma the next item is empty and is refused.
        pos = end + 1;
    }
}

}  // namespace zef::cli
