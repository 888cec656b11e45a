// Writes a plate network deck to standard output:
//   platedeck radiating NODES WIDTH         the radiating plate of NODES nodes
//   platedeck pulsed NODES WIDTH SOURCES    the same with SOURCES powers of 2 W,
//                                           on 6 s of every 20, their phases
//                                           staggered, spread over the plate
//   platedeck analytic N                    the plate against Laplace's equation
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/plate_deck.h"

namespace {

// The radiating plate with pulsed powers: its power block, empty, filled.
std::string pulsed(int nodes, int width, int sources) {
    std::string deck = zef_test::radiating_plate_deck(nodes, width);
    const std::string empty = "2222222222\n";
    deck.resize(deck.size() - empty.size());
    const int plate = nodes - 1;
    for (int s = 0; s < sources; ++s) {
        const int k = width + 1 + (plate - width) * s / sources;
        const double on = 0.137 * s - 10.0 * static_cast<int>(0.0137 * s);
        char buf[96];
        std::snprintf(buf, sizeof buf, "%5d%10.3E%10.3E%10.3E%10.3E%10.3E%s", k + 1, 2.0, 1.0, on,
                      on + 6.0, 20.0, "PULSE");
        deck += buf;
        deck += '\n';
    }
    return deck + empty;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "radiating") == 0) {
        std::fputs(zef_test::radiating_plate_deck(std::atoi(argv[2]), std::atoi(argv[3])).c_str(),
                   stdout);
        return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "pulsed") == 0) {
        std::fputs(pulsed(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4])).c_str(),
                   stdout);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "analytic") == 0) {
        std::fputs(zef_test::analytic_plate_deck(std::atoi(argv[2])).c_str(), stdout);
        return 0;
    }
    std::fputs(
        "usage: platedeck radiating NODES WIDTH | platedeck pulsed NODES WIDTH SOURCES | "
        "platedeck analytic N\n",
        stderr);
    return 64;
}
