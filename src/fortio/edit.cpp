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
//
// The digits themselves come from integers where they fit: v = m 2^q scaled
// by a power of ten is a quotient of integers below 2^126, cut and then
// rounded to nearest with exact halves to even, which is by definition what
// std::to_chars gives with a precision (the exact value correctly rounded,
// as printf does).  So the text is the library's, byte for byte; values
// and precisions beyond those integers go to the library itself.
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

void stars(std::string& out, int w) {
    out.append(static_cast<std::size_t>(w), '*');
}

// The n characters at s right-justified in a field of w, or asterisks when
// they do not fit.
void right(std::string& out, const char* s, std::size_t n, int w) {
    if (static_cast<int>(n) > w) return stars(out, w);
    out.append(static_cast<std::size_t>(w) - n, ' ');
    out.append(s, n);
}

void right(std::string& out, std::string_view s, int w) {
    right(out, s.data(), s.size(), w);
}

// v = odd 2^q with odd an odd integer; v finite and not zero.  e is the
// exponent of frexp: 2^(e-1) <= |v| < 2^e.
void binary_form(double v, std::uint64_t& odd, int& q, int& e) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int q0 = -1074;  // a subnormal: m 2^-1074
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        q0 = biased - 1075;
    }
    e = static_cast<int>(std::bit_width(m)) + q0;
    const int zeros = std::countr_zero(m);
    odd = m >> zeros;
    q = q0 + zeros;
}

// True when v is exactly halfway between two decimals whose last digit is
// that of 10^(p+1), p being the place of the first digit dropped; odd and q
// are v's binary form.
bool tie_at(std::uint64_t odd, int q, int p) {
    if (q != p) return false;
    if (p < 0) return true;
    // 5^(p+1) must divide odd < 2^53 < 5^23.
    if (p + 1 > 22) return false;
    std::uint64_t f = 1;
    for (int i = 0; i <= p; ++i) f *= 5;
    return odd % f == 0;
}

bool tie_at(double v, int p) {
    std::uint64_t odd = 0;
    int q = 0, e = 0;
    binary_form(v, odd, q, e);
    return tie_at(odd, q, p);
}

// floor(n log10 2) for |n| <= 1650, the way the shortest-digits printers
// take it.
constexpr int floor_log10_pow2(int n) {
    return (n * 78913) >> 18;
}

__extension__ using u128 = unsigned __int128;

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

int bits(u128 v) {
    const auto hi = static_cast<std::uint64_t>(v >> 64);
    return static_cast<int>(hi != 0 ? 64 + std::bit_width(hi)
                                    : std::bit_width(static_cast<std::uint64_t>(v)));
}

// Exact decimal digits without the printer of the library: odd 2^q
// divided by 10^s in integers, when numerator and divisor stay below 2^126.
// trunc is the quotient cut, n the quotient rounded to nearest, an exact
// half to the even one: the rounding of std::to_chars with a precision, as
// printf rounds, on the exact binary value.
bool divide(std::uint64_t odd, int q, int s, u128& trunc, u128& n) {
    if (s > 19 || s < -19 || q > 120 || q < -120) return false;
    const int up = q > 0 ? q : 0;
    const int z = q < 0 ? -q : 0;
    const std::uint64_t ten64 = s >= 0 ? kPow10[s] : kPow10[-s];
    const auto ten_bits = static_cast<int>(std::bit_width(ten64));
    if (static_cast<int>(std::bit_width(odd)) + up + (s < 0 ? ten_bits : 0) <= 63 &&
        z + (s > 0 ? ten_bits : 0) <= 63) {
        // The same integers in 64 bits (numerator and divisor below 2^63,
        // so twice the remainder fits too).
        std::uint64_t num = odd << up;
        if (s < 0) num *= ten64;
        const std::uint64_t den = (s > 0 ? ten64 : 1) << z;
        std::uint64_t quot = num >> z;
        if (s > 0) quot /= ten64;
        trunc = quot;
        const std::uint64_t twice_rem = (num - quot * den) << 1;
        if (twice_rem > den || (twice_rem == den && (quot & 1) != 0)) ++quot;
        n = quot;
        return true;
    }
    u128 num = odd;
    const u128 ten = ten64;
    if (bits(num) + up + (s < 0 ? bits(ten) : 0) > 125) return false;
    if (z + (s > 0 ? bits(ten) : 0) > 125) return false;
    num <<= up;
    if (s < 0) num *= ten;
    const u128 den = (s > 0 ? ten : u128{1}) << z;
    u128 quot = num >> z;
    if (s > 0) {
        // A quotient in 64 bits takes the machine's own division.
        if ((quot >> 64) == 0)
            quot = static_cast<std::uint64_t>(quot) / static_cast<std::uint64_t>(ten);
        else
            quot /= ten;
    }
    trunc = quot;
    const u128 twice_rem = (num - quot * den) << 1;
    if (twice_rem > den || (twice_rem == den && (quot & 1) != 0)) ++quot;
    n = quot;
    return true;
}

