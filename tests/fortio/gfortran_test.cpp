// Numeric editing against gfortran.  gfortran's runtime is an independent
// implementation of formatted I/O, so our fields are compared with its
// fields for the same format text: hand-picked edge cases, and thousands of
// pseudo-random values for every descriptor the program writes with.
//
// Reals go to gfortran by bit pattern (Z8, TRANSFER), so no decimal text
// stands between the two sides.  Our rounding of an exact tie is half away
// from zero; gfortran's default is to even, so its side runs with RC (round
// compatible, half away from zero), and its default is checked to differ
// from RC on exact ties only.  On input, letters other than an exponent
// letter, values beyond single precision and an exponent without a digit
// before it are errors here, where gfortran reads Inf, NaN and Q exponents,
// stores Infinity and reads "E5" as 0; and an exponent of any length reads
// here, where gfortran fails from 10000 up.  Those cases are a table of our
// own and stay out of the comparison.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fortio/units.h"
#include "support/temp_folder.h"

using namespace zef::fortio;

namespace {

// Blocks on standard input, one result line per value on standard output.
// A block is "K format", a count n, then n lines:
//   I  INTEGER (Z8), written with the format
//   R  REAL(4) (Z8) and D  REAL(8) (Z16), written with RC, then as given
//   J  a field text read into an INTEGER, S  into a REAL(4): "status value"
constexpr const char* kOracleSource = R"(program oracle
  implicit none
  character(len=1) :: kind
  character(len=64) :: fmt, rc
  character(len=80) :: text
  integer :: n, i, ios, ib
  integer(8) :: lb
  real(4) :: x
  real(8) :: y
  do
    read (*, '(A1,1X,A)', iostat=ios) kind, fmt
    if (ios /= 0) exit
    rc = '(RC,' // fmt(2:)
    read (*, *) n
    do i = 1, n
      select case (kind)
      case ('I')
        read (*, '(Z8)') ib
        write (*, fmt) ib
      case ('R')
        read (*, '(Z8)') ib
        x = transfer(ib, x)
        write (*, rc) x
        write (*, fmt) x
      case ('D')
        read (*, '(Z16)') lb
        y = transfer(lb, y)
        write (*, rc) y
        write (*, fmt) y
      case ('J')
        read (*, '(A)') text
        ib = 0
        read (text, fmt, iostat=ios) ib
        write (*, '(I1,1X,I0)') min(abs(ios), 1), ib
      case ('S')
        read (*, '(A)') text
        x = 0
        read (text, fmt, iostat=ios) x
        write (*, '(I1,1X,Z8.8)') min(abs(ios), 1), transfer(x, ib)
      end select
    end do
  end do
end program oracle
)";

// The compiled oracle in a private temporary folder, removed at exit.
class Oracle {
public:
    Oracle() {
        if (std::system("command -v gfortran >/dev/null 2>&1") != 0) {
            why_ = "gfortran is not installed";
            return;
        }
        try {
            dir_ = std::make_unique<zef::testing::TempFolder>("gfortran");
        } catch (const std::exception& e) {
            why_ = e.what();
            return;
        }
        dir_->put("oracle.f90", kOracleSource);
        const std::string cmd = "cd '" + dir_->path().string() +
                                "' && gfortran -O1 -o oracle oracle.f90 >build.log 2>&1";
        if (std::system(cmd.c_str()) != 0)
            why_ = "gfortran cannot build the oracle: " + dir_->read("build.log");
    }
    Oracle(const Oracle&) = delete;
    Oracle& operator=(const Oracle&) = delete;

    bool ready() const { return why_.empty(); }
    const std::string& why() const { return why_; }

    // Runs one request; the result lines, or none when the run failed.
    // Runs of different tags may go on at the same time.
    std::vector<std::string> run(const std::string& request, const std::string& tag = "") const {
        const std::string dir = dir_->path().string(), req = "request" + tag, out = "result" + tag;
        dir_->put(req, request);
        const std::string cmd =
            "'" + dir + "/oracle' <'" + dir + "/" + req + "' >'" + dir + "/" + out + "'";
        if (std::system(cmd.c_str()) != 0) return {};
        return dir_->lines(out);
    }

private:
    std::unique_ptr<zef::testing::TempFolder> dir_;
    std::string why_;
};

const Oracle& oracle() {
    static const Oracle o;
    return o;
}

class Gfortran : public ::testing::Test {
protected:
    void SetUp() override {
        if (!oracle().ready()) GTEST_SKIP() << oracle().why();
    }
};

