// The transient solver against references worked out apart from it: the
// exponential of one node relaxing to a boundary, and ngspice's transient
// solution of small networks with heat tables, switched powers, radiation
// and arithmetic nodes.  Every deck is read by INPUTT and run by TRANS as
// menu entry 2 does; the printout is replaced by a recorder that keeps the
// time and every node's absolute temperature at each output time (and, as
// PRINT does, moves TNXOUT on by OUTINT; the plot block moves TNXPLT on by
// PLTINT).
//
// Forward Euler is first order: its error at a given time is proportional
// to the step, so halving the step halves it.  The tests hold the solver to
// that: the exact answer is the one the history converges to, and the size
// of the error at one step is measured by running at a second step.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "verify/deck_writer.h"

namespace {

namespace fs = std::filesystem;
using verify::Conductor;
using verify::Deck;
using verify::DeckRun;
using verify::Heating;
using verify::Node;
using verify::Power;
using zef::model::Model;

// One printout: orbit, time into it, problem time, and the absolute
// temperature of every node index 1..NTOT (entry 0 unused).
struct Sample {
    int orbit;
    double torb, time;
    std::vector<double> t;
};

std::vector<Sample>* g_samples = nullptr;

void record(zef::Zef& z) {
    Model& m = z.m;
    Sample s{m.IORBIT, m.TORB, m.TIME, std::vector<double>(static_cast<std::size_t>(m.NTOT) + 1)};
    for (int i = 1; i <= m.NTOT; ++i) s.t[static_cast<std::size_t>(i)] = m.T(i);
    g_samples->push_back(s);
    m.TNXOUT = m.TNXOUT + m.OUTINT;
}

void plot_time(zef::Zef& z) {
    z.m.TNXPLT = z.m.TNXPLT + z.m.PLTINT;
}

// A finished run: its printouts and, by node index, the node numbers.
struct History {
    bool ok = false;
    int ndiff = 0, nact = 0;
    std::vector<int> number;  // entry 0 unused
    std::vector<Sample> samples;

