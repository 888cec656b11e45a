/*
 * Builds validators for CLI11 that parse an option's text, return an empty string to accept it or
 * a message to refuse it, and leave the text itself unchanged.
 */
#include "cli/numbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace zef::cli {

CLI::Validator positive_real() {
    return CLI::Validator(
        [](std::string& s) -> std::string {
            errno = 0;
            char* end = nullptr;
            const double v = std::strtod(s.c_str(), &end);
            if (s.empty() || end != s.c_str() + s.size()) return "'" + s + "' is not a number";
            // strtod accepts "inf" and "nan" and turns 1e999 into infinity, so these get past the
            // syntax test and are stopped here.
            if (!std::isfinite(v)) return "'" + s + "' is not a finite number";
            if (!(v > 0.0)) return "'" + s + "' is not greater than 0";
            return {};
        },
        "POSITIVE");
}

CLI::Validator count_from(long long low) {
    return CLI::Validator(
        [low](std::string& s) -> std::string {
            const std::string range =
                "a whole number from " + std::to_string(low) + " to " + std::to_string(INT_MAX);
            errno = 0;
            char* end = nullptr;
            const long long v = std::strtoll(s.c_str(), &end, 10);
            // Text left after the digits, as in "12x" or "3.5", leaves end short of the string's
            // end.
            if (s.empty() || end != s.c_str() + s.size() || errno == ERANGE || v < low ||
                v > INT_MAX)
                return "'" + s + "' is not " + range;
            return {};
        },
        "COUNT");
}

}  // namespace zef::cli
