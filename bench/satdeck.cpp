// Writes to standard output a deck of a random network of the kind
// spacecraft models are: 140 nodes each coupled to about eleven others at
// random, 800 conductors, radiation to six boundaries, twelve capacitances
// a thousand times smaller than the rest, fourteen no-mass nodes, a cyclic
// heat table and a power pulsed every 100 s, over 5,000 s.
//   satdeck [SEED [OUTPUT [PLOT]]]   (output interval 100 s, no plot)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "netdeck.h"

namespace {

constexpr int kNodes = 140, kBoundaries = 6, kSmall = 12, kNoMass = 14;
constexpr int kLinear = 660, kRadiation = 800 - kLinear;

void record(std::string& deck, const char* fmt, auto... v) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, v...);
    deck += buf;
    deck += '\n';
}

zef::bench::Conductor conductor(int a, int b, double g) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%10.3E", g);
    return {a, b, buf};
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned seed = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1u;
    const double output = argc > 2 ? std::atof(argv[2]) : 100.0;
    const double plot = argc > 3 ? std::atof(argv[3]) : 0.0;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> any(1, kNodes), wall(kNodes + 1, kNodes + kBoundaries);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    std::string deck = "RANDOM SPACECRAFT-LIKE NETWORK, PULSED AND CYCLIC LOADS\n";
    deck += " 140 nodes, 800 conductors, six boundaries, stiff and no-mass nodes.\n2222222222\n";
    record(deck, "%10.1f%10.1f%10.1f%10s%10s%10s%10s%10s", 0.0, 5000.0, output, "5.67E-8",
           "-273.15", "0.0", "0.001", "0.0");
    record(deck, "%10.1f%10s%10s%5d%5d%5d%5d%5d%5d%5d", plot, "0.0", "0.0", 1, 0, 0, 0, 0, 0, 200);
    deck += "2222222222\n";
    // Twelve nodes of small capacitance and fourteen of none, every tenth
    // from the second and the fourth; the rest 20-200 J/K.
    for (int i = 1; i <= kNodes; ++i) {
        const double c = 20.0 + 180.0 * unit(rng);
        const bool small = i % 10 == 2 && i / 10 < kSmall, none = i % 10 == 4 && i / 10 < kNoMass;
        const double cap = small ? c / 1000.0 : none ? 0.0 : c;
        record(deck, "%5d%10.3f%10.4f%s", i, 20.0, cap, "NODE");
    }
    const double walls[kBoundaries] = {-270.0, -60.0, -10.0, 0.0, 20.0, 50.0};
    for (int b = 0; b < kBoundaries; ++b)
        record(deck, "%5d%10.3f%10.3f%s", -(kNodes + 1 + b), walls[b], 0.0, "BOUNDARY");
    deck += "2222222222\n2222222222\n";  // nodes end; no heaters

    std::vector<zef::bench::Conductor> rad, lin;
    for (int i = 1; i <= kRadiation; ++i) {
        const int b = wall(rng);
        rad.push_back(conductor(i, b, 0.01 + 0.2 * unit(rng)));
    }
    std::set<std::pair<int, int>> used;
    for (int i = 1; i < kNodes; ++i) {  // a chain joins every node
        used.insert({i, i + 1});
        lin.push_back(conductor(i, i + 1, 0.05 + 2.0 * unit(rng)));
    }
    while (static_cast<int>(lin.size()) < kLinear) {
        const int a = any(rng), b = any(rng);
        if (a == b || !used.insert(std::minmax(a, b)).second) continue;
        lin.push_back(conductor(a, b, 0.05 + 2.0 * unit(rng)));
    }
    zef::bench::conductor_block(deck, rad);
    zef::bench::conductor_block(deck, lin);
    deck += "2222222222\n2222222222\n2222222222\n";  // flows, variables, arrays
    // A heat table cycling over a 1,000 s orbit, on every tenth node.
    const int points = 11;
    record(deck, "%5d", points);
    std::string line;
    for (int k = 0; k < points; ++k) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%10.1f", 500.0 * k);
        line += buf;
        if ((k + 1) % 8 == 0 || k + 1 == points) {
            deck += line + '\n';
            line.clear();
        }
    }
    deck += "2222222222\n";
    const double cycle[points] = {0, 40, 80, 40, 0, 0, 40, 80, 40, 0, 0};
    for (int i = 5; i <= kNodes; i += 10) {
        record(deck, "%5d%10.4f%10.4f%s", i, 1.0, 0.0, "TABLE");
        line.clear();
        for (int k = 0; k < points; ++k) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%10.3E", cycle[k]);
            line += buf;
            if ((k + 1) % 8 == 0 || k + 1 == points) {
                deck += line + '\n';
                line.clear();
            }
        }
    }
    deck += "2222222222\n";
    // A power pulsed every 100 s, on for 30 s, on a node of ordinary mass.
    record(deck, "%5d%10.3E%10.3E%10.3E%10.3E%10.3E%s", 70, 50.0, 1.0, 10.0, 40.0, 100.0, "PULSE");
    deck += "2222222222\n";
    std::fputs(deck.c_str(), stdout);
    return 0;
}
