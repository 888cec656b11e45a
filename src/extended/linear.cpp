// Dense or sparse LU for the implicit transient.  See linear.h.
#include "extended/linear.h"

#include <klu.h>
#include <sunlinsol/sunlinsol_dense.h>
#include <sunlinsol/sunlinsol_klu.h>
#include <sunmatrix/sunmatrix_dense.h>
#include <sunmatrix/sunmatrix_sparse.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zef::extended {

namespace {

// How much dearer an operation of KLU is than one of the dense LU.  The
// dense LU here is SUNDIALS' own (no LAPACK): on random networks of 146
// nodes it is slower than KLU even where the factors are 97 % full (0.16 s
// against 0.10 s a run), so it is chosen only where KLU's own estimate
// exceeds the dense count.
constexpr double kSparsePenalty = 1.0;
// Past this size a dense matrix is never chosen (its n*n storage).
constexpr long kDenseLimit = 3000;

// A refactorisation on old pivots is kept while KLU's estimate of its
// reciprocal condition stays above this.
constexpr double kRefactorRcond = 1.0E-12;

int initialize_once(SUNLinearSolver s) {
    if (SUNLinSol_KLUGetSymbolic(s) != nullptr) return SUNLS_SUCCESS;
    return SUNLinSolInitialize_KLU(s);
}

}  // namespace

PatternCost pattern_cost(const Network& net) {
    PatternCost c;
    const long n = net.unknowns();
    const double dn = static_cast<double>(n);
    c.dense_flops = 2.0 / 3.0 * dn * dn * dn;
    std::vector<SuiteSparse_long> ap(net.row_start().begin(), net.row_start().end());
    std::vector<SuiteSparse_long> ai(net.columns().begin(), net.columns().end());
    klu_l_common common;
    klu_l_defaults(&common);
    common.ordering = 0;  // AMD, as the solver is set up
    klu_l_symbolic* s = klu_l_analyze(n, ap.data(), ai.data(), &common);
    if (s == nullptr) return c;
    c.sparse_flops = s->est_flops;
    c.fill = (s->lnz + s->unz - dn) / (dn * dn);
    klu_l_free_symbolic(&s, &common);
    c.dense = n <= kDenseLimit && kSparsePenalty * c.sparse_flops > c.dense_flops;
    return c;
}

DenseLU::DenseLU(SparseSystem& sys) {
    const sunindextype n = SUNSparseMatrix_Rows(sys.matrix());
    a_ = SUNDenseMatrix(n, n, sys.context());
    if (a_ == nullptr) throw std::runtime_error("SUNDIALS dense matrix not allocated");
    ls_ = SUNLinSol_Dense(sys.vector(), a_, sys.context());
    if (ls_ == nullptr) {
        SUNMatDestroy(a_);  // a destructor does not run for a constructor that throws
        throw std::runtime_error("dense solver not created");
    }
}

DenseLU::~DenseLU() {
    if (ls_ != nullptr) SUNLinSolFree(ls_);
    if (a_ != nullptr) SUNMatDestroy(a_);
}

void DenseLU::load(SUNMatrix sparse) {
    const sunindextype n = SUNDenseMatrix_Rows(a_);
    double* d = SUNDenseMatrix_Data(a_);
    std::fill(d, d + n * n, 0.0);
    const sunindextype* ptr = SUNSparseMatrix_IndexPointers(sparse);
    const sunindextype* idx = SUNSparseMatrix_IndexValues(sparse);
    const double* v = SUNSparseMatrix_Data(sparse);
    for (sunindextype r = 0; r < n; ++r)
        for (sunindextype p = ptr[r]; p < ptr[r + 1]; ++p) d[idx[p] * n + r] = v[p];
}

KluFactors::KluFactors(const Network& net)
    : n_(net.unknowns()), ap_(net.row_start()), ai_(net.columns()) {
    klu_l_defaults(&common_);
    common_.ordering = 0;  // AMD: the pattern is symmetric
    symbolic_ = klu_l_analyze(n_, ap_.data(), ai_.data(), &common_);
    if (symbolic_ == nullptr) throw std::runtime_error("KLU analysis failed");
}

KluFactors::~KluFactors() {
    for (klu_l_numeric*& f : numeric_)
        if (f != nullptr) klu_l_free_numeric(&f, &common_);
    klu_l_free_symbolic(&symbolic_, &common_);
}

bool KluFactors::factor(int k, double* values) {
    const auto u = static_cast<std::size_t>(k);
    if (numeric_.size() <= u) numeric_.resize(u + 1, nullptr);
    klu_l_numeric*& f = numeric_[u];
    // A set already made is refactorised on its own pivots, kept while
    // they stay well conditioned; a new one pivots afresh.
    if (f != nullptr) {
        if (klu_l_refactor(ap_.data(), ai_.data(), values, symbolic_, f, &common_) != 0 &&
            klu_l_rcond(symbolic_, f, &common_) != 0 && common_.rcond > kRefactorRcond)
            return true;
        klu_l_free_numeric(&f, &common_);
    }
    f = klu_l_factor(ap_.data(), ai_.data(), values, symbolic_, &common_);
    return f != nullptr && common_.status == KLU_OK;
}

bool KluFactors::solve(int k, double* b) {
    klu_l_numeric* f = numeric_[static_cast<std::size_t>(k)];
    return f != nullptr && klu_l_tsolve(symbolic_, f, n_, 1, b, &common_) != 0;
}

int KluFactors::singular() const {
    if (common_.status != KLU_SINGULAR) return 0;
    const long col = common_.singular_col;
    return col >= 0 && col < n_ ? static_cast<int>(col + 1) : 0;
}

void keep_analysis(SUNLinearSolver klu) {
    klu->ops->initialize = initialize_once;
}

int zero_pivot(SUNLinearSolver ls, bool dense, int n) {
    long col = static_cast<long>(SUNLinSolLastFlag(ls));  // 1-based for the dense LU
    if (!dense) {
        sun_klu_common* c = SUNLinSol_KLUGetCommon(ls);
        if (c == nullptr || c->status != KLU_SINGULAR) return 0;
        col = c->singular_col + 1;
    }
    return col > 0 && col <= n ? static_cast<int>(col) : 0;
}

}  // namespace zef::extended
