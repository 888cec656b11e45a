// Solves with LU factors held as a dense matrix, for networks whose factors
// are so full that KLU's indexed triangular solves cost more than running
// over every entry with the vector instructions (the targets of
// solver/simd.h, chosen at run time).
//
// The factors are those of KLU, P (R\M) Q = L U, of the matrix M whose
// transpose A is the system's: A x = b is solved as x = R\P'(L'\(U'\Q'b)),
// with U' and L' held in one square matrix by rows, U' on and below the
// diagonal (its diagonal as reciprocals, so that the sweeps multiply) and
// L' (unit diagonal, not held) above it.  Every target makes
// the same double precision operations in the same order, so the results
// do not depend on the processor.
#pragma once

#include <cstddef>
#include <vector>

namespace zef::extended {

struct HeldFactors {
    int n = 0;
    std::size_t stride = 0;     // of the rows of a
    std::vector<double> a;      // U' and L' by rows
    std::vector<long> in, out;  // b's entry for each row; x's entry for each row
    std::vector<double> scale;  // each row's result divided by it into x
    std::vector<double> work;   // the permuted right-hand side

    // Empty factors of n unknowns.
    void resize(int unknowns);
    // b replaced by A's solution x.
    void solve(double* b);
};

namespace detail {
// The forward and backward sweeps on v in the permuted order.
void held_sweeps(const double* a, std::size_t stride, int n, double* v);
}  // namespace detail

}  // namespace zef::extended
