// The linear solvers of the Newton steady state: which one a network gets,
// and the incomplete factorisation that preconditions the Krylov iteration.
//
// A direct factorisation (KLU) is exact and, on a network whose factors stay
// sparse (a plate, a board, a structure), the fastest.  On a network of
// random couplings the factors fill in whatever the ordering, and their cost
// grows as the cube of the nodes; there GMRES preconditioned by an
// incomplete LU with the matrix's own pattern needs a few dozen products
// with the Jacobian a Newton iteration.  The choice is made once per run
// from KLU's symbolic analysis (AMD ordering) of the Jacobian's pattern.
#pragma once

#include <klu.h>

#include <vector>

#include "extended/extended.h"
#include "extended/network.h"

namespace zef::extended {

// The listing's name of a linear solver.
const char* linear_name(Linear l);

struct FillEstimate {
    double matrix = 0.0;   // entries of the Jacobian
    double factors = 0.0;  // estimated entries of L and U
    double flops = 0.0;    // estimated flops of one factorisation
};
// KLU's analysis of the pattern (AMD ordering); where keep is given the
// analysis is handed over there (null when there is none), for KLU itself.
FillEstimate estimate_fill(const Network& net, klu_l_symbolic** keep = nullptr);

// The solver a run uses: the one asked for, or for Automatic KLU unless its
// factors would hold more than 20 times the Jacobian's entries and cost more
// than 1E8 flops each, then GMRES (and KLU after all where GMRES fails).
Linear choose_linear(const Network& net, Linear asked, FillEstimate& estimate,
                     klu_l_symbolic** keep = nullptr);

// An incomplete LU factorisation without fill of a compressed-row matrix
// whose rows are sorted and each hold its diagonal: L unit lower and U upper
// in the places of the matrix's own entries.
class IncompleteLU {
public:
    IncompleteLU(const std::vector<long>& rows, const std::vector<long>& cols);
    // Factors the values (in the order of the columns); false at a zero
    // pivot.
    bool factor(const double* values);
    // x = (LU)^-1 b; x may be b.
    void solve(const double* b, double* x) const;

private:
    const std::vector<long>& rows_;
    const std::vector<long>& cols_;
    std::vector<long> diag_;
    std::vector<long> at_;  // a row's position of each column while it is factored
    std::vector<double> lu_;
};

// y = A x for the compressed-row matrix of a Network's pattern.
void multiply(const std::vector<long>& rows, const std::vector<long>& cols, const double* a,
              const double* x, double* y);

}  // namespace zef::extended
