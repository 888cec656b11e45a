// What the extended solvers share around SUNDIALS: owners of its context,
// vectors, sparse matrix and KLU solver, the copy of a Network's Jacobian
// into a compressed-row SUNDIALS matrix, and the node KLU found singular.
#pragma once

#include <nvector/nvector_serial.h>
#include <sundials/sundials_context.h>
#include <sunlinsol/sunlinsol_klu.h>
#include <sunmatrix/sunmatrix_sparse.h>

#include <vector>

#include "extended/network.h"

namespace zef::extended {

// A SUNDIALS context with a serial vector of the network's unknowns, its
// Jacobian matrix in compressed rows and the KLU solver on it; each freed
// with the object.
class SparseSystem {
public:
    explicit SparseSystem(const Network& net);
    ~SparseSystem();
    SparseSystem(const SparseSystem&) = delete;
    SparseSystem& operator=(const SparseSystem&) = delete;

    SUNContext context() const { return ctx_; }
    N_Vector vector();  // a new vector of the unknowns, freed with the system
    SUNMatrix matrix() const { return a_; }
    SUNLinearSolver solver() const { return ls_; }

    // The pattern into the matrix and the Jacobian at x into its values,
    // scaled by sign, with shift added on the diagonal entries of the
    // unknowns where shift_diag is given (the implicit transient's
    // C times cj).
    void fill(const std::vector<double>& x, double sign, const std::vector<double>* shift_diag);
    // The node index KLU last found singular, or 0.
    int singular_node() const;

private:
    void make();
    void release();

    const Network& net_;
    SUNContext ctx_ = nullptr;
    N_Vector y_ = nullptr;
    SUNMatrix a_ = nullptr;
    SUNLinearSolver ls_ = nullptr;
    std::vector<N_Vector> owned_;
    std::vector<long> diag_;
};

// Temperatures of every node (entry 0 unused) from the model, absolute.
std::vector<double> model_temperatures(const model::Model& m);

}  // namespace zef::extended
