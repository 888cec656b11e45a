// The steady-state solver against ngspice, a circuit simulator that solves
// the same network by Newton's method in double precision.  The analogy:
// temperature is voltage (on the absolute scale, so ground is absolute
// zero), heat is current, a linear conductor G is a resistor of 1/G, a
// radiation conductor is a current source of G SIGMA (V(a)^4 - V(b)^4)
// from a to b, a boundary node is a voltage source, a heat load is a
// current source into its node.  Capacitance plays no part in a steady
// state, so diffusion and arithmetic nodes are alike.
//
// The netlist is written from the model as the reader left it (node
// indices, absolute boundary temperatures, GLIN, GRAD with SIGMA, Q with
// the constant heats and average powers, FLXQ(j, 1) with the orbital
// averages of the heat tables), so the comparison checks the solution and
// not the reading; every case also checks that the loads add up to what its
// deck asks for, so the network solved is the one meant.
//
// Tolerances: ngspice is told to converge to 1E-9 of every node voltage
// (reltol 1E-9, vntol 1E-9 V, abstol 1E-12 A), far below ours, so its
// answer stands for the exact one.  Ours is single precision on absolute
// temperatures of 250 to 650 degrees (one unit in the last place 3E-5 to
// 6E-5), a Gauss-Jordan elimination of up to 28 nodes whose sums carry
// terms of several times the temperature (the board in mode 1 is off by up
// to 5E-4), and the S.S. CRITERIA, with each iteration shrinking the
// remaining error at least twofold.  0.002 degrees holds that with room and
// is far below any fault worth finding: a conductor left out or counted
// twice, or a load misplaced, moves temperatures by tenths of a degree.
// root.FIN (F10.3) and the listing (F9.3) round by 0.0005 more.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "verify/deck_writer.h"

