// Writes the stiff transient deck of the implicit benchmark to standard
// output: a chain of 138 diffusion nodes between two boundary nodes, the
// capacitances graded so that the node time constants run from 0.5 to 500
// (a ratio of 1000), every fourth node also radiating to a cold wall, over
// 10,000 of the largest time constants with 100 outputs and plot blocks.
// stiffdeck [SPAN]: the span in largest time constants (default 10000).
#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int n = 138;
    const double span = (argc > 1 ? std::atof(argv[1]) : 10000.0) * 500.0;
    std::printf("STIFF CHAIN: NODE TIME CONSTANTS FROM 0.5 TO 500\n2222222222\n");
    std::printf("%10.3E%10.3E%10.3E%10s%10s%10s%10s%10s\n", 0.0, span, span / 100.0, "5.67E-8", "-273.15", "0.0",
                "0.0", "0.0");
    std::printf("%10.3E%10s%10s%5d%5d%5d%5d%5d%5d%5d\n", span / 100.0, "0.0", "0.0", 1, 0, 0, 0, 0, 0, 0);
    std::printf("2222222222\n");
    for (int i = 1; i <= n; ++i)
        std::printf("%5d%10.3f%10.4E%s\n", i, 20.0, 2.0 * 0.5 * std::pow(1000.0, (i - 1) / double(n - 1)), "CELL");
    std::printf("%5d%10.3f%10.3f%s\n%5d%10.3f%10.3f%s\n", -200, 100.0, 0.0, "HOT END", -201, 0.0, 0.0, "COLD WALL");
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
    std::printf("2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n");
    return 0;
}
