// Decks for correlation tests and figures.
//
// correlation_template(): a 140-node steady model of an instrument.  Plate A
// (nodes 1-70, 10 x 7, 0.5 W/K between neighbours, 50 J/K each) carries the
// load {Q} on node 35 and is bolted at nodes 1, 5 and 10 to bracket node 134
// through the contact conductance {GA} each; the bracket (134-139, a chain of
// 2 W/K) goes to the boundary node 140 at -40 degrees through 5 W/K.  Plate
// B (nodes 71-133, 9 x 7, 0.3 W/K, 5 W on node 100) joins plate A along an
// edge through seven joints of {GB} each, and radiates to node 140: its 63
// radiation conductors (0.004) are the ones an emissivity factor scales
// (kPlateBRadiators: the first 63 conductors in the engine's order, which
// counts the radiation conductors first); plate A radiates through 70 more
// (0.001).
//
// series_template(): two conductors {G1} and {G2} in series from a heated
// node to a boundary node, a middle node between them, for the case of two
// values the end temperatures cannot tell apart.
//
// transient_template(): a heated mass {C} (node 1, 5 W) cooled through {G}
// to node 2 (200 J/K), which is cooled through 0.5 W/K to node 3 (100 J/K),
// then through 0.2 W/K to the boundary node 4 at 0 degrees; 4000 s.
#pragma once

#include <cstdio>
#include <string>

namespace zef_test {

namespace correlation_detail {

inline void line(std::string& deck, const char* fmt, auto... v) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, v...);
    deck += buf;
    deck += '\n';
}

// Conductor records, four to a record, values as text (a number or a
// placeholder), then the block's end.
struct Block {
    std::string text;
    int n = 0;
    void add(int a, int b, const std::string& v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%5d%5d%10s", a, b, v.c_str());
        text += buf;
        if (++n % 4 == 0) text += '\n';
    }
    std::string close() const { return text + (n % 4 ? "\n" : "") + "2222222222\n"; }
};

inline std::string head(const char* title, const char* stop, const char* output) {
    std::string deck = std::string(title) + "\n Generated correlation network.\n2222222222\n";
    line(deck, "%10s%10s%10s%10s%10s%10s%10s%10s", "0.0", stop, output, "5.67E-8", "-273.15", "0.0",
         "0.0001", "0.0");
    line(deck, "%10s%10s%10s%5d%5d%5d%5d%5d%5d%5d", "0.0", "0.0", "0.0", 1, 0, 0, 0, 0, 0, 500);
    return deck + "2222222222\n";
}

inline std::string tail(const std::string& heating) {
    return "2222222222\n2222222222\n2222222222\n2222222222\n" + heating +
           "2222222222\n2222222222\n";
}

}  // namespace correlation_detail

inline constexpr const char* kPlateBRadiators = "conductor:1-63";
inline constexpr int kSensors[12] = {1, 10, 35, 40, 65, 70, 71, 100, 110, 133, 134, 139};

inline std::string correlation_template() {
    using namespace correlation_detail;
    std::string deck = head("INSTRUMENT: TWO PLATES, A BRACKET, A RADIATOR", "0.0", "0.0");
    for (int k = 1; k <= 133; ++k)
        line(deck, "%5d%10s%10s%s", k, "0.0", "50.0", k <= 70 ? "PLATE A" : "PLATE B");
    for (int k = 134; k <= 139; ++k) line(deck, "%5d%10s%10s%s", k, "0.0", "10.0", "BRACKET");
    line(deck, "%5d%10s%10s%s", -140, "-40.0", "0.0", "STRUCTURE");
    deck += "2222222222\n2222222222\n";
    Block rad;
    for (int k = 71; k <= 133; ++k) rad.add(k, 140, "0.004");
    for (int k = 1; k <= 70; ++k) rad.add(k, 140, "0.001");
    deck += rad.close();
    Block lin;
    const auto grid = [&](int first, int cols, int rows, const char* g) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const int k = first + r * cols + c;
                if (c + 1 < cols) lin.add(k, k + 1, g);
                if (r + 1 < rows) lin.add(k, k + cols, g);
            }
    };
    grid(1, 10, 7, "0.5");
    grid(71, 9, 7, "0.3");
    for (int r = 0; r < 7; ++r) lin.add(10 + 10 * r, 71 + 9 * r, "{GB}");
    for (int k : {1, 5, 10}) lin.add(k, 134, "{GA}");
    for (int k = 134; k < 139; ++k) lin.add(k, k + 1, "2.0");
    lin.add(139, 140, "5.0");
    deck += lin.close();
    return deck + tail("   35       1.0       {Q}INSTRUMENT\n  100       1.0       5.0HEATER B\n");
}

namespace correlation_detail {

// Four nodes, the fourth a boundary node at 0 degrees: each node's
// capacitance and name, the three linear conductors (a, b, value) and the
// heating records.
struct Chain {
    const char* title;
    const char* stop;
    const char* capacitance[3];
    const char* name[3];
    struct Link {
        int a, b;
        const char* g;
    } links[3];
    const char* heating;
};

inline std::string chain_deck(const Chain& c) {
    std::string deck = head(c.title, c.stop, "100.0");
    for (int k = 0; k < 3; ++k)
        line(deck, "%5d%10s%10s%s", k + 1, "0.0", c.capacitance[k], c.name[k]);
    line(deck, "%5d%10s%10s%s", -4, "0.0", "0.0", "SINK");
    deck += "2222222222\n2222222222\n2222222222\n";
    Block lin;
    for (const Chain::Link& l : c.links) lin.add(l.a, l.b, l.g);
    return deck + lin.close() + tail(c.heating);
}

}  // namespace correlation_detail

inline std::string series_template() {
    return correlation_detail::chain_deck(
        {"TWO CONDUCTORS IN SERIES",
         "0.0",
         {"10.0", "10.0", "10.0"},
         {"HEATED", "MIDDLE", "HEATED TOO"},
         {{1, 2, "{G1}"}, {2, 4, "{G2}"}, {3, 4, "0.7"}},
         "    1       1.0       4.0HEAT\n    3       1.0       2.0HEAT\n"});
}

inline std::string transient_template() {
    return correlation_detail::chain_deck({"HEATED MASS COOLED IN STEPS",
                                           "4000.0",
                                           {"{C}", "200.0", "100.0"},
                                           {"HEATED MASS", "PLATE", "FRAME"},
                                           {{1, 2, "{G}"}, {2, 3, "0.5"}, {3, 4, "0.2"}},
                                           "    1       1.0       5.0HEAT\n"});
}

}  // namespace zef_test
