// The solvers' kernels for a build without Highway: the same operations as
// the vector kernels of inversion.cpp, one element at a time in the order
// that defines their results; the explicit step's blocks are made by its
// portable pass.
#include <cmath>
#include <cstdint>

#include "solver/kernels.h"

namespace zef::solver {

using model::Model;

INTEGER floating_node(const Model& m, const bool* grounded) {
    const int n = m.NACT;
    bool reached[model::MXNODE];
    bool taken[model::MXNODE] = {};
    for (int i = 0; i < n; ++i) reached[i] = grounded[i + 1];
    for (bool more = true; more;) {
        more = false;
        for (int i = 0; i < n; ++i) {
            if (!reached[i] || taken[i]) continue;
            taken[i] = more = true;
            for (int j = 0; j < n; ++j) reached[j] = reached[j] || m.AMAT(j + 1, i + 1) != 0.0f;
        }
    }
    for (int i = 0; i < n; ++i)
        if (!reached[i]) return i + 1;
    return 0;
}

// One pivot at a time, each updating the elements whose pivot-row entry
// and multiplier are both non-zero; the unit column of the inverse taken
// through the same steps in column NACT+1.
INTEGER invert_conductances(Model& m) {
    const int n = m.NACT;
    REAL multiplier[model::MXNODE];
    for (int p = 1; p <= n; ++p) {
        for (int r = 1; r <= n; ++r) m.AMAT(r, n + 1) = 0.0f;
        m.AMAT(p, n + 1) = 1.0f;
        const REAL pivot = m.AMAT(p, p);
        if (pivot == 0.0f || !std::isfinite(pivot)) return p;
        for (int c = 1; c <= n + 1; ++c) {
            if (c == p) continue;
            m.NONZ(c) = m.AMAT(p, c) != 0.0f ? 1 : 0;
            if (m.NONZ(c) != 0) m.AMAT(p, c) = m.AMAT(p, c) / pivot;
        }
        m.AMAT(p, p) = 1.0f;
        m.NONZ(p) = 0;
        for (int r = 1; r <= n; ++r) multiplier[r - 1] = r == p ? 0.0f : m.AMAT(r, p);
        for (int c = 1; c <= n + 1; ++c) {
            if (m.NONZ(c) == 0) continue;
            const REAL pc = m.AMAT(p, c);
            for (int r = 1; r <= n; ++r)
                if (multiplier[r - 1] != 0.0f) m.AMAT(r, c) = m.AMAT(r, c) - pc * multiplier[r - 1];
        }
        for (int r = 1; r <= n; ++r) m.AMAT(r, p) = m.AMAT(r, n + 1);
    }
    return 0;
}

INTEGER invert_conductances(Model& m, const bool*, bool& left_out) {
    left_out = false;
    return invert_conductances(m);
}

bool diffusion_blocks(const BlockPass&) {
    return false;
}

}  // namespace zef::solver
