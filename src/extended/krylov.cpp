// The choice of the Newton steady state's linear solver and the incomplete
// LU that preconditions GMRES.  See krylov.h.
#include "extended/krylov.h"

#include <cmath>

namespace zef::extended {

namespace {

// Automatic choice leaves KLU only when both limits are passed. A Jacobian of 1000 entries whose
// factors need 25000 is over 20 times, but at 2E6 operations it stays with the sparse LU.
constexpr double kFill = 20.0;
constexpr double kFlops = 1.0E8;

}  // namespace

const char* linear_name(Linear l) {
    switch (l) {
        case Linear::dense: return "DENSE LU";
        case Linear::krylov: return "GMRES WITH INCOMPLETE LU";
        default: return "SPARSE LU (KLU)";
    }
}

// With keep given, the caller owns the analysis and must free it. An empty network or a failed
// analysis leaves *keep untouched, so it has to be set beforehand.
FillEstimate estimate_fill(const Network& net, klu_l_symbolic** keep) {
    FillEstimate e;
    const auto& rows = net.row_start();
    const auto& cols = net.columns();
    e.matrix = static_cast<double>(cols.size());
    const long n = net.unknowns();
    if (n == 0) return e;
    // The pattern is symmetric, so its rows serve as KLU's columns.
    std::vector<SuiteSparse_long> p(rows.begin(), rows.end()), i(cols.begin(), cols.end());
    klu_l_common common;
    klu_l_defaults(&common);
    // 0 selects AMD, the ordering for which KLU fills in the lnz, unz and est_flops read below.
    common.ordering = 0;
    klu_l_symbolic* s = klu_l_analyze(n, p.data(), i.data(), &common);
    if (s == nullptr) {
        // No analysis (out of memory): the factors are taken to be too large.
        e.factors = e.flops = HUGE_VAL;
        return e;
    }
    e.factors = s->lnz + s->unz;
    e.flops = s->est_flops;
    if (keep != nullptr)
        *keep = s;
    else
        klu_l_free_symbolic(&s, &common);
    return e;
}

Linear choose_linear(const Network& net, Linear asked, FillEstimate& estimate,
                     klu_l_symbolic** keep) {
    // Made even when a solver was asked for, since the caller also gets the estimate and the
    // analysis.
    estimate = estimate_fill(net, keep);
    if (asked != Linear::automatic) return asked;
    return estimate.factors > kFill * estimate.matrix && estimate.flops > kFlops ? Linear::krylov
                                                                                 : Linear::sparse;
}

IncompleteLU::IncompleteLU(const std::vector<long>& rows, const std::vector<long>& cols)
    : rows_(rows), cols_(cols), lu_(cols.size()) {
    const std::size_t n = rows.size() - 1;
    diag_.assign(n, -1);
    // Maps a column to its position in the row being factored, -1 where that row has no entry.
    at_.assign(n, -1);
    for (std::size_t r = 0; r < n; ++r)
        for (long p = rows[r]; p < rows[r + 1]; ++p)
            if (cols[static_cast<std::size_t>(p)] == static_cast<long>(r)) diag_[r] = p;
}

// The columns of each row must ascend: the elimination stops at the first one not left of the
// diagonal, and what follows the diagonal is taken as U.
bool IncompleteLU::factor(const double* values) {
    const std::size_t n = diag_.size();
    lu_.assign(values, values + cols_.size());
    for (std::size_t r = 0; r < n; ++r) {
        const long first = rows_[r], last = rows_[r + 1];
        for (long p = first; p < last; ++p) at_[static_cast<std::size_t>(cols_[p])] = p;
        // Row r less multiples of the rows above it, in the places it has.
        for (long p = first; p < last && cols_[p] < static_cast<long>(r); ++p) {
            const auto k = static_cast<std::size_t>(cols_[p]);
            lu_[p] /= lu_[diag_[k]];
            for (long q = diag_[k] + 1; q < rows_[k + 1]; ++q) {
                const long to = at_[static_cast<std::size_t>(cols_[q])];
                // Fill is dropped: if row 2 holds columns 0 and 2, and row 0 holds 0, 1 and 2,
                // eliminating column 0 updates (2,2) but discards (2,1).
                if (to >= 0) lu_[to] -= lu_[p] * lu_[q];
            }
        }
        // Cleared before the pivot test, so a failed factorisation leaves the map ready for the
        // next call.
        for (long p = first; p < last; ++p) at_[static_cast<std::size_t>(cols_[p])] = -1;
        if (diag_[r] < 0 || lu_[diag_[r]] == 0.0 || !std::isfinite(lu_[diag_[r]])) return false;
    }
    return true;
}

// Needs a factor that returned true. L's unit diagonal is not stored, so only the backward sweep
// divides.
void IncompleteLU::solve(const double* b, double* x) const {
    const std::size_t n = diag_.size();
    for (std::size_t r = 0; r < n; ++r) {
        double v = b[r];
        for (long p = rows_[r]; p < diag_[r]; ++p) v -= lu_[p] * x[cols_[p]];
        x[r] = v;
    }
    for (std::size_t r = n; r-- > 0;) {
        double v = x[r];
        for (long p = diag_[r] + 1; p < rows_[r + 1]; ++p) v -= lu_[p] * x[cols_[p]];
        x[r] = v / lu_[diag_[r]];
    }
}

// y must not overlap x, which later rows still read.
void multiply(const std::vector<long>& rows, const std::vector<long>& cols, const double* a,
              const double* x, double* y) {
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        double v = 0.0;
        for (long p = rows[r]; p < rows[r + 1]; ++p) v += a[p] * x[cols[p]];
        y[r] = v;
    }
}

}  // namespace zef::extended
