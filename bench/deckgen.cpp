// Writes a generated network deck to standard output, for timing whole
// runs:
//   deckgen [--spice] [--nodes N] [banded|scattered]
//           [STOP OUTPUT PLOT STEP [NODES LINEAR RADIATION]]
// (the transient times of control records 1 and 2; the numbers of nodes,
// of linear and of radiation conductors).  With --nodes the network has N
// nodes and six linear and six radiation conductors a node.  With --spice
// the same network's steady state is written as a netlist for ngspice
// instead.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "netdeck.h"

int main(int argc, char** argv) {
    zef::bench::NetworkShape shape;
    bool spice = false;
    for (bool more = true; more;) {
        more = false;
        if (argc > 1 && std::strcmp(argv[1], "--spice") == 0) {
            spice = more = true;
            --argc;
            ++argv;
        }
        if (argc > 2 && std::strcmp(argv[1], "--nodes") == 0) {
            shape.nodes = std::atoi(argv[2]);
            shape.linear = shape.radiation = 6 * shape.nodes;
            argc -= 2;
            argv += 2;
            more = true;
        }
    }
    if (argc > 1 && std::strcmp(argv[1], "scattered") == 0) shape.banded = false;
    if (argc > 5) {
        shape.stop = std::atof(argv[2]);
        shape.output = std::atof(argv[3]);
        shape.plot = std::atof(argv[4]);
        shape.step = std::atof(argv[5]);
    }
    if (argc > 8) {
        shape.nodes = std::atoi(argv[6]);
        shape.linear = std::atoi(argv[7]);
        shape.radiation = std::atoi(argv[8]);
    }
    try {
        std::cout << (spice ? zef::bench::spice_netlist(shape) : zef::bench::network_deck(shape));
    } catch (const std::invalid_argument& e) {
        std::cerr << "deckgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