// One block of a request: a kind letter, a format and the value lines.
struct Block {
    char kind;
    std::string fmt;
    std::vector<std::string> lines;
};

// Runs the blocks; for each block its result lines (two per value for R and D).
std::vector<std::vector<std::string>> ask(const std::vector<Block>& blocks,
                                          const std::string& tag = "") {
    std::string req;
    std::size_t want = 0;
    for (const Block& b : blocks) {
        req += std::string(1, b.kind) + " " + b.fmt + "\n" + std::to_string(b.lines.size()) + "\n";
        for (const std::string& l : b.lines) req += l + "\n";
        want += b.lines.size() * (b.kind == 'R' || b.kind == 'D' ? 2 : 1);
    }
    const std::vector<std::string> res = oracle().run(req, tag);
    std::vector<std::vector<std::string>> out;
    if (res.size() != want) {
        ADD_FAILURE() << "gfortran gave " << res.size() << " result lines, expected " << want;
        return out;
    }
    std::size_t k = 0;
    for (const Block& b : blocks) {
        const std::size_t n = b.lines.size() * (b.kind == 'R' || b.kind == 'D' ? 2 : 1);
        out.emplace_back(res.begin() + static_cast<std::ptrdiff_t>(k),
                         res.begin() + static_cast<std::ptrdiff_t>(k + n));
        k += n;
    }
    return out;
}

std::string hex32(std::uint32_t u) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08" PRIX32, u);
    return buf;
}

std::string hex64(std::uint64_t u) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016" PRIX64, u);
    return buf;
}

std::string show(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s (%.9g)", hex32(std::bit_cast<std::uint32_t>(v)).c_str(),
                  static_cast<double>(v));
    return buf;
}

std::string show(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s (%.17g)", hex64(std::bit_cast<std::uint64_t>(v)).c_str(), v);
    return buf;
}

// Counts the mismatches of one test and reports the first few.
class Mismatches {
public:
    void add(const std::string& line) {
        if (++count_ <= kShown) shown_ += "\n  " + line;
    }
    void report(const char* what, std::size_t total) const {
        if (count_ == 0) return;
        ADD_FAILURE() << what << ": " << count_ << " mismatches in " << total << " cases" << shown_
                      << (count_ > kShown ? "\n  ..." : "");
    }

private:
    static constexpr int kShown = 12;
    int count_ = 0;
    std::string shown_;
};

template <class T>
std::string ours(const std::string& fmt, T v) {
    const std::vector<std::string> r = write_string(FormatText::runtime(fmt), v);
    return r.size() == 1 ? r.front() : "<" + std::to_string(r.size()) + " records>";
}

// The w and d of "(Fw.d)" or "(Ew.d)".
void width_decimals(const std::string& fmt, int& w, int& d) {
    w = std::atoi(fmt.c_str() + 2);
    d = std::atoi(fmt.c_str() + fmt.find('.') + 1);
}

// True when |v| lies exactly halfway between two multiples of 10^p.  With
// |v| = M 2^e, M odd, 2|v|/10^p = M 5^-p 2^(e+1-p), an odd integer exactly
// when e + 1 = p and, for p > 0, 5^p divides M.
bool tie_at(double v, int p) {
    if (v == 0.0 || !std::isfinite(v)) return false;
    int e2 = 0;
    const double m = std::frexp(std::fabs(v), &e2);
    auto M = static_cast<std::uint64_t>(std::ldexp(m, 53));
    int e = e2 - 53;
    while (M % 2 == 0) {
        M /= 2;
        ++e;
    }
    if (e + 1 != p) return false;
    for (int k = 0; k < p; ++k) {
        if (M % 5 != 0) return false;
        M /= 5;
    }
    return true;
}

// An exact tie of the descriptor's rounding: at 10^-d for F, at the d-th
// significant digit for E.  log10 decides the decade; a tie is at least
// half a unit of the fifth digit away from a power of ten, far beyond its
// error.
bool exact_tie(const std::string& fmt, double v) {
    int w = 0, d = 0;
    width_decimals(fmt, w, d);
    if (fmt[1] == 'F') return tie_at(v, -d);
    if (v == 0.0 || !std::isfinite(v)) return false;
    const int decade = static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
    return tie_at(v, decade - d);
}

float nudge(float v, int ulps) {
    for (; ulps > 0; --ulps) v = std::nextafter(v, std::numeric_limits<float>::infinity());
    for (; ulps < 0; ++ulps) v = std::nextafter(v, -std::numeric_limits<float>::infinity());
    return v;
}

