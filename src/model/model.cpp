#include "model/model.h"

namespace zef::model {

void clear_for_input(Model& m) {
    m.NRAD = m.NLIN = m.NDIFF = m.NARITH = m.NBOUND = m.NACT = m.NTOT = 0;
    m.NFLUX = m.NTIMES = m.NPOWER = 0;
    m.NVARG = m.NVARR = m.NVARQ = 0;
    m.NHTR = m.NFLOW = 0;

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

}  // namespace zef::model
