// The vector unit the solvers' vector code runs on.
//
// The inversion, the floating-node search and the explicit step's blocks
// are built once for each target below (with Highway, where it was found
// when the program was built) and one of them is chosen when the program
// first needs it: the widest the processor has, or the one the environment
// variable ZEF_SIMD names (avx512, avx2, sse4 or portable), so that every
// target can be run and timed on one machine.  Every target makes the same
// single precision operations on the same values in the same order, so the
// results are the same to the bit on all of them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zef::solver::simd {

// Widest first; kPortable is plain C++ with no vector instructions of the
// processor's own.
enum Target : int { kAvx512, kAvx2, kSse4, kPortable, kTargets };

// The name ZEF_SIMD gives a target.
const char* name(Target t);

// The targets this build has and this processor runs, widest first.
std::vector<Target> available();

// The target in use: on the first call, ZEF_SIMD's or the widest available
// (a value ZEF_SIMD cannot have there ends the program with its message).
Target chosen();

// Makes `want` (a name, or "" for the widest) the target in use.  Returns
// "" or, leaving the choice as it was, why it cannot be.
std::string choose(std::string_view want);

// choose() with ZEF_SIMD's value, if it is set.
std::string choose_from_environment();

}  // namespace zef::solver::simd