long pow10i(int n) {
    long r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

long pow5i(int n) {
    long r = 1;
    while (n-- > 0) r *= 5;
    return r;
}

// Values for one F or E descriptor: magnitudes from below the last decimal
// to beyond the field, values around the rounding boundaries, exact ties
// and their neighbours, and raw bit patterns.
std::vector<float> real_values(const std::string& fmt, std::mt19937& g) {
    int w = 0, d = 0;
    width_decimals(fmt, w, d);
    const bool fixed = fmt[1] == 'F';
    std::vector<float> v;
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> ulps(-3, 3);
    auto sign = [&](float x) { return coin(g) ? -x : x; };

    const double lo = fixed ? -d - 2 : -45.0, hi = fixed ? w - d + 0.5 : 38.5;
    std::uniform_real_distribution<double> decade(lo, hi);
    for (int i = 0; i < 1200; ++i) v.push_back(sign(static_cast<float>(std::pow(10.0, decade(g)))));

    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 100; ++i) v.push_back(std::bit_cast<float>(bits(g)));

    // Boundaries: k / 10^d and (k + 1/2) / 10^d up to the field's width for
    // F; d-digit mantissas, with 99..9 for the carries, and their halves at
    // every decade for E.
    for (int i = 0; i < 900; ++i) {
        double b = 0;
        const double half = coin(g) ? 0.5 : 0.0;
        if (fixed) {
            const auto k =
                std::floor(std::pow(10.0, std::uniform_real_distribution<double>(0, w - 1)(g)));
            b = (k + half) / std::pow(10.0, d);
        } else {
            const long top = pow10i(d);
            const long k =
                i % 4 == 0 ? top - 1 : std::uniform_int_distribution<long>(top / 10, top - 1)(g);
            const int x = std::uniform_int_distribution<int>(-44, 38)(g);
            b = (static_cast<double>(k) + half) * std::pow(10.0, x - d);
            if (!(b < FLT_MAX)) continue;
        }
        v.push_back(sign(nudge(static_cast<float>(b), ulps(g))));
    }

    // Exact ties: for F, m / 2^(d+1) with m odd.  For E, with the tie
    // (k + 1/2) 10^p of a d-digit k: m 2^(p-1) with m 5^-p = 2k + 1 for
    // p <= 0, (2k + 1) 5^p 2^(p-1) for p > 0.
    const long lo2 = 2 * pow10i(d - 1) + 1, hi2 = 2 * pow10i(d) - 1;  // 2k + 1
    for (int found = 0, tries = 0; found < 500 && tries < 20000; ++tries) {
        double t = 0;
        if (fixed) {
            const int b = std::uniform_int_distribution<int>(1, 24)(g);
            const auto m = std::uniform_int_distribution<long>(0, (1L << (b - 1)) - 1)(g) * 2 + 1;
            t = std::ldexp(static_cast<double>(m), -(d + 1));
        } else {
            const int p = std::uniform_int_distribution<int>(-10, 6)(g);
            if (p <= 0) {
                const long f = pow5i(-p);
                long mlo = (lo2 + f - 1) / f;
                const long mhi = hi2 / f;
                if (mlo % 2 == 0) ++mlo;
                if (mlo > mhi) continue;
                const long m = mlo + 2 * std::uniform_int_distribution<long>(0, (mhi - mlo) / 2)(g);
                t = std::ldexp(static_cast<double>(m), p - 1);
            } else {
                const long k2 =
                    lo2 + 2 * std::uniform_int_distribution<long>(0, (hi2 - lo2) / 2)(g);
                const long n = k2 * pow5i(p);
                if (n >= (1L << 24)) continue;
                t = std::ldexp(static_cast<double>(n), p - 1);
            }
        }
        const float tie = sign(static_cast<float>(t));
        v.push_back(tie);
        v.push_back(nudge(tie, 1));
        v.push_back(nudge(tie, -1));
        ++found;
    }
    return v;
}

std::vector<std::int32_t> int_values(std::mt19937& g) {
    std::vector<std::int32_t> v;
    std::uniform_int_distribution<int> size(0, 31);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 2500; ++i) {
        const int b = size(g);
        const std::uint32_t u = b == 0 ? 0 : bits(g) >> (32 - b);
        const auto x = static_cast<std::int32_t>(u);
        v.push_back(bits(g) % 2 ? -x : x);
    }
    return v;
}

