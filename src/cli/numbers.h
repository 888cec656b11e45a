// The checks of the command line's number options, with messages a person
// reads: a real option takes a finite number (never NaN or infinity), a
// count takes a whole number in the range of its kind.
#pragma once

#include <CLI/CLI.hpp>

namespace zef::cli {

// A finite real number greater than 0.
CLI::Validator positive_real();

// A whole number from low to the largest int.
CLI::Validator count_from(long long low);

}  // namespace zef::cli
