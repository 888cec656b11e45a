// Must not build: a malformed format written in the code is found when the
// program is compiled.  Compiled by the test suite, never linked.
#include "fortio/units.h"

void write_with_a_typo(zef::fortio::Units& u) {
    u.write(2, "(1X,I5,,F10.3)", 1, 2.0f);
}