// Compares one block of real values: ours against gfortran's RC field, and
// gfortran's default against its RC field off the exact ties.
template <class T>
void compare_reals(const std::string& fmt, const std::vector<T>& values,
                   const std::vector<std::string>& res, Mismatches& bad, int& tie_differences) {
    for (std::size_t i = 0; i < values.size() && 2 * i + 1 < res.size(); ++i) {
        const T v = values[i];
        const std::string& rc = res[2 * i];
        const std::string& def = res[2 * i + 1];
        const std::string mine = ours(fmt, v);
        if (mine != rc)
            bad.add(fmt + " " + show(v) + ": ours [" + mine + "] gfortran [" + rc + "]");
        if (def != rc) {
            if (exact_tie(fmt, static_cast<double>(v)))
                ++tie_differences;
            else
                bad.add(fmt + " " + show(v) + ": gfortran default [" + def + "] differs from RC [" +
                        rc + "] off a tie");
        }
    }
}

std::string bits_line(float v) {
    return hex32(std::bit_cast<std::uint32_t>(v));
}
std::string bits_line(double v) {
    return hex64(std::bit_cast<std::uint64_t>(v));
}
std::string bits_line(std::int32_t v) {
    return hex32(static_cast<std::uint32_t>(v));
}

const char* const kIntFormats[] = {"(I1)", "(I2)", "(I3)",  "(I4)",
                                   "(I5)", "(I6)", "(I10)", "(I12)"};

const char* const kRealFormats[] = {
    "(F4.2)",  "(F5.1)",  "(F5.2)",  "(F5.3)",  "(F6.1)",  "(F6.2)",  "(F6.3)",
    "(F7.1)",  "(F7.2)",  "(F7.3)",  "(F7.4)",  "(F7.5)",  "(F8.3)",  "(F9.3)",
    "(F9.4)",  "(F10.2)", "(F10.3)", "(F10.4)", "(F10.5)", "(F12.2)", "(F12.4)",
    "(F14.4)", "(E9.1)",  "(E10.3)", "(E10.4)", "(E10.5)", "(E11.4)", "(E12.5)"};

const char* const kReadRealFormats[] = {"(F10.3)", "(E10.3)", "(F10.0)", "(E10.4)"};
const char* const kReadIntFormats[] = {"(I5)", "(I10)", "(BN,I5)"};

bool is_inf_bits(std::uint32_t u) {
    return (u & 0x7FFFFFFFu) == 0x7F800000u;
}

// Our reading of one field: ok and the value's bits.
struct Read {
    bool ok;
    std::uint32_t bits;
};

Read ours_read(const std::string& text, const std::string& fmt, bool integer) {
    if (integer) {
        std::int32_t i = 0;
        const bool ok = read_string(text, FormatText::runtime(fmt), i).ok();
        return {ok, static_cast<std::uint32_t>(i)};
    }
    float x = 0;
    const bool ok = read_string(text, FormatText::runtime(fmt), x).ok();
    return {ok, std::bit_cast<std::uint32_t>(x)};
}

Read gfortran_read(const std::string& line, bool integer) {
    const bool ok = line.size() > 2 && line[0] == '0';
    if (!ok) return {false, 0};
    const std::string value = line.substr(2);
    if (integer) return {true, static_cast<std::uint32_t>(std::stol(value))};
    return {true, static_cast<std::uint32_t>(std::stoul(value, nullptr, 16))};
}

// The field width of "(F10.3)", "(BN,I5)".
std::size_t field_width(const std::string& fmt) {
    return static_cast<std::size_t>(std::atoi(fmt.c_str() + fmt.find_last_of("IFE") + 1));
}

// "E5", "+-1", ".E5": an exponent with no digit before it.
bool exponent_without_mantissa(const std::string& field) {
    std::string s;
    for (char c : field)
        if (c != ' ') s += c;
    std::size_t i = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    bool digit = false;
    for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.'); ++i)
        digit = digit || s[i] != '.';
    return !digit && i < s.size() &&
           std::string_view("EeDd+-").find(s[i]) != std::string_view::npos;
}