// The digits std::to_chars(a, scientific, p - 1) gives for a > 0: p
// significant digits n and the decimal exponent x, or false.
bool scientific_digits(double a, int p, std::uint64_t& n, int& x) {
    if (p < 1 || p > 19) return false;
    std::uint64_t odd = 0;
    int q = 0, e = 0;
    binary_form(a, odd, q, e);
    x = floor_log10_pow2(e - 1);
    for (int tries = 0; tries < 3; ++tries) {
        // The quotient a / 10^(x - p + 1), cut, has p digits exactly when
        // 10^x <= a < 10^(x + 1).
        u128 t = 0, r = 0;
        if (!divide(odd, q, x - p + 1, t, r)) return false;
        if (t >= kPow10[p]) {
            ++x;
            continue;
        }
        if (t < kPow10[p - 1]) {
            --x;
            continue;
        }
        // Rounded up to 10^p: one digit fewer after the point moves.
        if (r == kPow10[p]) {
            r = kPow10[p - 1];
            ++x;
        }
        n = static_cast<std::uint64_t>(r);
        return true;
    }
    return false;
}

// The text std::to_chars(v, fixed, d) gives for finite v, into buf (room
// for a sign, 20 digits, a point and d digits), or nullptr.
char* fixed_digits(double v, int d, char* buf) {
    if (d > 19) return nullptr;
    u128 r = 0;
    if (v != 0.0) {
        std::uint64_t odd = 0;
        int q = 0, e = 0;
        binary_form(v, odd, q, e);
        u128 t = 0;
        if (!divide(odd, q, -d, t, r) || r >= (u128{1} << 64)) return nullptr;
    }
    const auto n = static_cast<std::uint64_t>(r);
    char* p = buf;
    if (std::signbit(v)) *p++ = '-';
    p = std::to_chars(p, p + 20, n / kPow10[d]).ptr;
    if (d > 0) {
        *p++ = '.';
        std::uint64_t f = n % kPow10[d];
        for (int i = d - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + f % 10);
            f /= 10;
        }
        p += d;
    }
    return p;
}

double away(double v) {
    return std::nextafter(v, v > 0 ? INFINITY : -INFINITY);
}

// The digits of v in fixed form with d decimals; the buffer holds the
// largest double's 309 integer digits.
constexpr int kFixedRoom = 330;

void special(std::string& out, double v, int w) {
    if (std::isnan(v)) return w >= 3 ? right(out, "NaN", w) : stars(out, w);
    if (v > 0)
        return w >= 8 ? right(out, "Infinity", w) : w >= 3 ? right(out, "Inf", w) : stars(out, w);
    return w >= 9 ? right(out, "-Infinity", w) : w >= 4 ? right(out, "-Inf", w) : stars(out, w);
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Calls fn with the field's characters, blanks left out; on the stack for
// the widths of real records.
template <class Fn>
bool without_blanks(std::string_view f, Fn fn) {
    char small[128];
    std::string big;
    char* buf = small;
    if (f.size() > sizeof small) {
        big.resize(f.size());
        buf = big.data();
    }
    std::size_t n = 0;
    for (char c : f)
        if (c != ' ') buf[n++] = c;
    return fn(std::string_view(buf, n));
}

}  // namespace

