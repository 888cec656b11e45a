// Writes a plate network deck to standard output:
//   platedeck radiating NODES WIDTH   the radiating plate of NODES nodes
//   platedeck analytic N              the plate against Laplace's equation
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/plate_deck.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "radiating") == 0) {
        std::fputs(zef_test::radiating_plate_deck(std::atoi(argv[2]), std::atoi(argv[3])).c_str(),
                   stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "analytic") == 0) {
        std::fputs(zef_test::analytic_plate_deck(std::atoi(argv[2])).c_str(), stdout);
        return 0;
    }
    std::fputs("usage: platedeck radiating NODES WIDTH | platedeck analytic N\n", stderr);
    return 64;
}