// Compares the reading of texts under every input format.  gfortran ends
// an internal record at its last non-blank, which changes a field that
// ends in blanks ("  -  " reads 0 when more text follows it, fails when
// not), so each text is cut to the field: the columns beyond it must not
// count.  Where gfortran reads an exponent without a mantissa as 0 or
// stores Infinity, our answer is an error.
void compare_reads(const std::vector<std::string>& texts, Mismatches& bad, std::size_t& total) {
    std::vector<Block> blocks;
    for (const char* f : kReadRealFormats) blocks.push_back({'S', f, {}});
    for (const char* f : kReadIntFormats) blocks.push_back({'J', f, {}});
    for (Block& b : blocks)
        for (const std::string& t : texts)
            b.lines.push_back(t.substr(0, std::min(t.size(), field_width(b.fmt))));
    const auto res = ask(blocks);
    for (std::size_t b = 0; b < res.size(); ++b) {
        const bool integer = blocks[b].kind == 'J';
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ++total;
            const std::string& field = blocks[b].lines[i];
            const Read mine = ours_read(field, blocks[b].fmt, integer);
            Read want = gfortran_read(res[b][i], integer);
            if (!integer && want.ok && (is_inf_bits(want.bits) || exponent_without_mantissa(field)))
                want = {false, 0};
            if (mine.ok == want.ok && (!mine.ok || mine.bits == want.bits)) continue;
            auto side = [](const Read& r) {
                return r.ok ? "ok " + hex32(r.bits) : std::string("error");
            };
            bad.add(blocks[b].fmt + " [" + field + "]: ours " + side(mine) + ", gfortran " +
                    side(want));
        }
    }
}

}  // namespace

TEST_F(Gfortran, WritesEdgeCases) {
    struct Case {
        const char* fmt;
        double v;
        bool dbl;  // REAL(8) on both sides; otherwise the value as a float
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"(F5.2)", 0.125, false},
        {"(F5.2)", -0.125, false},
        {"(F5.2)", 0.375, false},
        {"(F4.2)", 0.625, false},
        {"(F3.0)", 2.5, false},
        {"(F3.0)", -2.5, false},
        {"(F3.0)", 0.5, false},
        {"(F3.0)", 1.5, false},
        {"(F5.1)", 0.25, false},
        {"(F5.1)", 0.05, false},
        {"(F7.5)", 0.000005, false},
        {"(F5.2)", 0.0, false},
        {"(F5.2)", -0.0, false},
        {"(F5.2)", -0.001, false},
        {"(F4.2)", 0.5, false},
        {"(F4.2)", -0.5, false},
        {"(F5.3)", -0.5, false},
        {"(F4.2)", 9.995, false},
        {"(F4.2)", 9.996, false},
        {"(F4.2)", 0.996, false},
        {"(F4.2)", -0.996, false},
        {"(F4.2)", -0.994, false},
        {"(F5.2)", 99.995, false},
        {"(F5.2)", 100.0, false},
        {"(F5.2)", -10.0, false},
        {"(F5.2)", -9.99, false},
        {"(F10.3)", 1e6, false},
        {"(F10.3)", 999999.9, false},
        {"(F14.4)", 1e9, false},
        {"(F14.4)", -FLT_MAX, false},
        {"(F12.2)", 16777217.0, false},
        {"(E10.3)", 0.0, false},
        {"(E10.3)", -0.0, false},
        {"(E9.1)", -0.0, false},
        {"(E10.3)", 0.5, false},
        {"(E10.4)", 0.5, false},
        {"(E10.4)", -0.5, false},
        {"(E10.5)", 1.0, false},
        {"(E10.5)", -1.0, false},
        {"(E9.1)", -1e-10, false},
        {"(E9.1)", 0.95, false},
        {"(E9.1)", 0.25, false},
        {"(E10.3)", 9.9996, false},
        {"(E10.3)", -9.9996, false},
        {"(E10.3)", 0.1875, false},
        {"(E10.3)", 0.3125, false},
        {"(E10.3)", 124.5, false},
        {"(E11.4)", 99995.0, false},
        {"(E12.5)", 0.0, false},
        {"(E10.3)", FLT_MAX, false},
        {"(E10.3)", FLT_MIN, false},
        {"(E10.3)", 1.4e-45, false},
        {"(E10.3)", -1.4e-45, false},
        {"(E10.3)", 1e100, true},
        {"(E10.3)", 1e-100, true},
        {"(E10.3)", 1e-101, true},
        {"(E10.3)", 1e300, true},
        {"(E10.3)", -1e300, true},
        {"(E9.1)", -1e300, true},
        {"(E10.4)", -1e300, true},
        {"(E10.3)", 1e99, true},
        {"(E10.3)", 9.9996e98, true},
        {"(E10.3)", 9.9996e99, true},
        {"(E10.3)", 9.9996e-100, true},
        {"(E12.5)", -2.2250738585072014e-308, true},
        {"(E10.3)", 4.9e-324, true},
        {"(F5.2)", inf, false},
        {"(F5.2)", -inf, false},
        {"(F4.2)", -inf, false},
        {"(F8.3)", inf, false},
        {"(F8.3)", -inf, false},
        {"(E9.1)", -inf, false},
        {"(E10.3)", inf, false},
        {"(F4.2)", nan, false},
        {"(E10.3)", -nan, false},
        {"(F3.0)", nan, false},
        {"(F3.0)", -inf, false},
    };
    std::vector<Block> blocks;
    for (const Case& c : cases)
        blocks.push_back({c.dbl ? 'D' : 'R',
                          c.fmt,
                          {c.dbl ? bits_line(c.v) : bits_line(static_cast<float>(c.v))}});
    const auto res = ask(blocks);
    ASSERT_EQ(res.size(), std::size(cases));
    Mismatches bad;
    int tie_differences = 0;
    for (std::size_t i = 0; i < res.size(); ++i) {
        const Case& c = cases[i];
        if (c.dbl)
            compare_reals(c.fmt, std::vector<double>{c.v}, res[i], bad, tie_differences);
        else
            compare_reals(c.fmt, std::vector<float>{static_cast<float>(c.v)}, res[i], bad,
                          tie_differences);
    }

    const std::int32_t ints[] = {0,      1,      -1,      9,         -9,       10,    -10,
                                 99,     -99,    100,     9999,      -9999,    99999, -99999,
                                 100000, 999999, -999999, INT32_MAX, INT32_MIN};
    std::vector<Block> iblocks;
    for (const char* f : kIntFormats) {
        Block b{'I', f, {}};
        for (std::int32_t v : ints) b.lines.push_back(bits_line(v));
        iblocks.push_back(b);
    }
    const auto ires = ask(iblocks);
    ASSERT_EQ(ires.size(), iblocks.size());
    for (std::size_t b = 0; b < ires.size(); ++b) {
        for (std::size_t i = 0; i < std::size(ints); ++i) {
            const std::string mine = ours(iblocks[b].fmt, ints[i]);
            if (mine != ires[b][i])
                bad.add(iblocks[b].fmt + " " + std::to_string(ints[i]) + ": ours [" + mine +
                        "] gfortran [" + ires[b][i] + "]");
        }
    }
    bad.report("hand-picked output", std::size(cases) + std::size(ints) * iblocks.size());
}

