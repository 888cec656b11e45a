// Field editing: one value to or from the characters of one field.
//
// Output: Iw right-justified with a minus sign only; Fw.d rounded to d
// decimals, half away from zero on the exact binary value; Ew.d as sign, a 0
// before the point only when the field has a column to spare, the point, d
// digits and the exponent (E, sign and two digits, or sign and three digits
// without the E from 100 up).  A value that does not fit fills its field
// with asterisks.  Negative values that round to zero keep their minus sign.
//
// Input: blanks anywhere in a numeric field are ignored and an all-blank field
// is 0; a real field without a decimal point has d implied decimals; the
// exponent, after at least one digit, is E or D with an optionally signed
// integer, or a signed integer alone.  Anything else, an integer beyond 32
// bits or a real beyond single precision, is a conversion error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zef::fortio {

std::string edit_int(std::int64_t v, int w);
std::string edit_fixed(double v, int w, int d);
std::string edit_exp(double v, int w, int d);

// Fw.d for a file that programs read back: the Fw.d text when the value fits,
// otherwise the same width with the most decimals that fit, otherwise Ew.k
// with the most digits k that fit.  A reader's F field takes the explicit
// point or exponent as written.  Values that fit Fw.d are unchanged.
std::string edit_fixed_fit(double v, int w, int d);

// Character output: w > length right-justifies, w < length keeps the first w.
std::string edit_chars(std::string_view s, int w);

// The same edits appended to out: the record writer puts each field straight
// into the record it builds.
void put_int(std::string& out, std::int64_t v, int w);
void put_fixed(std::string& out, double v, int w, int d);
void put_exp(std::string& out, double v, int w, int d);
void put_fixed_fit(std::string& out, double v, int w, int d);
void put_chars(std::string& out, std::string_view s, int w);

bool read_int(std::string_view field, std::int32_t& out);
bool read_real(std::string_view field, int d, float& out);

}  // namespace zef::fortio
