/*
 * Turns node numbers into model indices, through a hash index when its stored count equals NTOT
 * and by a search in order otherwise; both give the first match.
 */
#include "model/fnode.h"

namespace zef::model {

void index_nodes(Zef& z) {
    const Model& m = z.m;
    auto& first = z.node_index.first;
    first.clear();
    first.reserve(static_cast<std::size_t>(m.NTOT));
    // Numbers 10, 20, 10 store 10 at index 1 and 20 at index 2.
    for (int i = 1; i <= m.NTOT; ++i)
        first.emplace(m.NODNUM(i), i);  // a later duplicate is not stored
    z.node_index.ntot = m.NTOT;
}

bool FNODE(Zef& z, INTEGER number, INTEGER& index) {
    Model& m = z.m;
    if (z.node_index.ntot == m.NTOT) {
        const auto it = z.node_index.first.find(number);
        if (it != z.node_index.first.end()) {
            index = it->second;
            return true;
        }
    } else {
        for (int i = 1; i <= m.NTOT; ++i) {
            if (m.NODNUM(i) == number) {
                index = i;
                return true;
            }
        }
    }
    constexpr const char* kNotFound = "(/,' *** ERROR --->',I5,' NOT FOUND IN NODE DATA')";
    z.units.write(m.LUOUT, kNotFound, number);
    if (z.deck_watch != nullptr) z.deck_watch->listed(fortio::write_string(kNotFound, number));
    // A later successful lookup does not clear IERR, so one missing node marks the whole read.
    m.IERR = 1;
    return false;
}

}  // namespace zef::model