TEST_F(Gfortran, WritesRandomIntegers) {
    std::mt19937 g(20240611);
    std::vector<Block> blocks;
    std::vector<std::vector<std::int32_t>> values;
    for (const char* f : kIntFormats) {
        values.push_back(int_values(g));
        Block b{'I', f, {}};
        for (std::int32_t v : values.back()) b.lines.push_back(bits_line(v));
        blocks.push_back(b);
    }
    const auto res = ask(blocks);
    ASSERT_EQ(res.size(), blocks.size());
    Mismatches bad;
    std::size_t total = 0;
    for (std::size_t b = 0; b < res.size(); ++b) {
        for (std::size_t i = 0; i < values[b].size(); ++i, ++total) {
            const std::int32_t v = values[b][i];
            const std::string mine = ours(blocks[b].fmt, v);
            if (mine != res[b][i])
                bad.add(blocks[b].fmt + " " + std::to_string(v) + ": ours [" + mine +
                        "] gfortran [" + res[b][i] + "]");
        }
    }
    bad.report("integer output", total);
}

TEST_F(Gfortran, WritesRandomReals) {
    std::mt19937 g(19650301);
    std::vector<Block> blocks;
    std::vector<std::vector<float>> values;
    for (const char* f : kRealFormats) {
        values.push_back(real_values(f, g));
        Block b{'R', f, {}};
        for (float v : values.back()) b.lines.push_back(bits_line(v));
        blocks.push_back(b);
    }
    const auto res = ask(blocks);
    ASSERT_EQ(res.size(), blocks.size());
    Mismatches bad;
    std::size_t total = 0;
    int tie_differences = 0;
    for (std::size_t b = 0; b < res.size(); ++b) {
        compare_reals(blocks[b].fmt, values[b], res[b], bad, tie_differences);
        total += values[b].size();
    }
    bad.report("real output", total);
    // The ties are in the sample: rounding them away from zero matters.
    EXPECT_GT(tie_differences, 0);
}

// The number of values per descriptor of WritesSampledValues:
// ZEF_GFORTRAN_SAMPLES, 100000 when it is not set.  A full check runs
// 10000000 (a few minutes on several cores).
std::size_t sample_count() {
    const char* env = std::getenv("ZEF_GFORTRAN_SAMPLES");
    if (env == nullptr || *env == '\0') return 100000;
    return static_cast<std::size_t>(std::strtoull(env, nullptr, 10));
}