namespace {

using verify::Conductor;
using verify::Deck;
using verify::DeckRun;
using verify::Heating;
using verify::Node;
using verify::Power;
using zef::model::Model;

bool have_ngspice() {
    return std::system("command -v ngspice > /dev/null 2>&1") == 0;
}

std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string node(int i) {
    return "n" + std::to_string(i);
}

std::string fourth(int i) {
    const std::string v = "V(" + node(i) + ")";
    return v + "*" + v + "*" + v + "*" + v;
}

// The network of the model, node i as n<i>, its operating point written to
// CHECK.SPI with every node's voltage.
std::string netlist(const Model& m) {
    std::ostringstream c;
    c << "steady state of " << m.NTOT << " nodes\n";
    for (int i = m.NACT + 1; i <= m.NTOT; ++i)
        c << "VB" << i << " " << node(i) << " 0 DC " << num(m.T(i)) << "\n";
    for (int k = 1; k <= m.NLIN; ++k)
        c << "RL" << k << " " << node(m.LINA(k)) << " " << node(m.LINB(k)) << " "
          << num(1.0 / double(m.GLIN(k))) << "\n";
    for (int k = 1; k <= m.NRAD; ++k)
        c << "BR" << k << " " << node(m.RADA(k)) << " " << node(m.RADB(k))
          << " I=" << num(m.GRAD(k)) << "*(" << fourth(m.RADA(k)) << "-" << fourth(m.RADB(k))
          << ")\n";
    for (int i = 1; i <= m.NACT; ++i)
        if (m.Q(i) != 0.0f) c << "IQ" << i << " 0 " << node(i) << " DC " << num(m.Q(i)) << "\n";
    for (int j = 1; j <= m.NFLUX; ++j)
        c << "IF" << j << " 0 " << node(m.FLXNOD(j)) << " DC " << num(m.FLXQ(j, 1)) << "\n";
    // Newton starts from the deck's temperatures rather than from absolute zero.
    for (int i = 1; i <= m.NACT; ++i) c << ".nodeset V(" << node(i) << ")=" << num(m.T(i)) << "\n";
    c << ".options reltol=1e-9 abstol=1e-12 vntol=1e-9\n";
    c << ".control\nop\nset wr_singlescale\nset wr_vecnames\noption numdgt=15\nwrdata CHECK.SPI";
    for (int i = 1; i <= m.NTOT; ++i) c << " v(" << node(i) << ")";
    c << "\nquit 0\n.endc\n.end\n";
    return c.str();
}

// Runs ngspice on the netlist in the run's folder; the absolute temperature
// of every node index, or an empty list after a failure.
std::vector<double> ngspice_solution(const DeckRun& run, const Model& m) {
    std::ofstream(run.dir() / "CHECK.CIR") << netlist(m);
    if (std::system("timeout 60 ngspice -b CHECK.CIR > CHECK.LOG 2>&1") != 0) {
        ADD_FAILURE() << "ngspice failed:\n" << run.file("CHECK.LOG");
        return {};
    }
    // A header of vector names, then one row of values.
    std::istringstream out(run.file("CHECK.SPI"));
    std::string header, row;
    std::getline(out, header);
    std::getline(out, row);
    std::istringstream names(header), values(row);
    std::vector<double> t(static_cast<std::size_t>(m.NTOT) + 1, NAN);
    std::string name;
    double value;
    while (names >> name && values >> value) {
        if (name.rfind("v(n", 0) != 0) continue;
        const int i = std::stoi(name.substr(3));
        if (i >= 1 && i <= m.NTOT) t[static_cast<std::size_t>(i)] = value;
    }
    for (int i = 1; i <= m.NTOT; ++i)
        if (std::isnan(t[static_cast<std::size_t>(i)])) {
            ADD_FAILURE() << "no voltage for " << node(i) << " in:\n" << header << "\n" << row;
            return {};
        }
    return t;
}

struct Case {
    const char* id;
    std::function<Deck()> deck;
    // The heat the deck puts into the network, worked out from the deck.
    double total_heat;
};

// Heat the model will put in: Q of the non-boundary nodes and the heat
// flux tables.
double model_heat(const Model& m) {
    double sum = 0.0;
    for (int i = 1; i <= m.NACT; ++i) sum += m.Q(i);
    for (int j = 1; j <= m.NFLUX; ++j) sum += m.FLXQ(j, 1);
    return sum;
}

// Reads and solves the case's deck and compares every node with ngspice:
// the model after SSCALC and root.FIN on the deck's scale, and the listing
// on its scale (Celsius from Fahrenheit with I/O CONVERSION 1).
void check_against_ngspice(const Case& c) {
    SCOPED_TRACE(c.id);
    const Deck d = c.deck();
    DeckRun run(d);
    if (!run.read()) return;
    const Model& m = run.m;
    EXPECT_NEAR(model_heat(m), c.total_heat, 1e-5 * c.total_heat) << "loads";
    const std::vector<double> spice = ngspice_solution(run, m);
    if (spice.empty() || !run.solve()) return;
    EXPECT_LE(m.ITER, m.MAXIT) << run.result_line();

    const double tol = 0.002;
    const verify::Temps fin = run.final_temperatures();
    const verify::Temps listed = run.listed_temperatures();
    for (int i = 1; i <= m.NTOT; ++i) {
        const int number = m.NODNUM(i);
        SCOPED_TRACE("node " + std::to_string(number));
        const double expected = spice[static_cast<std::size_t>(i)] + double(m.TABS);
        EXPECT_NEAR(m.T(i), expected, tol);
        ASSERT_TRUE(fin.count(number)) << "not in root.FIN";
        EXPECT_NEAR(fin.at(number), expected, tol + 0.0005) << "root.FIN";  // F10.3
        ASSERT_TRUE(listed.count(number)) << "not in the listing";
        const double shown = d.ioconv == 1 ? (expected - 32.0) / 1.8 : expected;
        EXPECT_NEAR(listed.at(number), shown, tol + 0.0005) << "listing";  // F9.3
    }
}

// A 10 cm square board in 5 x 5 cells of 2 cm (diffusion nodes 101..125,
// row by row), conducting to its neighbours, radiating from both faces to
// the case and cooled by the air; three components (arithmetic nodes 201 to
// 203) on cells, each radiating to the case too; SI units, Celsius.
Deck board(int isolm) {
    Deck d;
    d.title = "BOARD OF 5 X 5 CELLS IN A CASE";
    d.isolm = isolm;
    auto cell = [](int r, int c) { return 101 + 5 * r + c; };
    const int case_node = 900, air = 901;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) d.nodes.push_back(Node{cell(r, c), 35.0, 2.0});
    d.nodes.push_back(Node{case_node, 40.0, 0.0, true});
    for (int k = 0; k < 3; ++k) d.nodes.push_back(Node{201 + k, 35.0, 0.0});
    d.nodes.push_back(Node{air, 30.0, 0.0, true});
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (c < 4) d.lin.push_back({cell(r, c), cell(r, c + 1), 0.04});
            if (r < 4) d.lin.push_back({cell(r + 1, c), cell(r, c), 0.025});
            d.lin.push_back({cell(r, c), air, 0.008});         // 10 W/m2K on 8 cm2
            d.rad.push_back({case_node, cell(r, c), 7.2E-4});  // emittance 0.9 on 8 cm2
        }
    }
    const int seat[] = {cell(1, 1), cell(2, 3), cell(4, 0)};
    const double load[] = {2.0, 1.0, 0.5};
    for (int k = 0; k < 3; ++k) {
        d.lin.push_back({201 + k, seat[k], 0.5});
        d.rad.push_back({201 + k, case_node, 2.0E-4});
        d.heating.push_back({201 + k, 1.0, load[k]});
    }
    d.heating.push_back({cell(0, 4), 1.0, 0.3});
    d.heating.push_back({cell(3, 2), 2.0, 0.15});
    return d;
}

