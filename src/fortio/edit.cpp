// Numeric editing.  The C library prints the exact decimal value of a double
// and rounds ties to even; the rounding rule here is half away from zero, so
// an exact tie is first moved one unit in the last place away from zero.
// Floats are widened to double without loss, so the same code edits both.
#include "fortio/edit.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zef::fortio {

namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w), '*'); }

bool filled(const std::string& s) { return !s.empty() && s.find_first_not_of('*') == std::string::npos; }

std::string right(const std::string& s, int w) {
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

std::string print(const char* conv, int prec, double v) {
    char buf[2048];
    int n = std::snprintf(buf, sizeof buf, conv, prec, v);
    if (n < 0) return std::string();
    if (n >= static_cast<int>(sizeof buf)) {
        std::string big(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), conv, prec, v);
        big.resize(static_cast<std::size_t>(n));
        return big;
    }
    return std::string(buf, static_cast<std::size_t>(n));
}

// Digits of the printed form after the point (fixed) or of the mantissa
// (exponent form), without the exponent.
std::string mantissa_digits(const std::string& printed) {
    std::string m;
    for (char c : printed) {
        if (c == 'e' || c == 'E') break;
        if (c >= '0' && c <= '9') m += c;
    }
    return m;
}

// True when v lies exactly halfway between two values of the given precision.
// conv is "%.*f" or "%.*e"; prec the digits kept after the point.
bool exact_tie(const char* conv, int prec, double v) {
    const std::string near = mantissa_digits(print(conv, prec + 3, v));
    if (near.size() < 3 || near.compare(near.size() - 3, 3, "500") != 0) return false;
    // The full expansion of a double ends within 1100 digits.
    const std::string full = mantissa_digits(print(conv, prec + 1100, v));
    const std::size_t keep = full.size() - 1100;
    if (full[keep] != '5') return false;
    return full.find_first_not_of('0', keep + 1) == std::string::npos;
}

double away_if_tie(const char* conv, int prec, double v) {
    if (v != 0.0 && exact_tie(conv, prec, v))
        return std::nextafter(v, v > 0 ? INFINITY : -INFINITY);
    return v;
}

std::string special(double v, int w) {
    if (std::isnan(v)) return w >= 3 ? right("NaN", w) : stars(w);
    if (v > 0) return w >= 8 ? right("Infinity", w) : w >= 3 ? right("Inf", w) : stars(w);
    return w >= 9 ? right("-Infinity", w) : w >= 4 ? right("-Inf", w) : stars(w);
}

std::string strip_blanks(std::string_view f) {
    std::string s;
    for (char c : f)
        if (c != ' ') s += c;
    return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string edit_int(std::int64_t v, int w) { return right(std::to_string(v), w); }

std::string edit_fixed(double v, int w, int d) {
    if (!std::isfinite(v)) return special(v, w);
    std::string s = print("%#.*f", d, away_if_tie("%.*f", d, v));
    if (static_cast<int>(s.size()) > w) {
        // The 0 before the point is the first thing to go.
        const std::size_t z = (s[0] == '-') ? 1 : 0;
        if (s.size() > z + 1 && s[z] == '0' && s[z + 1] == '.') s.erase(z, 1);
    }
    return right(s, w);
}

std::string edit_exp(double v, int w, int d) {
    if (!std::isfinite(v)) return special(v, w);
    const bool neg = std::signbit(v);
    std::string digits;
    int exp10 = 0;
    if (v == 0.0) {
        digits.assign(static_cast<std::size_t>(d), '0');
    } else {
        const std::string p = print("%.*e", d - 1, away_if_tie("%.*e", d - 1, std::fabs(v)));
        digits = mantissa_digits(p);
        exp10 = std::atoi(p.c_str() + p.find('e') + 1) + 1;
    }
    const int mag = std::abs(exp10);
    std::string e;
    if (mag <= 99) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "E%c%02d", exp10 < 0 ? '-' : '+', mag);
        e = buf;
    } else if (mag <= 999) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%c%03d", exp10 < 0 ? '-' : '+', mag);
        e = buf;
    } else {
        return stars(w);
    }
    const std::string body = "." + digits + e;
    const std::string sign = neg ? "-" : "";
    if (static_cast<int>(sign.size() + 1 + body.size()) <= w) return right(sign + "0" + body, w);
    return right(sign + body, w);
}

std::string edit_fixed_fit(double v, int w, int d) {
    std::string s = edit_fixed(v, w, d);
    for (int k = d - 1; k >= 0 && filled(s); --k) s = edit_fixed(v, w, k);
    for (int k = w; k >= 1 && filled(s); --k) s = edit_exp(v, w, k);
    return s;
}

std::string edit_chars(std::string_view s, int w) {
    const auto n = static_cast<int>(s.size());
    if (w >= n) return std::string(static_cast<std::size_t>(w - n), ' ') + std::string(s);
    return std::string(s.substr(0, static_cast<std::size_t>(w)));
}

bool read_int(std::string_view field, std::int32_t& out) {
    const std::string s = strip_blanks(field);
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i == s.size()) {
        if (i != 0) return false;  // a sign alone
        out = 0;
        return true;
    }
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return false;
        v = v * 10 + (s[i] - '0');
        if (v > 2147483648LL) return false;
    }
    if (neg) v = -v;
    if (v > 2147483647LL || v < -2147483648LL) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool read_real(std::string_view field, int d, float& out) {
    const std::string s = strip_blanks(field);
    std::size_t i = 0;
    std::string sign;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = (s[i++] == '-') ? "-" : "";
    std::string digits;
    long frac = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (is_digit(c)) {
            digits += c;
            if (point) ++frac;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    long exponent = 0;
    if (i < s.size()) {
        const char c = s[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            ++i;
        } else if (c != '+' && c != '-') {
            return false;
        }
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        if (i == s.size()) return false;
        for (; i < s.size(); ++i) {
            if (!is_digit(s[i])) return false;
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (eneg) exponent = -exponent;
        if (digits.empty()) return false;
    }
    if (digits.empty()) {
        // An empty field or a sign alone reads as 0; a point, signed or not,
        // as a zero of that sign, as "-0." does.
        out = (point && sign == "-") ? -0.0f : 0.0f;
        return true;
    }
    const long scale = exponent - (point ? frac : d);
    const std::string text = sign + digits + "e" + std::to_string(scale);
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (std::isinf(v)) return false;
    out = v;
    return true;
}

}  // namespace zef::fortio
