// Must build: the same call as bad_format_build.cpp with a sound format, so
// that the other's failure can only come from its format.  Compiled by the
// test suite, never linked.
#include "fortio/units.h"

void write_without_a_typo(zef::fortio::Units& u) {
    u.write(2, "(1X,I5,F10.3)", 1, 2.0f);
}
