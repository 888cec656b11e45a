// The SUNDIALS objects of the extended solvers and the Jacobian copy.
#include "extended/sparse.h"

#include <stdexcept>

namespace zef::extended {

// The network is held by reference, so it must outlive this object and keep its pattern: the
// matrix size and diag_ are set only once, here.
SparseSystem::SparseSystem(const Network& net) : net_(net) {
    try {
        make();
    } catch (...) {
        release();  // a destructor does not run for a constructor that throws
        throw;
    }
}

void SparseSystem::make() {
    const Network& net = net_;
    if (SUNContext_Create(nullptr, &ctx_) != 0)
        throw std::runtime_error("SUNDIALS context not created");
    const sunindextype n = net.unknowns();
    y_ = N_VNew_Serial(n, ctx_);
    a_ = SUNSparseMatrix(n, n, static_cast<sunindextype>(net.columns().size()), CSR_MAT, ctx_);
    if (y_ == nullptr || a_ == nullptr) throw std::runtime_error("SUNDIALS storage not allocated");
    // Puts the pattern in the matrix before KLU is attached. No shift can be passed yet, as diag_
    // is still empty.
    fill(std::vector<double>(static_cast<std::size_t>(net.nodes() + 1), 300.0), 1.0, nullptr);
    ls_ = SUNLinSol_KLU(y_, a_, ctx_);
    if (ls_ == nullptr) throw std::runtime_error("KLU solver not created");
    // The network's matrix has a symmetric pattern (every conductor couples
    // both of its nodes), for which AMD keeps the factors sparser than
    // SUNDIALS' default COLAMD: on a plate of 20,000 nodes it halves the
    // cost of a factorisation.
    SUNLinSol_KLUSetOrdering(ls_, 0);
    // diag_[r] is the place of entry (r, r) in the value array: rows {0, 2, 4} with columns {0, 1,
    // 0, 1} give {0, 3}.
    diag_.resize(static_cast<std::size_t>(n));
    const auto& rows = net.row_start();
    const auto& cols = net.columns();
    for (long r = 0; r < n; ++r)
        for (long p = rows[static_cast<std::size_t>(r)]; p < rows[static_cast<std::size_t>(r + 1)];
             ++p)
            if (cols[static_cast<std::size_t>(p)] == r) diag_[static_cast<std::size_t>(r)] = p;
}

SparseSystem::~SparseSystem() {
    release();
}

// Also called on a half-built system, hence the null checks. The context goes last because the
// other objects were created on it.
void SparseSystem::release() {
    for (N_Vector v : owned_) N_VDestroy(v);
    owned_.clear();
    if (ls_ != nullptr) SUNLinSolFree(ls_);
    if (a_ != nullptr) SUNMatDestroy(a_);
    if (y_ != nullptr) N_VDestroy(y_);
    if (ctx_ != nullptr) SUNContext_Free(&ctx_);
    ls_ = nullptr;
    a_ = nullptr;
    y_ = nullptr;
}

// The system keeps ownership, so callers must not destroy the vector.
N_Vector SparseSystem::vector() {
    N_Vector v = N_VNew_Serial(net_.unknowns(), ctx_);
    if (v == nullptr) throw std::runtime_error("SUNDIALS vector not allocated");
    try {
        owned_.push_back(v);
    } catch (...) {
        // Not yet listed in owned_, so release() would miss it.
        N_VDestroy(v);
        throw;
    }
    return v;
}

// The pattern is copied on every call because SUNMatZero clears a sparse matrix's index arrays
// along with its values.
void SparseSystem::fill(const std::vector<double>& x, double sign,
                        const std::vector<double>* shift_diag) {
    sunindextype* ptr = SUNSparseMatrix_IndexPointers(a_);
    sunindextype* idx = SUNSparseMatrix_IndexValues(a_);
    double* data = SUNSparseMatrix_Data(a_);
    const auto& rows = net_.row_start();
    const auto& cols = net_.columns();
    for (std::size_t r = 0; r < rows.size(); ++r) ptr[r] = rows[r];
    for (std::size_t p = 0; p < cols.size(); ++p) idx[p] = cols[p];
    net_.jacobian(x, data);
    if (sign != 1.0)
        for (std::size_t p = 0; p < cols.size(); ++p) data[p] *= sign;
    // Added after the sign, so the shift keeps its own: with sign -1, a slope of -5 and a shift of
    // 20 give 25.
    if (shift_diag != nullptr)
        for (std::size_t r = 0; r < diag_.size(); ++r) data[diag_[r]] += (*shift_diag)[r];
}

// KLU's column is 0-based, so column 4 is node 5; a column out of range gives 0.
int SparseSystem::singular_node() const {
    sun_klu_common* c = SUNLinSol_KLUGetCommon(ls_);
    if (c == nullptr || c->status != KLU_SINGULAR) return 0;
    const long col = c->singular_col;
    return col >= 0 && col < net_.unknowns() ? static_cast<int>(col + 1) : 0;
}

std::vector<double> model_temperatures(const model::Model& m) {
    std::vector<double> x(static_cast<std::size_t>(m.NTOT + 1), 0.0);
    for (int i = 1; i <= m.NTOT; ++i) x[static_cast<std::size_t>(i)] = m.T(i);
    return x;
}

}  // namespace zef::extended