    double at(std::size_t sample, int node_number) const {
        const auto p = std::find(number.begin() + 1, number.end(), node_number);
        return samples[sample].t[static_cast<std::size_t>(p - number.begin())];
    }
};

History transient(const Deck& d) {
    History h;
    DeckRun run(d, 2);
    if (!run.read()) return h;
    const Model& m = run.m;
    h.ndiff = m.NDIFF;
    h.nact = m.NACT;
    h.number.assign(static_cast<std::size_t>(m.NTOT) + 1, 0);
    for (int i = 1; i <= m.NTOT; ++i) h.number[static_cast<std::size_t>(i)] = m.NODNUM(i);
    g_samples = &h.samples;
    h.ok = run.transient(zef::solver::TransientOutput{record, plot_time});
    g_samples = nullptr;
    return h;
}

// The printouts come at every output time of every orbit: orbit o starts
// at (o - 1) TSTOP of problem time (TSTART is 0 in these decks) and is
// printed at 0, OUTINT, ..., TSTOP into it.  The time into the orbit lands
// on the output time exactly; the problem time is a running sum of steps
// in single precision, off by up to half a unit in the last place (6E-8 of
// it) a step.  False when the number of printouts is wrong.
bool expect_output_times(const History& h, const Deck& d) {
    const int per_orbit = static_cast<int>(std::lround(d.tstop / d.outint)) + 1;
    const int orbits = std::max(d.norbit, 1);
    EXPECT_EQ(h.samples.size(), static_cast<std::size_t>(per_orbit * orbits)) << "printouts";
    if (h.samples.size() != static_cast<std::size_t>(per_orbit * orbits)) return false;
    for (std::size_t s = 0; s < h.samples.size(); ++s) {
        const int o = static_cast<int>(s) / per_orbit, k = static_cast<int>(s) % per_orbit;
        const double time = o * d.tstop + k * d.outint;
        // Every OUTINT and PLTINT is two steps or more, so at most twice
        // as many steps as a run of full steps.
        const double steps = 2.0 * time / d.dtime + 2.0;
        EXPECT_EQ(h.samples[s].orbit, o + 1) << "printout " << s;
        EXPECT_EQ(h.samples[s].torb, static_cast<double>(static_cast<float>(k * d.outint)))
            << "printout " << s;
        EXPECT_NEAR(h.samples[s].time, time, 6e-8 * time * steps) << "printout " << s;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Node 1 (capacitance C, initial T0) joined to boundary node 2 (Tb) by a
// linear conductor G, with a constant heat q into node 1:
//     T(t) = Tinf + (T0 - Tinf) exp(-t G / C),   Tinf = Tb + q / G.
// Forward Euler multiplies T - Tinf by (1 - h G/C) each step, which is less
// than exp(-h G/C): the history decays too fast, lying between the exact
// curve and Tinf, and with n h = t its relative error is
//     1 - exp(n ln(1 - x) + n x) = t (G/C)^2 h / 2 (1 + 2x/3 + ...),  x = h G/C,
// first order in h.  The ratio of the largest errors at h and h/4 is then
// 4 (1 + 2x/3) / (1 + x/6) to first order in x, 4.05 to 4.2 for the x of
// 0.025 to 0.1 below; the bend of the error curve (1 - exp(-e) against e)
// takes up to 2% off that (measured: 4.13 and 4.03).  Every step divides
// OUTINT, so the steps are whole but for the first interval, where the
// first step of DTIME/100 shifts them by 1% of a step.  Single-precision
// rounding, half a unit in the last place a step (3E-5 degrees), damped
// within a time constant of 160 of the finest steps, stays under 0.005,
// 2% of the smallest error compared (0.23).  3.9 to 4.35 holds all of
// that; a step error of second order would give 16, and a wrong time
// constant or load makes the error stop shrinking (a ratio near 1).

struct DecayCase {
    const char* id;
    double tabs, t0, tb, cap, g, q;
};

TEST(TransientExact, OneNodeRelaxesExponentiallyWithFirstOrderError) {
    const DecayCase cases[] = {
        {"cooling, Celsius", -273.15, 100.0, 0.0, 10.0, 1.0, 0.0},
        {"heated against a cold boundary, Fahrenheit", -460.0, 40.0, 70.0, 25.0, 2.5, 50.0},
    };
    // x = h G/C of 0.1, 0.025 and 0.00625; every step divides OUTINT.
    const double steps[] = {1.0, 0.25, 0.0625};
    for (const DecayCase& c : cases) {
        SCOPED_TRACE(c.id);
        const double rate = c.g / c.cap, tinf = c.tb + c.q / c.g;
        std::vector<double> worst;
        for (const double h : steps) {
            SCOPED_TRACE("step " + std::to_string(h));
            Deck d;
            d.title = "ONE NODE RELAXING TO A BOUNDARY";
            d.tabs = c.tabs;
            d.tstop = 30.0;
            d.outint = 2.0;
            d.dtime = h;
            d.nodes = {Node{1, c.t0, c.cap}, Node{2, c.tb, 0.0, true}};
            d.lin = {{1, 2, c.g}};
            if (c.q != 0.0) d.heating = {{1, 1.0, c.q}};
            const History run = transient(d);
            ASSERT_TRUE(run.ok);
            if (!expect_output_times(run, d)) return;
            double e_max = 0.0;
            for (std::size_t s = 0; s < run.samples.size(); ++s) {
                const double t = run.samples[s].torb;
                const double exact = tinf + (c.t0 - tinf) * std::exp(-t * rate);
                const double e = run.at(s, 1) + c.tabs - exact;
                EXPECT_NEAR(run.at(s, 2) + c.tabs, c.tb, 1e-4) << "boundary at " << t;
                if (s == 0) {
                    EXPECT_NEAR(e, 0.0, 1e-4) << "initial temperature";
                    continue;
                }
                // Between the exact curve and Tinf.
                EXPECT_LT(e / (c.t0 - tinf), 0.0)
                    << "at " << t << ": " << run.at(s, 1) + c.tabs << ", exact " << exact;
                e_max = std::max(e_max, std::fabs(e));
            }
            worst.push_back(e_max);
        }
        for (std::size_t k = 0; k + 1 < worst.size(); ++k) {
            SCOPED_TRACE("steps " + std::to_string(steps[k]) + " and " +
                         std::to_string(steps[k + 1]));
            const double ratio = worst[k] / worst[k + 1];
            EXPECT_GE(ratio, 3.9) << worst[k] << " / " << worst[k + 1];
            EXPECT_LE(ratio, 4.35) << worst[k] << " / " << worst[k + 1];
        }
    }
}

// ---------------------------------------------------------------------------
// ngspice's transient solution of the deck's network, with the analogy of
// the steady-state check (temperature on the absolute scale is voltage, heat
// is current, a linear conductor a resistor of 1/G, a radiation conductor a
// current source G SIGMA (V(a)^4 - V(b)^4), a boundary node a voltage
// source) and a capacitor for each diffusion node, charged to its initial
// temperature (.tran with uic).  An arithmetic node is a node with no
// capacitor, which the simulator holds in balance at every instant; it is
// given its initial temperature as a starting guess.  A constant heat is a
// DC current; a heat table a piecewise-linear current through its time
// points, repeated orbit after orbit as the table is indexed by the time
// into the orbit; a switched power a pulse of period PERIOD, on from TON to
// TOFF, counted from problem time 0.  The netlist is written from the deck
// in double precision, so it also checks what the reader made of the deck.
// The simulator's own step is capped at 0.01 with tolerances of 1E-7, far
// finer than ours, so its answer stands for the exact one.

std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string net(int number) {
    return "n" + std::to_string(number);
}

std::string fourth(int number) {
    const std::string v = "V(" + net(number) + ")";
    return v + "*" + v + "*" + v + "*" + v;
}

bool have_ngspice() {
    return std::system("command -v ngspice > /dev/null 2>&1") == 0;
}

std::string netlist(const Deck& d) {
    const double total = std::max(d.norbit, 1) * d.tstop;
    std::ostringstream c;
    c << d.title << "\n";
    for (const Node& n : d.nodes) {
        const std::string v = num(n.temp - d.tabs);
        if (n.boundary)
            c << "VB" << n.number << " " << net(n.number) << " 0 DC " << v << "\n";
        else if (n.cap > 0.0)
            c << "C" << n.number << " " << net(n.number) << " 0 " << num(n.cap) << " IC=" << v
              << "\n";
        else
            c << ".ic V(" << net(n.number) << ")=" << v << "\n";
    }
    for (std::size_t k = 0; k < d.lin.size(); ++k)
        c << "RL" << k << " " << net(d.lin[k].a) << " " << net(d.lin[k].b) << " "
          << num(1.0 / d.lin[k].g) << "\n";
    for (std::size_t k = 0; k < d.rad.size(); ++k)
        c << "BR" << k << " " << net(d.rad[k].a) << " " << net(d.rad[k].b)
          << " I=" << num(d.sigma * d.rad[k].g) << "*(" << fourth(d.rad[k].a) << "-"
          << fourth(d.rad[k].b) << ")\n";
    for (std::size_t k = 0; k < d.heating.size(); ++k) {
        const Heating& h = d.heating[k];
        c << "IH" << k << " 0 " << net(h.node);
        if (h.table.empty()) {
            c << " DC " << num(h.mult * h.heat) << "\n";
            continue;
        }
        // The table's first point is the orbit start, its last the orbit
        // stop; where one orbit's last point meets the next one's first,
        // the second is moved on by a microsecond.
        EXPECT_EQ(d.times.front(), 0.0) << "heat table " << k;
        EXPECT_EQ(d.times.back(), d.tstop) << "heat table " << k;
        c << " PWL(";
        double last = -1.0;
        for (int o = 0; o < std::max(d.norbit, 1); ++o) {
            for (std::size_t i = 0; i < d.times.size(); ++i) {
                double t = o * d.tstop + d.times[i];
                if (t <= last) t = last + 1e-6;
                c << " " << num(t) << " " << num(h.mult * h.table[i]);
                last = t;
            }
        }
        c << ")\n";
    }
    for (std::size_t k = 0; k < d.powers.size(); ++k) {
        const Power& p = d.powers[k];
        c << "IP" << k << " 0 " << net(p.node);
        const double on = p.power * p.mult;
        if (p.ton == d.tstart && p.toff == d.tstop) {
            c << " DC " << num(on) << "\n";
            continue;
        }
        // Edges of 1E-5, the width shortened by as much so that each pulse
        // carries the energy of its window.
        const double edge = 1e-5;
        c << " PULSE(0 " << num(on) << " " << num(p.ton) << " " << num(edge) << " " << num(edge)
          << " " << num(p.toff - p.ton - edge) << " " << num(p.period) << ")\n";
    }
    c << ".options reltol=1e-7 abstol=1e-12 vntol=1e-7\n";
    c << ".tran " << num(d.outint) << " " << num(total) << " 0 0.01 uic\n";
    c << ".control\nrun\nlinearize\nset wr_singlescale\nset wr_vecnames\noption numdgt=15\nwrdata "
         "CHECK.SPI";
    for (const Node& n : d.nodes) c << " v(" << net(n.number) << ")";
    c << "\nquit 0\n.endc\n.end\n";
    return c.str();
}

// By node number, the absolute temperature at every output time k OUTINT
// of problem time; empty after a failure.
using SpiceHistory = std::map<int, std::vector<double>>;

SpiceHistory ngspice_history(const Deck& d) {
    const zef::testing::TempFolder dir("verify-spice");
    dir.put("CHECK.CIR", netlist(d));
    const std::string cmd =
        "cd '" + dir.path().string() + "' && timeout 60 ngspice -b CHECK.CIR > CHECK.LOG 2>&1";
    auto slurp = [&](const char* name) { return dir.read(name); };
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << "ngspice failed:\n" << slurp("CHECK.LOG") << "\n" << netlist(d);
        return {};
    }
    std::istringstream out(slurp("CHECK.SPI"));
    std::string header;
    std::getline(out, header);
    std::vector<std::string> names;
    {
        std::istringstream hs(header);
        for (std::string name; hs >> name;) names.push_back(name);
    }
    SpiceHistory h;
    const int rows = static_cast<int>(std::lround(std::max(d.norbit, 1) * d.tstop / d.outint)) + 1;
    for (std::string line; std::getline(out, line);) {
        std::istringstream ls(line);
        double time = NAN;
        ls >> time;
        if (std::isnan(time)) continue;
        const int k = static_cast<int>(std::lround(time / d.outint));
        if (std::fabs(time - k * d.outint) > 1e-6 * d.outint) {
            ADD_FAILURE() << "ngspice row off the output times: " << line;
            return {};
        }
        for (std::size_t col = 1; col < names.size(); ++col) {
            double v = NAN;
            ls >> v;
            const std::string& name = names[col];
            if (name.rfind("v(n", 0) != 0) continue;
            std::vector<double>& t = h[std::stoi(name.substr(3))];
            t.resize(static_cast<std::size_t>(rows), NAN);
            if (k >= 0 && k < rows) t[static_cast<std::size_t>(k)] = v;
        }
    }
    for (const Node& n : d.nodes) {
        const auto p = h.find(n.number);
        if (p == h.end() || std::any_of(p->second.begin(), p->second.end(),
                                        [](double v) { return std::isnan(v); })) {
            ADD_FAILURE() << "ngspice gave no full history of node " << n.number << ":\n"
                          << slurp("CHECK.SPI");
            return {};
        }
    }
    return h;
}

// A plate in orbit (diffusion node 1) radiating to deep space (boundary
// node 30, 3 K) and to a box (diffusion node 2) that holds a switched
// transmitter, the box on a bracket (diffusion node 3) bolted to a 10 C
// bus (boundary node 40); sunlight in a heat table over an orbit of 60
// with an eclipse, two orbits, SI units, Celsius.  The transmitter's
// period of 36 does not divide the orbit, so its pulses fall elsewhere in
// the second orbit (the second pulse runs on across the orbit's end); its
// edges lie halfway through steps of 1.2 and of 0.4.
Deck two_orbits() {
    Deck d;
    d.title = "PLATE, BOX AND BRACKET OVER TWO ORBITS";
    d.tstop = 60.0;
    d.outint = 6.0;
    d.pltint = 2.4;
    d.norbit = 2;
    d.nodes = {Node{1, 20.0, 400.0}, Node{2, 20.0, 150.0}, Node{3, 15.0, 80.0},
               Node{30, -270.15, 0.0, true}, Node{40, 10.0, 0.0, true}};
    d.rad = {{1, 30, 0.5}, {1, 2, 0.05}, {30, 2, 0.1}};
    d.lin = {{1, 2, 1.5}, {2, 3, 2.0}, {3, 40, 0.8}};
    d.times = {0.0, 15.0, 30.0, 45.0, 60.0};
    d.heating = {{1, 0.5, 0.0, {0.0, 900.0, 1200.0, 900.0, 0.0}}, {3, 1.0, 2.0}};
    d.powers = {{2, 50.0, 1.0, 12.6, 27.0, 36.0}};
    return d;
}

// An electronics box: chassis and board (diffusion nodes 1, 2), a chip on
// the board (arithmetic node 11, linear and radiation conductors), its
// connector (12, linear only) and a sunlit cover (13, radiation only), the
// chassis cooled by 20 C air (boundary 9) and radiating to a -20 C wall
// (boundary 8).  The three arithmetic nodes are joined to each other, so a
// sweep leaves each of them out of balance by the later ones' changes, and
// between them they take all three forms of the balance (linear, fourth
// root, quartic).  The chip's power switches; the cover's sunlight is a
// heat table.
Deck electronics_box() {
    Deck d;
    d.title = "BOX WITH NO-MASS CHIP, CONNECTOR AND COVER";
    d.tstop = 60.0;
    d.outint = 6.0;
    d.relax = 0.01;
    d.nodes = {Node{1, 25.0, 200.0},     Node{2, 25.0, 40.0}, Node{11, 25.0, 0.0},
               Node{12, 25.0, 0.0},      Node{13, 25.0, 0.0}, Node{9, 20.0, 0.0, true},
               Node{8, -20.0, 0.0, true}};
    d.lin = {{1, 9, 2.0}, {1, 2, 0.8}, {11, 2, 1.2}, {11, 12, 0.4}, {12, 1, 0.6}};
    d.rad = {{11, 1, 0.05}, {1, 8, 0.3}, {13, 2, 0.1}, {13, 8, 0.15}, {13, 11, 0.05}};
    d.times = {0.0, 20.0, 40.0, 60.0};
    d.heating = {{11, 1.0, 3.0}, {13, 0.5, 0.0, {0.0, 60.0, 60.0, 0.0}}};
    d.powers = {{11, 10.0, 1.0, 12.6, 27.0, 36.0}};
    return d;
}

// The heat the deck's loads put into a node at time torb into the orbit and
// problem time `time`: constant heats, heat tables interpolated between
// their time points, switched powers on from TON to TOFF of every period.
double deck_load(const Deck& d, int node, double torb, double time) {
    double q = 0.0;
    for (const Heating& h : d.heating) {
        if (h.node != node) continue;
        if (h.table.empty()) {
            q += h.mult * h.heat;
            continue;
        }
        for (std::size_t i = 1; i < d.times.size(); ++i) {
            if (torb > d.times[i]) continue;
            const double f = (torb - d.times[i - 1]) / (d.times[i] - d.times[i - 1]);
            q += h.mult * (h.table[i - 1] + f * (h.table[i] - h.table[i - 1]));
            break;
        }
    }
    for (const Power& p : d.powers) {
        if (p.node != node) continue;
        const double tau = std::fmod(time, p.period);
        if (p.ton <= tau && tau <= p.toff) q += p.power * p.mult;
    }
    return q;
}

struct SpiceCase {
    const char* id;
    std::function<Deck()> deck;
    double step;  // the coarse step; the fine one is a third of it
};

// Both runs against ngspice.  Forward Euler's error at a given time is
// c h + O(h^2), so with the fine step h/3 the error of the fine run is
// half the difference of the two runs, E(t) = (T(h) - T(h/3)) / 2, up to
// terms of order h^2: the fine run has to match ngspice plus E at every
// output time, node by node.  What is left is smaller than E by a factor
// of about h over the time constant of the fastest node (1.2 against 20
// and more in these decks; about 3% of the largest E, measured); a tenth
// of the largest E holds it with room.  The odd ratio of the steps keeps
// the errors of the switched power in proportion too: a power is on for
// the steps that end within its window, so each edge of the window moves
// to the start of the step it falls in, and an edge halfway through a step
// of h is halfway through one of h/3 as well.  The decks put every edge
// there: OUTINT and PLTINT are whole steps of both, the orbit and the
// period whole steps of the coarse one, and no edge falls in the first
// output or plot interval of an orbit, whose steps the first one of
// DTIME/100 shifts.  The floor of 0.001 degrees covers ngspice (1E-7 of
// some 300 K) and our single-precision rounding (1.5E-5 K a step, mostly
// damped within a time constant).  A network that differs from the deck's
// by a conductor, a load or a capacitance left out shifts the histories by
// tenths of a degree, far beyond that.
void check_against_ngspice(const SpiceCase& c) {
    SCOPED_TRACE(c.id);
    Deck d = c.deck();
    const SpiceHistory spice = ngspice_history(d);
    if (spice.empty()) return;
    d.dtime = c.step;
    const History coarse = transient(d);
    ASSERT_TRUE(coarse.ok);
    if (!expect_output_times(coarse, d)) return;
    d.dtime = c.step / 3.0;
    const History fine = transient(d);
    ASSERT_TRUE(fine.ok);
    if (!expect_output_times(fine, d)) return;

    double largest = 0.0;
    for (std::size_t s = 0; s < fine.samples.size(); ++s)
        for (std::size_t i = 1; i <= static_cast<std::size_t>(fine.nact); ++i)
            largest =
                std::max(largest, std::fabs(coarse.samples[s].t[i] - fine.samples[s].t[i]) / 2.0);
    const double tol = 0.1 * largest + 0.001;
    for (std::size_t s = 0; s < fine.samples.size(); ++s) {
        const Sample& f = fine.samples[s];
        const double time = (f.orbit - 1) * d.tstop + f.torb;
        const auto k = static_cast<std::size_t>(std::lround(time / d.outint));
        for (int i = 1; i <= fine.nact; ++i) {
            // The start of the run prints the deck's temperatures: the
            // arithmetic nodes are first balanced by the first step, while
            // ngspice balances them at time 0.
            if (s == 0 && i > fine.ndiff) continue;
            const std::size_t ix = static_cast<std::size_t>(i);
            const int number = fine.number[ix];
            const double expected = spice.at(number)[k];
            const double estimate = (coarse.samples[s].t[ix] - f.t[ix]) / 2.0;
            EXPECT_NEAR(f.t[ix] - expected, estimate, tol)
                << "node " << number << " at " << time << ": " << f.t[ix] + d.tabs << " (step "
                << d.dtime << "), " << coarse.samples[s].t[ix] + d.tabs << " (step " << c.step
                << "), ngspice " << expected + d.tabs;
        }
    }
}

TEST(TransientNgspice, SameHistoryAsTheCircuitSimulator) {
    if (!have_ngspice()) GTEST_SKIP() << "ngspice is not installed";
    const SpiceCase cases[] = {
        {"two orbits: heat table, switched power, radiation", two_orbits, 1.2},
        {"arithmetic nodes of the three kinds", electronics_box, 1.2},
    };
    for (const SpiceCase& c : cases) check_against_ngspice(c);
}

// ---------------------------------------------------------------------------
// The arithmetic nodes in balance at every output time, worked out from the
// recorded temperatures and the deck's conductors and loads in double
// precision.  The imbalance is shown as a temperature, the net heat into
// the node over its conductance (linear conductances plus 4 G SIGMA T^3 of
// the radiation ones): the change that would bring the node into balance
// with its neighbours held.  The relaxation stops after a sweep that moved
// no node by more than RELAX; a node is exactly in balance after its own
// update in that sweep and is put out of it only by the changes of the
// nodes after it, each weighted by its share of the node's conductance, so
// its imbalance is below RELAX.  Rounding the balance of absolute
// temperatures near 300 in single precision adds a few units in the last
// place, 3E-5 each: the tolerance is RELAX + 1E-4.  Skipped: the printout
// at the start, before the first step balances anything, and a printout at
// the time of the one before it (the start of a later orbit).

struct BalanceCase {
    const char* id;
    double relax, step;
};

TEST(TransientArithmetic, NoMassNodesBalancedAtEveryOutputTime) {
    const BalanceCase cases[] = {
        {"RELAX 0.01, step 1.2", 0.01, 1.2},
        {"RELAX 0.001, step 0.4", 0.001, 0.4},
    };
    for (const BalanceCase& c : cases) {
        SCOPED_TRACE(c.id);
        Deck d = electronics_box();
        d.relax = c.relax;
        d.dtime = c.step;
        const History run = transient(d);
        ASSERT_TRUE(run.ok);
        if (!expect_output_times(run, d)) continue;
        ASSERT_GT(run.nact, run.ndiff) << "no arithmetic nodes";
        for (std::size_t s = 1; s < run.samples.size(); ++s) {
            const Sample& smp = run.samples[s];
            if (smp.time == run.samples[s - 1].time) continue;
            const double time = (smp.orbit - 1) * d.tstop + smp.torb;
            for (int i = run.ndiff + 1; i <= run.nact; ++i) {
                const int n = run.number[static_cast<std::size_t>(i)];
                const double ti = smp.t[static_cast<std::size_t>(i)];
                double net = deck_load(d, n, smp.torb, time), conductance = 0.0;
                for (const Conductor& k : d.lin) {
                    if (k.a != n && k.b != n) continue;
                    net += k.g * (run.at(s, k.a == n ? k.b : k.a) - ti);
                    conductance += k.g;
                }
                for (const Conductor& k : d.rad) {
                    if (k.a != n && k.b != n) continue;
                    const double tj = run.at(s, k.a == n ? k.b : k.a);
                    net += d.sigma * k.g * ((tj * tj) * (tj * tj) - (ti * ti) * (ti * ti));
                    conductance += 4.0 * d.sigma * k.g * ti * ti * ti;
                }
                EXPECT_LE(std::fabs(net / conductance), c.relax + 1e-4)
                    << "node " << n << " at " << time << ": " << ti + d.tabs << ", net heat "
                    << net;
            }
        }
    }
}

}  // namespace
