// Decks of generated networks for the benchmarks: NACT non-boundary nodes
// and a few boundary nodes, joined by linear and radiation conductors.  A
// banded network joins each node to its near neighbours only (the sparse
// matrix of a board or a structure); a scattered one joins random pairs,
// which fills the matrix.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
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
    int arithmetic = 3;   // every arithmetic-th node has no mass (0: none)
    unsigned seed = 1;
    // Transient runs: the orbit's end, the output and plot intervals and the
    // time step (0: the reader's defaults are used, the step from CSGMIN).
    double stop = 100.0, output = 10.0, plot = 0.0, step = 0.0;
};

// The conductors of a generated network, as written in its deck: node
// numbers a and b and the value's text (%10.3E); radiation values are the
// deck's, before SIGMA.
struct Conductor {
    int a, b;
    std::string value;
};
struct Network {
    std::vector<Conductor> radiation, linear;
};

inline Network network(const NetworkShape& s) {
    std::mt19937 rng(s.seed);
    const int nact = s.nodes - s.boundary;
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
        // A network too small for the conductors asked (a banded one joins
        // each node to its next eight at most) is refused, not searched
        // for ever.
        long tries = 0;
        while (static_cast<int>(out.size()) < count) {
            if (++tries > 1000L * (count + 1000))
                throw std::invalid_argument(std::to_string(count) +
                                            " distinct conductors do not fit a network of " +
                                            std::to_string(s.nodes) + " nodes");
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
    auto values = [&](const std::vector<std::pair<int, int>>& list, double scale) {
        std::vector<Conductor> out;
        for (const auto& [a, b] : list) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%10.3E", g(rng) * scale);
            out.push_back({a, b, buf});
        }
        return out;
    };
    Network n;
    n.radiation = values(pairs(s.radiation, false), 0.01);
    n.linear = values(pairs(s.linear, true), 1.0);
    return n;
}

// A conductor block of a deck: four conductors to a record (2I5 and the
// value's text each), then the terminator.
inline void conductor_block(
    std::string& deck, const std::vector<Conductor>& list,
    const std::function<int(int)>& number = [](int i) { return i; }) {
    std::string line;
    int n = 0;
    for (const Conductor& c : list) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%5d%5d%s", number(c.a), number(c.b), c.value.c_str());
        line += buf;
        if (++n % 4 == 0) {
            deck += line + '\n';
            line.clear();
        }
    }
    if (!line.empty()) deck += line + '\n';
    deck += "2222222222\n";
}

// Node i's temperature in the deck, on the deck's scale (TABS -273.15).
inline double node_temperature(const NetworkShape& s, int i) {
    const int nact = s.nodes - s.boundary;
    return i > nact ? -20.0 + 10.0 * (i - nact) : 20.0;
}

inline std::string network_deck(const NetworkShape& s) {
    const int nact = s.nodes - s.boundary;
    auto record = [](std::string& deck, const char* fmt, auto... v) {
        char buf[128];
        std::snprintf(buf, sizeof buf, fmt, v...);
        deck += buf;
        deck += '\n';
    };
    // A negative node number has four digits at most: beyond 9,999 nodes the
    // boundary nodes are numbered 1 up and the others after them.
    const bool renumber = s.nodes > 9999;
    const auto number = [&](int i) { return !renumber ? i : i > nact ? i - nact : i + s.boundary; };
    std::string deck = "GENERATED NETWORK FOR TIMING THE STEADY STATE SOLVER\n2222222222\n";
    record(deck, "%10.3E%10.3E%10.3E%10s%10s%10s%10s%10s", 0.0, s.stop, s.output, "5.67E-8",
           "-273.15", "0.01", "0.001", "0.0");
    record(deck, "%10.3E%10s%10.3E%5d%5d%5d%5d%5d%5d%5d", s.plot, "0.0", s.step, 1, 0, 0, 0, 0, 0,
           200);
    deck += "2222222222\n";
    for (int i = 1; i <= s.nodes; ++i) {
        const bool bound = i > nact;
        record(deck, "%5d%10.3f%10.3f%s", bound ? -number(i) : number(i), node_temperature(s, i),
               s.arithmetic != 0 && i % s.arithmetic == 0 ? 0.0 : 50.0, "NODE");
    }
    deck += "2222222222\n2222222222\n";  // nodes end; no heaters
    const Network net = network(s);
    conductor_block(deck, net.radiation, number);
    conductor_block(deck, net.linear, number);
    deck += "2222222222\n2222222222\n2222222222\n2222222222\n";  // flow, variable, arrays, times
    for (int i = 1; i <= nact; i += 7)
        record(deck, "%5d%10s%10s%s", number(i), "1.0", "2.5", "LOAD");
    deck += "2222222222\n2222222222\n";  // heating, powers
    return deck;
}

// The same network's steady state as a circuit for ngspice's operating
// point: temperature (absolute) is voltage, heat is current, a linear
// conductor G a resistor of 1/G, a radiation conductor G a current source
// of G SIGMA (V(a)^4 - V(b)^4), a boundary node a voltage source, the heat
// loads (2.5 times 1.0 at every seventh node) current sources.
inline std::string spice_netlist(const NetworkShape& s) {
    const int nact = s.nodes - s.boundary;
    auto v = [](int i) { return "V(n" + std::to_string(i) + ")"; };
    auto fourth = [&](int i) { return v(i) + "*" + v(i) + "*" + v(i) + "*" + v(i); };
    auto num = [](double x) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", x);
        return std::string(buf);
    };
    const Network net = network(s);
    std::string c = "steady state of a generated network\n";
    for (int i = nact + 1; i <= s.nodes; ++i)
        c += "VB" + std::to_string(i) + " n" + std::to_string(i) + " 0 DC " +
             num(node_temperature(s, i) + 273.15) + "\n";
    int k = 0;
    for (const Conductor& r : net.linear)
        c += "RL" + std::to_string(++k) + " n" + std::to_string(r.a) + " n" + std::to_string(r.b) +
             " " + num(1.0 / std::strtod(r.value.c_str(), nullptr)) + "\n";
    k = 0;
    for (const Conductor& r : net.radiation)
        c += "BR" + std::to_string(++k) + " n" + std::to_string(r.a) + " n" + std::to_string(r.b) +
             " I=" + num(std::strtod(r.value.c_str(), nullptr) * 5.67e-8) + "*(" + fourth(r.a) +
             "-" + fourth(r.b) + ")\n";
    for (int i = 1; i <= nact; i += 7)
        c += "IQ" + std::to_string(i) + " 0 n" + std::to_string(i) + " DC 2.5\n";
    for (int i = 1; i <= nact; ++i)
        c += ".nodeset V(n" + std::to_string(i) + ")=" + num(293.15) + "\n";
    c += ".options reltol=1e-6\n.control\nop\nquit 0\n.endc\n.end\n";
    return c;
}

}  // namespace zef::bench