// A panel of four plates in orbit (diffusion nodes 1 to 4) with two boxes
// (arithmetic nodes 11, 12) on a bus held at 20 C, the plates radiating to
// deep space (3 K): sunlight in heat tables over an orbit of 90 minutes with
// an eclipse, a constant heat, and switched electrical powers averaged over
// their periods.  Deep space is a case for mode 2.
Deck orbit() {
    Deck d;
    d.title = "PANEL IN ORBIT WITH HEAT TABLES AND POWERS";
    d.isolm = 2;
    for (int p = 1; p <= 4; ++p) d.nodes.push_back(Node{p, 0.0, 50.0});
    d.nodes.push_back(Node{30, -270.15, 0.0, true});
    d.nodes.push_back(Node{11, 10.0, 0.0});
    d.nodes.push_back(Node{12, 10.0, 0.0});
    d.nodes.push_back(Node{40, 20.0, 0.0, true});
    for (int p = 1; p <= 4; ++p) d.rad.push_back({p, 30, 0.25});
    d.lin = {{1, 2, 1.2},  {2, 3, 1.2},  {3, 4, 1.2},   {1, 40, 0.3},  {4, 40, 0.3},
             {11, 2, 0.8}, {12, 3, 0.6}, {11, 40, 0.2}, {12, 40, 0.2}, {11, 12, 0.1}};
    d.rad.push_back({11, 12, 0.01});
    d.times = {0.0, 15.0, 30.0, 45.0, 60.0, 75.0, 90.0};
    // Sunlit for 60 minutes, then eclipse.
    d.heating = {
        {1, 0.5, 0.0, {120, 180, 200, 180, 120, 0, 0}},
        {2, 0.5, 0.0, {100, 160, 190, 170, 110, 0, 0}},
        {3, 0.5, 0.0, {80, 140, 170, 150, 90, 0, 0}},
        {4, 0.5, 0.0, {60, 120, 150, 130, 70, 0, 0}},
        {3, 1.0, 4.0},
        {11, 1.0, 0.0, {5, 5, 8, 8, 5, 5, 5}},
    };
    d.powers = {
        {11, 20.0, 1.0, 0.0, 30.0, 90.0},   // a transmitter a third of the time
        {12, 12.0, 0.5, 10.0, 15.0, 20.0},  // a heater pulse every 20 minutes
        {12, 6.0, 1.0, 0.0, 90.0, 90.0},    // always on
    };
    return d;
}

// What the orbit deck puts in, averaged in double: trapezoids over the
// 90 minutes for the tables, on time over period for the powers.
double orbit_heat() {
    const Deck d = orbit();
    double sum = 0.0;
    const double period = d.times.back() - d.times.front();
    for (const Heating& h : d.heating) {
        if (h.table.empty()) {
            sum += h.mult * h.heat;
            continue;
        }
        double area = 0.0;
        for (std::size_t i = 0; i + 1 < d.times.size(); ++i)
            area += 0.5 * (h.table[i] + h.table[i + 1]) * (d.times[i + 1] - d.times[i]);
        sum += h.mult * area / period;
    }
    for (const Power& p : d.powers) sum += p.power * p.mult * (p.toff - p.ton) / p.period;
    return sum;
}

// A box in English units: walls and a shelf (diffusion nodes), two modules
// (arithmetic nodes), a 70 F room and a 120 F hot plate; BTU/hr, square
// feet, Fahrenheit, listed in Celsius.
Deck fahrenheit() {
    Deck d;
    d.title = "BOX IN FAHRENHEIT, LISTED IN CELSIUS";
    d.sigma = 1.714E-9;
    d.tabs = -460.0;
    d.ioconv = 1;
    // Between 512 and 1024 degrees Rankine one unit in the last place is
    // 6E-5: a criterion of 0.0001 is under two of them, less than the
    // rounding of one solve, so the changes rounding alone makes from one
    // iteration to the next keep the run from ever meeting it.
    d.sscrit = 0.001;
    d.nodes = {Node{1, 80.0, 3.0},       Node{2, 80.0, 3.0},  Node{3, 80.0, 1.5},
               Node{9, 70.0, 0.0, true}, Node{21, 90.0, 0.0}, Node{22, 90.0, 0.0},
               Node{8, 120.0, 0.0, true}};
    d.rad = {{1, 9, 2.0},  {2, 9, 2.0},  {1, 3, 0.8}, {2, 3, 0.8},
             {21, 1, 0.3}, {22, 2, 0.3}, {3, 8, 0.4}};
    d.lin = {{1, 9, 1.0},  {2, 9, 1.0},  {3, 1, 0.4},  {3, 2, 0.4},
             {21, 3, 0.9}, {22, 3, 0.7}, {21, 22, 0.2}};
    d.heating = {{21, 1.0, 25.0}, {22, 1.0, 15.0}, {3, 4.0, 2.5}};
    return d;
}

TEST(Ngspice, SameTemperaturesAsTheCircuitSimulator) {
    if (!have_ngspice()) GTEST_SKIP() << "ngspice is not installed";
    const Case cases[] = {
        {"board of 5 x 5 cells, mode 1", [] { return board(1); }, 2.0 + 1.0 + 0.5 + 0.3 + 0.3},
        {"board of 5 x 5 cells, mode 2", [] { return board(2); }, 2.0 + 1.0 + 0.5 + 0.3 + 0.3},
        {"heat tables and electrical powers, mode 2", orbit, orbit_heat()},
        {"Fahrenheit deck listed in Celsius, mode 1", fahrenheit, 25.0 + 15.0 + 10.0},
    };
    for (const Case& c : cases) check_against_ngspice(c);
}

}  // namespace
