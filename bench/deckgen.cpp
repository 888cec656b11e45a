// Writes a generated network deck to standard output, for timing whole
// runs: deckgen [--nodes N] [banded|scattered] [STOP OUTPUT PLOT STEP]
// (the transient times of control records 1 and 2).  With --nodes the
// network has N nodes and six linear and six radiation conductors a node.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "netdeck.h"

int main(int argc, char** argv) {
    zef::bench::NetworkShape shape;
    if (argc > 2 && std::strcmp(argv[1], "--nodes") == 0) {
        shape.nodes = std::atoi(argv[2]);
        shape.linear = shape.radiation = 6 * shape.nodes;
        argc -= 2;
        argv += 2;
    }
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
