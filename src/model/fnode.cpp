#include "model/fnode.h"

namespace zef::model {

bool FNODE(Zef& z, INTEGER number, INTEGER& index) {
    Model& m = z.m;
    for (int i = 1; i <= m.NTOT; ++i) {
        if (m.NODNUM(i) == number) {
            index = i;
            return true;
        }
    }
    z.units.write(m.LUOUT, "(/,' *** ERROR --->',I5,' NOT FOUND IN NODE DATA')", number);
    m.IERR = 1;
    return false;
}

}  // namespace zef::model
