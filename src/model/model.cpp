/*
 * Prepares the shared model in stages: unit numbers, capacities, the reset before a deck is read,
 * and storage once its size is known. set_limits changes only what a table may hold, while
 * reserve_for_model makes storage within that, so the limits must be in force first. The reserve
 * takes its sizes from the counts that clear_for_input zeroes, so it belongs after the reader has
 * set them.
 */
#include "model/model.h"

#include <algorithm>

namespace zef::model {

void number_units(Model& m) {
    m.IERR = 0;
    m.LUCON = 0;
    m.LUIN = 6;
    m.LUOUT = 2;
    m.LUFIN = 8;
    m.LUPLT = 3;
    m.LUINIT = 7;
}

void clear_for_input(Model& m) {
    m.NRAD = m.NLIN = m.NDIFF = m.NARITH = m.NBOUND = m.NACT = m.NTOT = 0;
    m.NFLUX = m.NTIMES = m.NPOWER = 0;
    m.NVARG = m.NVARR = m.NVARQ = 0;
    m.NHTR = m.NFLOW = 0;

    // Besides the stored entries, fill sets the value that later growth starts from, so a larger
    // next model also begins at zero.
    m.GRSUM.fill(0);
    m.GLSUM.fill(0);
    m.Q.fill(0);
    m.CAP.fill(0);
    m.TNEW.fill(0);
    m.T.fill(0);
    m.NODNUM.fill(0);

    m.LINA.fill(0);
    m.LINB.fill(0);
    m.GLIN.fill(0);
    m.RADA.fill(0);
    m.RADB.fill(0);
    m.GRAD.fill(0);
    m.QCON.fill(0);

    // HTQLST and HTRLXF carry the steady-state heater relaxation over.
    m.HTRNOD.fill(0);
    m.HTOFF.fill(0);
    m.HTHYS.fill(0);
    m.HQMAX.fill(0);
    m.HQMIN.fill(0);
    m.HTCTL.fill(0);
    m.HTONT.fill(0);
    m.HTENG.fill(0);
    m.HTQ.fill(0);

    m.IPLHDR = 0;
    m.TNXPL2 = 10000.0f;
    m.TNXPR = 10000.0f;
}

void set_limits(Model& m, const Limits& l) {
    // Lowering a limit drops stored entries beyond it but leaves the counts alone, so limits
    // belong before the model is read.
    m.limits = l;
    for (auto* t : {&m.GRSUM, &m.GLSUM, &m.Q, &m.CAP, &m.TNEW, &m.T, &m.QCON, &m.BVEC, &m.TWORK})
        t->set_capacity(l.nodes);
    for (auto* t : {&m.NODNUM, &m.LCNT, &m.RCNT}) t->set_capacity(l.nodes);
    m.NONZ.set_capacity(l.nodes + 1);
    for (auto* t : {&m.LINA, &m.LINB, &m.RADA, &m.RADB}) t->set_capacity(l.conductors);
    for (auto* t : {&m.GLIN, &m.GRAD}) t->set_capacity(l.conductors);
    // Two entries per conductor, one for each end: 900 conductors need 1800.
    for (auto* t : {&m.LLIST, &m.RLIST}) t->set_capacity(2 * l.conductors);
    m.FLXNOD.set_capacity(l.fluxes);
    m.FLXQ.set_capacity(l.fluxes);
    m.PWNOD.set_capacity(l.powers);
    for (auto* t : {&m.PWR, &m.PWON, &m.PWOFF, &m.PWPER}) t->set_capacity(l.powers);
    // Capacity here means rows; the points per array are fixed by the table's type.
    m.ARRX.set_capacity(l.arrays);
    m.ARRY.set_capacity(l.arrays);
    for (auto* t : {&m.VGARR, &m.VGSLOT, &m.VRSLOT, &m.VRARR, &m.VQARR})
        t->set_capacity(l.variables);
    for (auto* t : {&m.VGMULT, &m.VRMULT}) t->set_capacity(l.variables);
    for (auto* t : {&m.HTRNOD, &m.HTCTL}) t->set_capacity(l.heaters);
    for (auto* t :
         {&m.HTOFF, &m.HTHYS, &m.HQMAX, &m.HQMIN, &m.HTONT, &m.HTENG, &m.HTQ, &m.HTQLST, &m.HTRLXF})
        t->set_capacity(l.heaters);
    for (auto* t : {&m.FLA, &m.FLB, &m.FLC}) t->set_capacity(l.flows);
    for (auto* t : {&m.FLG, &m.FLQ}) t->set_capacity(l.flows);
}

void reserve_for_model(Model& m) {
    // At least 1, because reserve(0) makes no storage. From empty, 1 node gives the classic 150
    // entries and 400 nodes give 400; a count above the capacity throws.
    const int n = std::max<int>(m.NTOT, 1);
    for (auto* t : {&m.GRSUM, &m.GLSUM, &m.Q, &m.CAP, &m.TNEW, &m.T, &m.QCON, &m.BVEC, &m.TWORK})
        t->reserve(n);
    for (auto* t : {&m.NODNUM, &m.LCNT, &m.RCNT}) t->reserve(n);
    m.NONZ.reserve(n + 1);
    const int lin = std::max<int>(m.NLIN, 1), rad = std::max<int>(m.NRAD, 1);
    for (auto* t : {&m.LINA, &m.LINB}) t->reserve(lin);
    for (auto* t : {&m.RADA, &m.RADB}) t->reserve(rad);
    m.GLIN.reserve(lin);
    m.GRAD.reserve(rad);
    m.LLIST.reserve(2 * lin);
    m.RLIST.reserve(2 * rad);
    const int heaters = std::max<int>(m.NHTR, 1), flows = std::max<int>(m.NFLOW, 1);
    for (auto* t : {&m.HTRNOD, &m.HTCTL}) t->reserve(heaters);
    for (auto* t :
         {&m.HTOFF, &m.HTHYS, &m.HQMAX, &m.HQMIN, &m.HTONT, &m.HTENG, &m.HTQ, &m.HTQLST, &m.HTRLXF})
        t->reserve(heaters);
    for (auto* t : {&m.FLA, &m.FLB, &m.FLC}) t->reserve(flows);
    for (auto* t : {&m.FLG, &m.FLQ}) t->reserve(flows);
}

}  // namespace zef::model
