// The per-node conductor lists LLIST and RLIST (and their counts) of nodes
// 1..NACT, made by the plainest scan of the conductor tables, for the tests
// of the routines that walk them.
#pragma once

#include "model/model.h"

namespace zef::testing {

inline void scan_conductor_lists(model::Model& m) {
    int nl = 0, nr = 0;
    for (int i = 1; i <= m.NACT; ++i) {
        m.LCNT(i) = 0;
        for (int k = 1; k <= m.NLIN; ++k)
            if (m.LINA(k) == i || m.LINB(k) == i) {
                m.LLIST(++nl) = k;
                ++m.LCNT(i);
            }
        m.RCNT(i) = 0;
        for (int k = 1; k <= m.NRAD; ++k)
            if (m.RADA(k) == i || m.RADB(k) == i) {
                m.RLIST(++nr) = k;
                ++m.RCNT(i);
            }
    }
}

}  // namespace zef::testing