// Every I, F and E descriptor on sample_count() values drawn as the random
// tests draw them (magnitudes across the field, rounding boundaries, exact
// ties and their neighbours, raw bit patterns), in blocks, the descriptors
// shared out among a few threads, each with its own oracle files.
TEST_F(Gfortran, WritesSampledValues) {
    const std::size_t want = sample_count();
    constexpr std::size_t kBlock = 200000;
    std::vector<std::string> fmts(std::begin(kRealFormats), std::end(kRealFormats));
    const std::size_t nreal = fmts.size();
    fmts.insert(fmts.end(), std::begin(kIntFormats), std::end(kIntFormats));
    struct Outcome {
        Mismatches bad;
        std::size_t total = 0;
        int ties = 0;
    };
    std::vector<Outcome> outcome(fmts.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t f; (f = next++) < fmts.size();) {
            const std::string& fmt = fmts[f];
            const bool real = f < nreal;
            std::mt19937 g(static_cast<std::uint32_t>(1000 + f));
            const std::string tag = "." + std::to_string(f);
            Outcome& o = outcome[f];
            while (o.total < want) {
                const std::size_t n = std::min(kBlock, want - o.total);
                Block b{real ? 'R' : 'I', fmt, {}};
                std::vector<float> rv;
                std::vector<std::int32_t> iv;
                while ((real ? rv.size() : iv.size()) < n) {
                    if (real) {
                        const std::vector<float> more = real_values(fmt, g);
                        rv.insert(rv.end(), more.begin(), more.end());
                    } else {
                        const std::vector<std::int32_t> more = int_values(g);
                        iv.insert(iv.end(), more.begin(), more.end());
                    }
                }
                rv.resize(real ? n : 0);
                iv.resize(real ? 0 : n);
                for (float v : rv) b.lines.push_back(bits_line(v));
                for (std::int32_t v : iv) b.lines.push_back(bits_line(v));
                const auto res = ask({b}, tag);
                if (res.size() != 1) return;
                if (real) {
                    compare_reals(fmt, rv, res[0], o.bad, o.ties);
                } else {
                    for (std::size_t i = 0; i < iv.size(); ++i) {
                        const std::string mine = ours(fmt, iv[i]);
                        if (mine != res[0][i])
                            o.bad.add(fmt + " " + std::to_string(iv[i]) + ": ours [" + mine +
                                      "] gfortran [" + res[0][i] + "]");
                    }
                }
                o.total += n;
            }
        }
    };
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency() / 2));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    std::size_t total = 0;
    for (std::size_t f = 0; f < fmts.size(); ++f) {
        SCOPED_TRACE(fmts[f]);
        EXPECT_EQ(outcome[f].total, want);
        outcome[f].bad.report("sampled output", outcome[f].total);
        total += outcome[f].total;
        if (f < nreal && want >= 10000) EXPECT_GT(outcome[f].ties, 0);
    }
    std::printf("[ sampled  ] %zu values per descriptor, %zu descriptors, %zu values\n", want,
                fmts.size(), total);
}

TEST_F(Gfortran, ReadsEdgeCases) {
    const std::vector<std::string> texts = {
        "",           "          ", "    1",      "1    ",      "1 2",       " 1 2 . 5",
        "100",        "-100",       "+100",       "1.5",        "-1.5",      "+1.5",
        ".5",         "5.",         "-.5",        "1.5E3",      "1.5e3",     "1.5D3",
        "1.5d-3",     "1.5E+3",     "1.5+3",      "1.5-3",      "15-1",      "25E1",
        "1.5E 3",     "1.5 E3",     "1.5E3 ",     "  -1.5E-3 ", "- 1.5",     "-",
        "+",          ".",          "-.",         "+.",         "- .",       "1..5",
        "1.5.",       "1,5",        "1.5E",       "1.5E+",      "1.5+",      "1.5e3e",
        "1.5ee3",     "1.5E+-3",    "x",          "1x",         "--1",       "1-",
        "0001",       "-0",         "-0.0",       "00000",      "99999",     "-9999",
        "2147483647", "2147483648", "-214748364", "9999999999", "1.0E38",    "3.4E38",
        "1.0E-38",    "1.0E-45",    "1.0E-46",    "1.0E-50",    "123456789", "1234567890",
        "0.1",        "-0.000",     "1 0",        "16777217",   ".16777217", "1.5E3 4",
        "1.5E-3 4",   "1e-40",      "-0E5",       "0.E0",       "1.e1",      "12345678901",
    };
    Mismatches bad;
    std::size_t total = 0;
    compare_reads(texts, bad, total);
    bad.report("hand-picked field input", total);
}

