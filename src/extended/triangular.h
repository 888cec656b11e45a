// Solves with LU factors held as a dense matrix, for networks whose factors
// are so full that KLU's indexed triangular solves cost more than running
// over every entry with the vector instructions (the targets of
// solver/simd.h, chosen at run time).
//
// The factors are those of KLU, P (R\M) Q = L U, of the matrix M whose
// transpose A is the system's: A x = b is solved as x = R\P'(L'\(U'\Q'b)),
// with L and U held in one square matrix by rows, U on and above the
// diagonal (its diagonal as reciprocals, so that the sweeps multiply) and
// L (unit diagonal, not held) below it: the sweeps with U' and L' go by
// their columns, which are those rows.  Every target makes
// the same double precision operations in the same order, so the results
// do not depend on the processor.
#pragma once

#include <cstddef>
#include <vector>

namespace zef::extended {

// The rows of several sets of factors in one block of memory, each set's
// touched only when it is first made: a run's sets are many and each is a
// few hundred kilobytes, so the system is asked for large pages, which a
// first touch costs far less of than of small ones.
class HeldStore {
public:
    HeldStore() = default;
    ~HeldStore();
    HeldStore(const HeldStore&) = delete;
    HeldStore& operator=(const HeldStore&) = delete;

    // Room for `sets` sets of n unknowns, rows of `stride` entries.
    void reserve(int sets, int n);
    std::size_t stride() const { return stride_; }
    int sets() const { return sets_; }
    // The rows of set k.
    double* set(int k) const { return base_ + static_cast<std::size_t>(k) * each_; }

private:
    double* base_ = nullptr;
    std::size_t stride_ = 0, each_ = 0;
    int sets_ = 0;
};

struct HeldFactors {
    int n = 0;
    std::size_t stride = 0;     // of the rows of a
    double* a = nullptr;        // L and U by rows
    std::vector<long> in, out;  // b's entry for each row; x's entry for each row
    std::vector<double> scale;  // each row's result divided by it into x
    std::vector<double> work;   // the permuted right-hand side
    long pivoting = -1;         // the pivots the factors were made on, by their maker's count

    // Empty factors of n unknowns, their rows of `stride` entries at rows.
    void resize(int unknowns, std::size_t stride, double* rows);
    // b replaced by A's solution x.
    void solve(double* b);
};

namespace detail {
// The forward and backward sweeps on v in the permuted order.
void held_sweeps(const double* a, std::size_t stride, int n, double* v);
}  // namespace detail

}  // namespace zef::extended
