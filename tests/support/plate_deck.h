// Decks of plate networks, generated at any size, for the checks and the
// benchmarks of large models.
//
// analytic_plate_deck(n): the unit square cut into n x n squares of equal
// conductance between neighbouring grid nodes (the five-point nodal network
// of a conducting plate), the edge nodes boundary nodes held at the exact
// solution T = 1000 sin(pi x) sinh(pi y) / sinh(pi) of Laplace's equation,
// the corners left out (they join nothing).  Node (i, j) at (i/n, j/n) is
// numbered j (n + 1) + i + 1.
//
// radiating_plate_deck(nodes, width): a plate of nodes - 1 grid nodes laid
// row by row, width to a row (the last one may be short), joined to their
// right and lower neighbours by linear conductors; the first row is held at
// 20 degrees, every other node carries 0.5 W and radiates to the deep space
// node (a boundary node at -270 degrees).  Plate node k is numbered k + 1,
// deep space 1.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace zef_test {

namespace plate_detail {

inline void record(std::string& deck, const char* fmt, auto... v) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, v...);
    deck += buf;
    deck += '\n';
}

// The control block of a steady-state deck: SIGMA, ABSOLUTE TEMP, S.S.
// CRITERIA 1E-4, MAX ITERATIONS 200.
inline std::string head(const char* title) {
    std::string deck = std::string(title) + "\n Generated plate network.\n2222222222\n";
    record(deck, "%10s%10s%10s%10s%10s%10s%10s%10s", "0.0", "100.0", "10.0", "5.67E-8", "-273.15",
           "0.0", "0.0001", "0.0");
    record(deck, "%10s%10s%10s%5d%5d%5d%5d%5d%5d%5d", "0.0", "0.0", "0.0", 1, 0, 0, 0, 0, 0, 200);
    deck += "2222222222\n";
    return deck;
}

// Conductors (a, b, g), four to a record, then the block's terminator.
struct Block {
    std::string text;
    int n = 0;
    void add(int a, int b, double g) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%5d%5d%10.4E", a, b, g);
        text += buf;
        if (++n % 4 == 0) text += '\n';
    }
    std::string close() {
        if (n % 4 != 0) text += '\n';
        return text + "2222222222\n";
    }
};

}  // namespace plate_detail

inline double plate_exact(double x, double y) {
    const double pi = std::acos(-1.0);
    return 1000.0 * std::sin(pi * x) * std::sinh(pi * y) / std::sinh(pi);
}

inline int plate_node(int n, int i, int j) {
    return j * (n + 1) + i + 1;
}

inline std::string analytic_plate_deck(int n) {
    using namespace plate_detail;
    std::string deck = head("PLATE AGAINST LAPLACE'S EQUATION");
    auto corner = [&](int i, int j) { return (i == 0 || i == n) && (j == 0 || j == n); };
    auto edge = [&](int i, int j) { return i == 0 || i == n || j == 0 || j == n; };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            if (corner(i, j)) continue;
            const int number = plate_node(n, i, j);
            if (edge(i, j))
                record(deck, "%5d%10.4f%10s%s", -number, plate_exact(double(i) / n, double(j) / n),
                       "0.0", "EDGE");
            else
                record(deck, "%5d%10s%10s%s", number, "0.0", "0.0", "PLATE");
        }
    deck += "2222222222\n2222222222\n";  // nodes end; no heaters
    deck += "2222222222\n";              // no radiation conductors
    Block lin;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            if (corner(i, j)) continue;
            // Right and upper neighbours, leaving out edge-to-edge pairs.
            if (i < n && !corner(i + 1, j) && !(edge(i, j) && edge(i + 1, j)))
                lin.add(plate_node(n, i, j), plate_node(n, i + 1, j), 1.0);
            if (j < n && !corner(i, j + 1) && !(edge(i, j) && edge(i, j + 1)))
                lin.add(plate_node(n, i, j), plate_node(n, i, j + 1), 1.0);
        }
    deck += lin.close();
    deck += "2222222222\n2222222222\n2222222222\n2222222222\n";  // flow, variable, arrays, times
    deck += "2222222222\n2222222222\n";                          // heating, powers
    return deck;
}

inline std::string radiating_plate_deck(int nodes, int width) {
    using namespace plate_detail;
    std::string deck = head("RADIATING PLATE");
    const int plate = nodes - 1;
    // Plate node k is numbered k + 1: boundary numbers are written negative
    // in an I5 field, so deep space takes number 1.
    for (int k = 1; k <= plate; ++k)
        record(deck, "%5d%10s%10s%s", k <= width ? -(k + 1) : k + 1, "20.0",
               k % 2 == 0 ? "10.0" : "0.0", "PLATE");
    record(deck, "%5d%10s%10s%s", -1, "-270.0", "0.0", "SPACE");
    deck += "2222222222\n2222222222\n";  // nodes end; no heaters
    Block rad, lin;
    for (int k = width + 1; k <= plate; ++k) rad.add(k + 1, 1, 0.002);
    deck += rad.close();
    for (int k = 1; k <= plate; ++k) {
        const bool last_in_row = k % width == 0;
        if (!last_in_row && k + 1 <= plate && !(k <= width && k + 1 <= width))
            lin.add(k + 1, k + 2, 0.8);
        if (k + width <= plate) lin.add(k + 1, k + width + 1, 0.8);
    }
    deck += lin.close();
    deck += "2222222222\n2222222222\n2222222222\n2222222222\n";  // flow, variable, arrays, times
    for (int k = width + 1; k <= plate; ++k)
        record(deck, "%5d%10s%10s%s", k + 1, "1.0", "0.5", "LOAD");
    deck += "2222222222\n2222222222\n";  // heating, powers
    return deck;
}

}  // namespace zef_test
