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
// KLU's factors are held dense for the solves from this fill of the
// factors (on random networks of 146 nodes, 36 % full, a solve over the
// dense rows with AVX2 takes a third of KLU's) up to this size.
constexpr double kHeldFill = 0.15;
constexpr long kHeldLimit = 1000;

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
    c.held_dense = n <= kHeldLimit && c.fill >= kHeldFill;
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

KluFactors::KluFactors(const Network& net, bool held_dense, int sets)
    : n_(net.unknowns()), ap_(net.row_start()), ai_(net.columns()), held_dense_(held_dense) {
    if (held_dense_) store_.reserve(sets, static_cast<int>(n_));
    klu_l_defaults(&common_);
    common_.ordering = 0;  // AMD: the pattern is symmetric
    // Held dense, the factors are one block: no off-diagonal part to solve.
    if (held_dense_) common_.btf = 0;
    symbolic_ = klu_l_analyze(n_, ap_.data(), ai_.data(), &common_);
    if (symbolic_ == nullptr) throw std::runtime_error("KLU analysis failed");
}

KluFactors::~KluFactors() {
    for (klu_l_numeric*& f : numeric_)
        if (f != nullptr) klu_l_free_numeric(&f, &common_);
    klu_l_free_symbolic(&symbolic_, &common_);
}

bool KluFactors::factor(int k, double* values) {
    const auto u = held_dense_ ? 0 : static_cast<std::size_t>(k);
    if (numeric_.size() <= u) numeric_.resize(u + 1, nullptr);
    klu_l_numeric*& f = numeric_[u];
    if (held_dense_) {
        if (k >= store_.sets()) return false;
        if (held_.size() <= static_cast<std::size_t>(k))
            held_.resize(static_cast<std::size_t>(k) + 1);
        held_[static_cast<std::size_t>(k)].n = 0;  // until the set is made
    }
    // A set already made is refactorised on its own pivots, kept while
    // they stay well conditioned; a new one pivots afresh.
    bool made = false;
    if (f != nullptr) {
        made = klu_l_refactor(ap_.data(), ai_.data(), values, symbolic_, f, &common_) != 0 &&
               klu_l_rcond(symbolic_, f, &common_) != 0 && common_.rcond > kRefactorRcond;
        if (!made) klu_l_free_numeric(&f, &common_);
    }
    if (!made) {
        f = klu_l_factor(ap_.data(), ai_.data(), values, symbolic_, &common_);
        made = f != nullptr && common_.status == KLU_OK;
        ++pivoting_;
    }
    if (made && held_dense_) hold(k);
    return made;
}

// The factors just made copied into held set k.
void KluFactors::hold(int k) {
    klu_l_numeric* f = numeric_[0];
    const auto n = static_cast<std::size_t>(n_);
    lp_.resize(n + 1);
    up_.resize(n + 1);
    li_.resize(static_cast<std::size_t>(f->lnz));
    lx_.resize(static_cast<std::size_t>(f->lnz));
    ui_.resize(static_cast<std::size_t>(f->unz));
    ux_.resize(static_cast<std::size_t>(f->unz));
    p_.resize(n);
    q_.resize(n);
    rs_.resize(n);
    klu_l_extract(f, symbolic_, lp_.data(), li_.data(), lx_.data(), up_.data(), ui_.data(),
                  ux_.data(), nullptr, nullptr, nullptr, p_.data(), q_.data(), rs_.data(), nullptr,
                  &common_);
    HeldFactors& h = held_[static_cast<std::size_t>(k)];
    if (h.a == nullptr) h.resize(static_cast<int>(n_), store_.stride(), store_.set(k));
    // Factors on the pivots the set was last made on have its nonzeros
    // where it has them: the others are zero already.
    if (h.pivoting != pivoting_) std::fill(h.a, h.a + h.stride * n, 0.0);
    h.pivoting = pivoting_;
    // L and U in one matrix by rows: U on and above the diagonal, L (its
    // unit diagonal left out) below it.
    for (std::size_t c = 0; c < n; ++c) {
        for (long p = up_[c]; p < up_[c + 1]; ++p)
            h.a[static_cast<std::size_t>(ui_[static_cast<std::size_t>(p)]) * h.stride + c] =
                ux_[static_cast<std::size_t>(p)];
        for (long p = lp_[c]; p < lp_[c + 1]; ++p)
            if (static_cast<std::size_t>(li_[static_cast<std::size_t>(p)]) != c)
                h.a[static_cast<std::size_t>(li_[static_cast<std::size_t>(p)]) * h.stride + c] =
                    lx_[static_cast<std::size_t>(p)];
    }
    for (std::size_t r = 0; r < n; ++r) {
        h.a[r * h.stride + r] = 1.0 / h.a[r * h.stride + r];
        h.in[r] = q_[r];
        h.out[r] = p_[r];
        h.scale[r] = rs_[r];  // KLU gives the scales in the order of the factors' rows
    }
    h.n = static_cast<int>(n_);
}

bool KluFactors::solve(int k, double* b) {
    if (held_dense_) {
        if (static_cast<std::size_t>(k) >= held_.size() ||
            held_[static_cast<std::size_t>(k)].n == 0)
            return false;
        held_[static_cast<std::size_t>(k)].solve(b);
        return true;
    }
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
