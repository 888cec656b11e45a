// Decks of generated networks for the benchmarks: NACT non-boundary nodes
// and a few boundary nodes, joined by linear and radiation conductors.  A
// banded network joins each node to its near neighbours only (the sparse
// matrix of a board or a structure); a scattered one joins random pairs,
// which fills the matrix.
#pragma once

#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zef::bench {

struct NetworkShape {
    int nodes = 150;      // all nodes
    int boundary = 5;     // of them boundary nodes, numbered last
    int linear = 900;     // linear conductors
    int radiation = 900;  // radiation conductors
    bool banded = true;   // near neighbours only
    unsigned seed = 1;
    // Transient runs: the orbit's end, the output and plot intervals and the
    // time step (0: the reader's defaults are used, the step from CSGMIN).
    double stop = 100.0, output = 10.0, plot = 0.0, step = 0.0;
};

inline std::string network_deck(const NetworkShape& s) {
    std::mt19937 rng(s.seed);
    const int nact = s.nodes - s.boundary;
    auto record = [](std::string& deck, const char* fmt, auto... v) {
        char buf[128];
        std::snprintf(buf, sizeof buf, fmt, v...);
        deck += buf;
        deck += '\n';
    };
    std::string deck = "GENERATED NETWORK FOR TIMING THE STEADY STATE SOLVER\n2222222222\n";
    record(deck, "%10.3E%10.3E%10.3E%10s%10s%10s%10s%10s", 0.0, s.stop, s.output, "5.67E-8", "-273.15", "0.01",
           "0.001", "0.0");
    record(deck, "%10.3E%10s%10.3E%5d%5d%5d%5d%5d%5d%5d", s.plot, "0.0", s.step, 1, 0, 0, 0, 0, 0, 200);
    deck += "2222222222\n";
    for (int i = 1; i <= s.nodes; ++i) {
        const bool bound = i > nact;
        record(deck, "%5d%10.3f%10.3f%s", bound ? -i : i, bound ? -20.0 + 10.0 * (i - nact) : 20.0,
               i % 3 == 0 ? 0.0 : 50.0, "NODE");
    }
    deck += "2222222222\n2222222222\n";  // nodes end; no heaters

    // Pairs (a, b) with a a non-boundary node, each pair used once a block;
    // the linear block starts with the chain 1-2-...-nodes, so that every
    // node is joined to the rest.
    auto pairs = [&](int count, bool chain) {
        std::set<std::pair<int, int>> used;
        std::vector<std::pair<int, int>> out;
        for (int a = 1; chain && a <= nact && static_cast<int>(out.size()) < count; ++a) {
            used.insert({a, a + 1});
            out.emplace_back(a, a + 1);
        }
        std::uniform_int_distribution<int> any(1, s.nodes), near(1, 8), act(1, nact);
        while (static_cast<int>(out.size()) < count) {
            const int a = act(rng);
            const int b = s.banded ? a + near(rng) : any(rng);
            if (b == a || b > s.nodes) continue;
            const auto key = std::minmax(a, b);
            if (!used.insert(key).second) continue;
            out.emplace_back(a, b);
        }
        return out;
    };
    std::uniform_real_distribution<double> g(0.05, 2.0);
    auto block = [&](const std::vector<std::pair<int, int>>& list, double scale) {
        std::string line;
        int n = 0;
        for (const auto& [a, b] : list) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%5d%5d%10.3E", a, b, g(rng) * scale);
            line += buf;
            if (++n % 4 == 0) {
                deck += line + '\n';
                line.clear();
            }
        }
        if (!line.empty()) deck += line + '\n';
        deck += "2222222222\n";
    };
    block(pairs(s.radiation, false), 0.01);
    block(pairs(s.linear, true), 1.0);
    deck += "2222222222\n2222222222\n2222222222\n2222222222\n";  // flow, variable, arrays, times
    for (int i = 1; i <= nact; i += 7) record(deck, "%5d%10s%10s%s", i, "1.0", "2.5", "LOAD");
    deck += "2222222222\n2222222222\n";  // heating, powers
    return deck;
}

}  // namespace zef::bench
