// Writes the stiff transient deck of the implicit benchmark to standard
// output: a chain of 138 diffusion nodes between two boundary nodes, the
// capacitances graded so that the node time constants run from 0.5 to 500
// (a ratio of 1000), every fourth node also radiating to a cold wall, over
// 10,000 of the largest time constants with 100 outputs and plot blocks.
// stiffdeck [SPAN]: the span in largest time constants (default 10000).
// stiffdeck SPAN spice RELTOL: the same circuit as an ngspice netlist (the
// temperature a voltage on the absolute scale, heat a current, C the
// capacitance, a resistor 1/G, radiation a current source), its .tran to
// the same stop time with RELTOL, breakpoints on the output times, every
// node's voltage written to SPICE.DAT at every step.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A capacitance as the deck writes it, rounded to its E10.4 field.
double cap(int i, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10.4E", 2.0 * 0.5 * std::pow(1000.0, (i - 1) / double(n - 1)));
    return std::atof(buf);
}

int spice(int n, double span, double reltol) {
    const double tabs = 273.15, sigma = 5.67E-8;
    auto name = [&](int i) {
        return i == 200   ? std::string("nh")
               : i == 201 ? std::string("nc")
                          : "n" + std::to_string(i);
    };
    std::printf("stiff chain of %d nodes\n", n);
    std::printf("VH nh 0 DC %.17g\nVC nc 0 DC %.17g\n", 100.0 + tabs, tabs);
    for (int i = 1; i <= n; ++i)
        std::printf("C%d n%d 0 %.17g IC=%.17g\n", i, i, cap(i, n), 20.0 + tabs);
    for (int i = 0; i <= n; ++i)
        std::printf("R%d %s %s 1\n", i, name(i == 0 ? 200 : i).c_str(),
                    name(i == n ? 201 : i + 1).c_str());
    for (int i = 1; i <= n; i += 4)
        std::printf("B%d n%d nc I=%.17g*(V(n%d)*V(n%d)*V(n%d)*V(n%d)-V(nc)*V(nc)*V(nc)*V(nc))\n", i,
                    i, 0.02 * sigma, i, i, i, i);
    // A source of no voltage whose corners are the output times.
    std::printf("VBRK nb 0 PWL(0 0");
    for (int k = 1; k <= 100; ++k) std::printf(" %.17g 0", span * k / 100.0);
    std::printf(")\nRBRK nb 0 1\n");
    std::printf(".options method=gear reltol=%g abstol=1e-9 vntol=1e-6\n", reltol);
    std::printf(".tran %.17g %.17g uic\n", span / 100.0, span);
    std::printf(
        ".control\nrun\nset wr_singlescale\nset wr_vecnames\noption numdgt=12\nwrdata SPICE.DAT");
    for (int i = 1; i <= n; ++i) std::printf(" v(n%d)", i);
    std::printf("\nquit 0\n.endc\n.end\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = 138;
    const double span = (argc > 1 ? std::atof(argv[1]) : 10000.0) * 500.0;
    if (argc == 4 && std::strcmp(argv[2], "spice") == 0) return spice(n, span, std::atof(argv[3]));
    std::printf("STIFF CHAIN: NODE TIME CONSTANTS FROM 0.5 TO 500\n2222222222\n");
    std::printf("%10.3E%10.3E%10.3E%10s%10s%10s%10s%10s\n", 0.0, span, span / 100.0, "5.67E-8",
                "-273.15", "0.0", "0.0", "0.0");
    std::printf("%10.3E%10s%10s%5d%5d%5d%5d%5d%5d%5d\n", span / 100.0, "0.0", "0.0", 1, 0, 0, 0, 0,
                0, 0);
    std::printf("2222222222\n");
    for (int i = 1; i <= n; ++i) std::printf("%5d%10.3f%10.4E%s\n", i, 20.0, cap(i, n), "CELL");
    std::printf("%5d%10.3f%10.3f%s\n%5d%10.3f%10.3f%s\n", -200, 100.0, 0.0, "HOT END", -201, 0.0,
                0.0, "COLD WALL");
    std::printf("2222222222\n2222222222\n");  // nodes end; no heaters
    int k = 0;
    for (int i = 1; i <= n; i += 4) {
        std::printf("%5d%5d%10.3E", i, 201, 0.02);
        if (++k % 4 == 0) std::printf("\n");
    }
    if (k % 4 != 0) std::printf("\n");
    std::printf("2222222222\n");
    k = 0;
    for (int i = 0; i <= n; ++i) {
        std::printf("%5d%5d%10.3E", i == 0 ? 200 : i, i == n ? 201 : i + 1, 1.0);
        if (++k % 4 == 0) std::printf("\n");
    }
    if (k % 4 != 0) std::printf("\n");
    std::printf(
        "2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n");
    return 0;
}
