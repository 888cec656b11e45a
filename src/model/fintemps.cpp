/*
 * Moves node temperatures between the model and five-pair records, keyed by node number rather
 * than by index.
 */
#include "model/fintemps.h"

namespace zef::model {

void write_final_temperatures(fortio::Units& u, int unit, const Model& m) {
    if (u.drops(unit)) return;
    fortio::OutList pairs;
    // Format reversion starts a new record after five pairs, so 12 nodes give three records, the
    // last with two pairs.
    for (int i = 1; i <= m.NTOT; ++i) pairs.add(m.NODNUM(i)).add(fortio::fitted(m.T(i)));
    u.write_list(unit, kFinFormat, pairs);
}

fortio::ReadStatus read_fin_record(fortio::Units& u, int unit, FinRecord& rec) {
    fortio::InList l;
    for (auto& p : rec) {
        p = FinPair{};
        l.add(p.node).add(p.temp);
    }
    return u.read_list(unit, kFinFormat, l, false);
}

fortio::ReadStatus read_final_temperatures(fortio::Units& u, int unit,
                                           const std::function<void(INTEGER, REAL)>& each) {
    FinRecord rec;
    for (int n = 1;; ++n) {
        fortio::ReadStatus st = read_fin_record(u, unit, rec);
        if (st.end()) return fortio::ReadStatus{};
        if (st.error()) {
            st.what = "record " + std::to_string(n) + ": " + st.what;
            return st;
        }
        // Pairs of earlier records have already gone to the callback when a later record fails.
        for (const auto& p : rec)
            if (p.node != 0) each(p.node, p.temp);
    }
}

}  // namespace zef::model
