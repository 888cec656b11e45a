// The linear solver of the implicit transient: KLU on the sparse pattern,
// or a dense LU where KLU's symbolic analysis of the pattern says its
// factorisation would cost more, chosen once per run.
#pragma once

#include <klu.h>
#include <sundials/sundials_linearsolver.h>
#include <sundials/sundials_matrix.h>

#include <vector>

#include "extended/extended.h"
#include "extended/sparse.h"
#include "extended/triangular.h"

namespace zef::extended {

// KLU's estimate of one factorisation of the pattern, against a dense LU.
struct PatternCost {
    double sparse_flops = 0.0, dense_flops = 0.0, fill = 0.0;  // fill: nonzeros of L+U over n*n
    bool dense = false;                                        // the dense LU is the faster
    bool held_dense = false;  // KLU's factors are solved with faster held as dense matrices
};
PatternCost pattern_cost(const Network& net);

// A dense matrix and its LU solver in the context of a sparse system,
// loaded from the sparse matrix's values.
class DenseLU {
public:
    explicit DenseLU(SparseSystem& sys);
    ~DenseLU();
    DenseLU(const DenseLU&) = delete;
    DenseLU& operator=(const DenseLU&) = delete;

    SUNMatrix matrix() const { return a_; }
    SUNLinearSolver solver() const { return ls_; }
    // The values of the compressed-row matrix into the dense one.
    void load(SUNMatrix sparse);

private:
    SUNMatrix a_ = nullptr;
    SUNLinearSolver ls_ = nullptr;
};

// KLU's factors of several matrices of the network's pattern, all on one
// symbolic analysis made when the object is: the one-step method keeps a
// set for each length of step, and the pattern is the same for every set.
// The values are in the order of the network's columns (its rows stored
// by rows, so KLU holds the transpose and solves with it).  Held dense
// (where the pattern's factors are nearly full), one set of KLU's factors
// is refactorised for every matrix and each set copied into a dense one
// (triangular.h) that the solves run over.
class KluFactors {
public:
    // Held dense, at most `sets` sets (numbered from 0).
    KluFactors(const Network& net, bool held_dense, int sets);
    ~KluFactors();
    KluFactors(const KluFactors&) = delete;
    KluFactors& operator=(const KluFactors&) = delete;

    // The matrix of the values factorised into set k; false when singular.
    bool factor(int k, double* values);
    // b replaced by the solution of the system of set k.
    bool solve(int k, double* b);
    // The unknown (1-based) of a zero pivot of the last factorisation, or 0.
    int singular() const;

private:
    long n_;
    std::vector<long> ap_, ai_;
    klu_l_common common_{};
    klu_l_symbolic* symbolic_ = nullptr;
    std::vector<klu_l_numeric*> numeric_;
    bool held_dense_;
    std::vector<HeldFactors> held_;
    HeldStore store_;
    long pivoting_ = 0;  // KLU's fresh factorisations: each may move the nonzeros
    void hold(int k);
    // KLU's factors as extracted: L, U, the permutations and the scale.
    std::vector<long> lp_, li_, up_, ui_, p_, q_;
    std::vector<double> lx_, ux_, rs_;
};

// Makes the KLU solver keep its symbolic analysis and factors when the
// integrator is initialised again: the pattern never changes within a run,
// so a restart refactors on the analysis it has.
void keep_analysis(SUNLinearSolver klu);

// The unknown (1-based) of a zero pivot of the last factorisation by a KLU
// or dense solver of n unknowns, or 0.
int zero_pivot(SUNLinearSolver ls, bool dense, int n);

}  // namespace zef::extended
