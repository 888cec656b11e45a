// Numeric editing.  std::to_chars gives the correctly rounded digits of the
// exact binary value and rounds exact ties to even; the rounding rule here is
// half away from zero, so an exact tie is first moved one unit in the last
// place away from zero.  Floats are widened to double without loss, so the
// same code edits both.
//
// Whether a value is an exact tie follows from its binary form alone: with
// v = m 2^q, m odd, the decimal expansion of a value with q < 0 ends at the
// digit of 10^q, and that digit is 5 (m 5^-q 10^q); an integer (q >= 0)
// ends in 5 followed by p zeros only when 5^(p+1) divides m and q = p.  So v
// lies halfway between two values whose last digit is that of 10^(p+1)
// exactly when q = p, and for p >= 0 also 5^(p+1) divides m.
#include "fortio/edit.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

namespace zef::fortio {

namespace {

std::string stars(int w) {
    return std::string(static_cast<std::size_t>(w), '*');
}

bool filled(const std::string& s) {
    return !s.empty() && s.find_first_not_of('*') == std::string::npos;
}

// The n characters at s right-justified in a field of w, or asterisks when
// they do not fit.
std::string right(const char* s, std::size_t n, int w) {
    if (static_cast<int>(n) > w) return stars(w);
    std::string out(static_cast<std::size_t>(w) - n, ' ');
    out.append(s, n);
    return out;
}

std::string right(const std::string& s, int w) {
    return right(s.data(), s.size(), w);
}

// v = odd 2^q with odd an odd integer; v finite and not zero.
void binary_form(double v, std::uint64_t& odd, int& q) {
    int e = 0;
    const double mant = std::frexp(std::fabs(v), &e);  // in [0.5, 1)
    const auto m = static_cast<std::uint64_t>(std::ldexp(mant, 53));
    const int zeros = std::countr_zero(m);
    odd = m >> zeros;
    q = e - 53 + zeros;
}

// True when v is exactly halfway between two decimals whose last digit is
// that of 10^(p+1), p being the place of the first digit dropped.
bool tie_at(double v, int p) {
    std::uint64_t odd = 0;
    int q = 0;
    binary_form(v, odd, q);
    if (q != p) return false;
    if (p < 0) return true;
    // 5^(p+1) must divide odd < 2^53 < 5^23.
    if (p + 1 > 22) return false;
    std::uint64_t f = 1;
    for (int i = 0; i <= p; ++i) f *= 5;
    return odd % f == 0;
}

double away(double v) {
    return std::nextafter(v, v > 0 ? INFINITY : -INFINITY);
}

// The digits of v in fixed form with d decimals; the buffer holds the
// largest double's 309 integer digits.
constexpr int kFixedRoom = 330;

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

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string edit_int(std::int64_t v, int w) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return right(buf, static_cast<std::size_t>(r.ptr - buf), w);
}

std::string edit_fixed(double v, int w, int d) {
    if (!std::isfinite(v)) return special(v, w);
    // The first digit dropped is that of 10^-(d+1).
    if (v != 0.0 && tie_at(v, -(d + 1))) v = away(v);
    std::string big;
    char small[kFixedRoom + 64];
    char* buf = small;
    std::size_t room = sizeof small - 1;
    if (d >= 64) {
        big.resize(static_cast<std::size_t>(kFixedRoom + d + 1));
        buf = big.data();
        room = big.size() - 1;
    }
    const auto r = std::to_chars(buf, buf + room, v, std::chars_format::fixed, d);
    if (r.ec != std::errc()) return stars(w);
    char* end = r.ptr;
    if (d == 0) *end++ = '.';  // the point is always written
    char* s = buf;
    auto n = static_cast<std::size_t>(end - s);
    if (static_cast<int>(n) > w) {
        // The 0 before the point is the first thing to go.
        const std::size_t z = (s[0] == '-') ? 1 : 0;
        if (n > z + 1 && s[z] == '0' && s[z + 1] == '.') {
            for (std::size_t i = z; i + 1 < n; ++i) s[i] = s[i + 1];
            --n;
        }
    }
    return right(s, n, w);
}

std::string edit_exp(double v, int w, int d) {
    if (!std::isfinite(v)) return special(v, w);
    const bool neg = std::signbit(v);
    // d digits after the point; no digits at all keeps the C library's
    // default of six for an omitted precision.
    const int prec = d - 1 >= 0 ? d - 1 : 6;
    // Four scratch fields, each room for the digits, a point, a sign and
    // the exponent: on the stack for the usual widths.
    const std::size_t room = static_cast<std::size_t>(std::max(d, 7)) + 16;
    char stack[4 * 64];
    std::string heap;
    char* probe = stack;
    if (4 * room > sizeof stack) {
        heap.resize(4 * room);
        probe = heap.data();
    }
    char* const digits = probe + room;
    char* const body = probe + 2 * room;
    char* const out = probe + 3 * room;
    std::size_t n = 0;
    body[n++] = '.';
    int exp10 = 0;
    if (v == 0.0) {
        for (int i = 0; i < d; ++i) body[n++] = '0';
    } else {
        double a = std::fabs(v);
        // The place of the first digit dropped, from the digits one further
        // on (exact whenever a is a tie, so its exponent is too).
        auto r = std::to_chars(probe, probe + room, a, std::chars_format::scientific, d);
        const char* e = r.ptr;
        while (*--e != 'e') {
        }
        int x = 0;
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), r.ptr, x);
        if (tie_at(a, x - d)) a = away(a);
        r = std::to_chars(digits, digits + room, a, std::chars_format::scientific, prec);
        const char* p = digits;
        for (; p < r.ptr && *p != 'e'; ++p)
            if (*p != '.') body[n++] = *p;
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, x);
        exp10 = x + 1;
    }
    const int mag = std::abs(exp10);
    if (mag > 999) return stars(w);
    if (mag <= 99) body[n++] = 'E';
    body[n++] = exp10 < 0 ? '-' : '+';
    if (mag > 99) body[n++] = static_cast<char>('0' + mag / 100);
    body[n++] = static_cast<char>('0' + mag / 10 % 10);
    body[n++] = static_cast<char>('0' + mag % 10);
    std::size_t k = 0;
    if (neg) out[k++] = '-';
    if (static_cast<int>(k + 1 + n) <= w) out[k++] = '0';
    for (std::size_t i = 0; i < n; ++i) out[k++] = body[i];
    return right(out, k, w);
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
