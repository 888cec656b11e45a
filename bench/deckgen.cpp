// Writes a generated network deck to standard output, for timing whole
// runs: deckgen [banded|scattered] [STOP OUTPUT PLOT STEP]
// (the transient times of control records 1 and 2).
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "netdeck.h"

int main(int argc, char** argv) {
    zef::bench::NetworkShape shape;
    if (argc > 1 && std::strcmp(argv[1], "scattered") == 0) shape.banded = false;
    if (argc > 5) {
        shape.stop = std::atof(argv[2]);
        shape.output = std::atof(argv[3]);
        shape.plot = std::atof(argv[4]);
        shape.step = std::atof(argv[5]);
    }
    std::cout << zef::bench::network_deck(shape);
    return 0;
}