TEST_F(Gfortran, ReadsRandomTexts) {
    std::mt19937 g(4711);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
    auto digits = [&](int n) {
        std::string s;
        for (int k = 0; k < n; ++k) {
            s += static_cast<char>('0' + pick(0, 9));
            if (pick(0, 9) == 0) s += ' ';
        }
        return s;
    };
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        std::string s(static_cast<std::size_t>(pick(0, 3)), ' ');
        const int sign = pick(0, 2);
        if (sign) s += sign == 1 ? '+' : '-';
        if (pick(0, 5) == 0) s += ' ';
        // A junk sign or letter can start an exponent: at most three
        // digits follow it, within gfortran's exponent range.
        const bool junk = pick(0, 19) == 0;
        const int n = pick(0, junk ? 3 : 7);
        const int point = pick(0, 2) == 0 ? -1 : pick(0, n);
        std::string m = digits(n);
        if (point >= 0) m.insert(std::min(m.size(), static_cast<std::size_t>(point)), ".");
        s += m;
        if (pick(0, 4) < 2) {
            if (n == 0) s += digits(1);
            const char* letters[] = {"E", "e", "D", "d", "", "E ", " E"};
            const std::string letter = letters[pick(0, 6)];
            s += letter;
            const int esign = letter.empty() ? pick(1, 2) : pick(0, 2);
            if (esign) s += esign == 1 ? '+' : '-';
            s += digits(pick(1, pick(0, 3) == 0 ? 3 : 2));
        }
        s.append(static_cast<std::size_t>(pick(0, 2)), ' ');
        if (junk) {
            const char stray[] = {'.', '+', '-', 'E', ',', 'x', 'D'};
            s.insert(static_cast<std::size_t>(pick(0, static_cast<int>(s.size()))), 1,
                     stray[pick(0, 6)]);
        }
        texts.push_back(s);
    }
    for (int i = 0; i < 2000; ++i) {
        std::string s(static_cast<std::size_t>(pick(0, 2)), ' ');
        const int sign = pick(0, 2);
        if (sign) s += sign == 1 ? '+' : '-';
        s += i % 4 == 0 ? (pick(0, 1) ? "214748364" : "99999") + digits(pick(0, 1))
                        : digits(pick(1, 10));
        s.append(static_cast<std::size_t>(pick(0, 2)), ' ');
        texts.push_back(s);
    }
    Mismatches bad;
    std::size_t total = 0;
    compare_reads(texts, bad, total);
    bad.report("random field input", total);
}

// Our rules where gfortran reads otherwise: only an exponent letter E or D
// is a letter in a number, a value beyond single precision is an error, an
// exponent follows a mantissa with a digit, and an exponent of any length
// reads (a value that underflows is zero).
TEST(FieldInput, WhereGfortranDiffers) {
    struct Case {
        const char* text;
        const char* fmt;
        bool ok;
        float want;
    };
    const Case cases[] = {
        {"inf", "(F10.3)", false, 0},     {"-Infinity", "(F10.3)", false, 0},
        {"NaN", "(E10.3)", false, 0},     {"1.5Q3", "(F10.3)", false, 0},
        {"1.5q3", "(E10.3)", false, 0},   {"3.5E38", "(F10.3)", false, 0},
        {"-1.0E39", "(E10.3)", false, 0}, {"1.0D39", "(F10.0)", false, 0},
        {"1E42", "(F10.3)", false, 0},    {"E5", "(F10.3)", false, 0},
        {"-E5", "(E10.3)", false, 0},     {".E5", "(F10.3)", false, 0},
        {"+-1", "(F10.3)", false, 0},     {"1E-99999", "(F10.3)", true, 0},
        {"0E99999", "(E10.3)", true, 0},
    };
    std::vector<Block> blocks;
    for (const Case& c : cases) blocks.push_back({'S', c.fmt, {c.text}});
    const auto res = oracle().ready() ? ask(blocks) : std::vector<std::vector<std::string>>{};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.fmt) + " [" + c.text + "]");
        const Read mine = ours_read(c.text, c.fmt, false);
        EXPECT_EQ(mine.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(mine.bits, std::bit_cast<std::uint32_t>(c.want));
        }
        if (i < res.size()) {
            const Read theirs = gfortran_read(res[i][0], false);
            EXPECT_TRUE(theirs.ok != mine.ok || theirs.bits != mine.bits)
                << "gfortran reads it the same";
        }
    }
}