void put_int(std::string& out, std::int64_t v, int w) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    right(out, buf, static_cast<std::size_t>(r.ptr - buf), w);
}

void put_fixed(std::string& out, double v, int w, int d) {
    if (!std::isfinite(v)) return special(out, v, w);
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
    char* end = fixed_digits(v, d, buf);
    if (end == nullptr) {
        const auto r = std::to_chars(buf, buf + room, v, std::chars_format::fixed, d);
        if (r.ec != std::errc()) return stars(out, w);
        end = r.ptr;
    }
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
    right(out, s, n, w);
}

void put_exp(std::string& out, double v, int w, int d) {
    if (!std::isfinite(v)) return special(out, v, w);
    const bool neg = std::signbit(v);
    // d digits after the point; no digits at all keeps the C library's
    // default of six for an omitted precision.
    const int prec = d - 1 >= 0 ? d - 1 : 6;
    // Three scratch fields, each room for the digits, a point, a sign and
    // the exponent: on the stack for the usual widths.
    const std::size_t room = static_cast<std::size_t>(std::max(d, 7)) + 16;
    char stack[3 * 64];
    std::string heap;
    char* probe = stack;
    if (3 * room > sizeof stack) {
        heap.resize(3 * room);
        probe = heap.data();
    }
    char* const digits = probe + room;
    char* const body = probe + 2 * room;
    std::size_t n = 0;
    body[n++] = '.';
    int exp10 = 0;
    if (v == 0.0) {
        for (int i = 0; i < d; ++i) body[n++] = '0';
    } else {
        double a = std::fabs(v);
        // a is a tie only when its binary place q is that of the first digit
        // dropped, x - d, x being the decimal exponent of a written with d
        // digits after the point: floor(log10 a), or one more when those
        // digits round up to a power of ten.  From 2^(e-1) <= a < 2^e,
        // x lies in [floor((e-1) log10 2), floor(e log10 2) + 1]; with a
        // margin of one for the integer estimate of the floors, q + d
        // outside that range means no tie, no change to a, and no need of
        // the digits that find x.
        std::uint64_t odd = 0;
        int q = 0, e = 0;
        binary_form(a, odd, q, e);
        const int lo = floor_log10_pow2(e - 1) - 1;
        const int hi = floor_log10_pow2(e) + 2;
        if (q + d >= lo && q + d <= hi) {
            // The place of the first digit dropped, from the digits one
            // further on (exact whenever a is a tie, so its exponent is too).
            const auto r = std::to_chars(probe, probe + room, a, std::chars_format::scientific, d);
            const char* x_at = r.ptr;
            while (*--x_at != 'e') {
            }
            int x = 0;
            std::from_chars(x_at + 1 + (x_at[1] == '+' ? 1 : 0), r.ptr, x);
            if (tie_at(odd, q, x - d)) a = away(a);
        }
        std::uint64_t sig = 0;
        int x = 0;
        if (scientific_digits(a, prec + 1, sig, x)) {
            for (int i = prec; i >= 0; --i) {
                body[n + static_cast<std::size_t>(i)] = static_cast<char>('0' + sig % 10);
                sig /= 10;
            }
            n += static_cast<std::size_t>(prec + 1);
        } else {
            const auto r =
                std::to_chars(digits, digits + room, a, std::chars_format::scientific, prec);
            const char* p = digits;
            for (; p < r.ptr && *p != 'e'; ++p)
                if (*p != '.') body[n++] = *p;
            std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, x);
        }
        exp10 = x + 1;
    }
    const int mag = std::abs(exp10);
    if (mag > 999) return stars(out, w);
    if (mag <= 99) body[n++] = 'E';
    body[n++] = exp10 < 0 ? '-' : '+';
    if (mag > 99) body[n++] = static_cast<char>('0' + mag / 100);
    body[n++] = static_cast<char>('0' + mag / 10 % 10);
    body[n++] = static_cast<char>('0' + mag % 10);
    // The sign, and the 0 before the point when the field has room for it.
    const std::size_t k = (neg ? 1 : 0) + (static_cast<int>((neg ? 1 : 0) + 1 + n) <= w ? 1 : 0);
    if (static_cast<int>(k + n) > w) return stars(out, w);
    out.append(static_cast<std::size_t>(w) - k - n, ' ');
    if (neg) out.push_back('-');
    if (k > (neg ? 1u : 0u)) out.push_back('0');
    out.append(body, n);
}

void put_fixed_fit(std::string& out, double v, int w, int d) {
    const std::size_t at = out.size();
    auto filled = [&] {
        return out.size() > at && out.find_first_not_of('*', at) == std::string::npos;
    };
    put_fixed(out, v, w, d);
    for (int k = d - 1; k >= 0 && filled(); --k) {
        out.resize(at);
        put_fixed(out, v, w, k);
    }
    for (int k = w; k >= 1 && filled(); --k) {
        out.resize(at);
        put_exp(out, v, w, k);
    }
}

void put_chars(std::string& out, std::string_view s, int w) {
    const auto n = static_cast<int>(s.size());
    if (w >= n) {
        out.append(static_cast<std::size_t>(w - n), ' ');
        out.append(s);
    } else {
        out.append(s.substr(0, static_cast<std::size_t>(w)));
    }
}

std::string edit_int(std::int64_t v, int w) {
    std::string s;
    put_int(s, v, w);
    return s;
}

std::string edit_fixed(double v, int w, int d) {
    std::string s;
    put_fixed(s, v, w, d);
    return s;
}

std::string edit_exp(double v, int w, int d) {
    std::string s;
    put_exp(s, v, w, d);
    return s;
}

std::string edit_fixed_fit(double v, int w, int d) {
    std::string s;
    put_fixed_fit(s, v, w, d);
    return s;
}

std::string edit_chars(std::string_view s, int w) {
    std::string out;
    put_chars(out, s, w);
    return out;
}

bool read_int(std::string_view field, std::int32_t& out) {
    return without_blanks(field, [&](std::string_view s) {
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
    });
}

bool read_real(std::string_view field, int d, float& out) {
    return without_blanks(field, [&](std::string_view s) {
        // The number is converted from the text sign, digits, "e", scale:
        // room for the field's characters and the scale.
        char small[128 + 32];
        std::string big;
        char* text = small;
        if (s.size() + 32 > sizeof small) {
            big.resize(s.size() + 32);
            text = big.data();
        }
        std::size_t n = 0;
        std::size_t i = 0;
        bool minus = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
        if (minus) text[n++] = '-';
        const std::size_t first_digit = n;
        long frac = 0;
        bool point = false;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            if (is_digit(c)) {
                text[n++] = c;
                if (point) ++frac;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        const bool no_digits = n == first_digit;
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
            if (no_digits) return false;
        }
        if (no_digits) {
            // An empty field or a sign alone reads as 0; a point, signed or
            // not, as a zero of that sign, as "-0." does.
            out = (point && minus) ? -0.0f : 0.0f;
            return true;
        }
        const long scale = exponent - (point ? frac : d);
        text[n++] = 'e';
        n = static_cast<std::size_t>(std::to_chars(text + n, text + n + 24, scale).ptr - text);
        // from_chars and strtof both round the decimal value correctly to
        // nearest, ties to even; from_chars refuses a value beyond the
        // float range, which strtof gives as infinity, or zero or a
        // subnormal as rounded, so those go to strtof.
        float v = 0;
        const auto r = std::from_chars(text, text + n, v);
        if (r.ec != std::errc() || r.ptr != text + n) {
            text[n] = '\0';
            v = std::strtof(text, nullptr);
        }
        if (std::isinf(v)) return false;
        out = v;
        return true;
    });
}

}  // namespace zef::fortio
