// Decks for the physics checks of the solvers, and one run of the program
// on them.
//
// A Deck is the handful of blocks these checks need (nodes, radiation and
// linear conductors, times, heating records, electrical powers); text()
// writes it record by record in the deck's fixed columns, every other block
// left empty.  Numbers are written with a decimal point always, so no field
// ever gets implied decimals, and with up to seven significant digits.
//
// A DeckRun writes the deck into a fresh folder, reads it with INPUTT as
// menu entry 1 (or, asked for analysis type 2, entry 2) does and solves it
// with SSCALC (or TRANS), answering the console with the root name and
// blank lines.  Between the two the model holds what the reader built
// (absolute temperatures, radiation conductances times SIGMA), which is
// what a reference is built from.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/inputt.h"
#include "solver/solver.h"
#include "support/scripted_zef.h"
#include "support/temp_folder.h"

namespace verify {

namespace fs = std::filesystem;
using zef::model::Model;

struct Node {
    int number;   // boundary nodes are given positive here and written negative
    double temp;  // user's scale
    double cap;   // > 0 diffusion, otherwise arithmetic; ignored for a boundary node
    bool boundary = false;
};

struct Conductor {
    int a, b;  // node numbers
    double g;
};

// A heating record: constant heat, or with a table a table-type record
// (constant heat written as 0) followed by one value per time point.
struct Heating {
    int node;
    double mult;
    double heat;
    std::vector<double> table = {};
};

struct Power {
    int node;
    double power, mult, ton, toff, period;
};

// v in a field of width w, right-justified, always with a decimal point
// and with trailing zeros dropped ("100.0", "5.67E-08"); a blank is kept
// in front when it fits, so the deck reads as columns.
inline std::string real_field(double v, int w) {
    std::string best;
    for (int digits = 7; digits >= 1; --digits) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%#.*G", digits, v);
        std::string s = buf;
        const auto e = s.find('E');
        std::string mantissa = s.substr(0, e), exponent = e == std::string::npos ? "" : s.substr(e);
        while (mantissa.back() == '0' && mantissa[mantissa.size() - 2] != '.') mantissa.pop_back();
        s = mantissa + exponent;
        if (static_cast<int>(s.size()) < w)
            return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
        if (best.empty() && static_cast<int>(s.size()) == w) best = s;
    }
    if (best.empty()) {
        ADD_FAILURE() << v << " does not fit " << w << " columns";
        best = std::string(static_cast<std::size_t>(w), '*');
    }
    return best;
}

inline std::string int_field(int v, int w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*d", w, v);
    return buf;
}

inline constexpr const char* kTerminator = "2222222222";

struct Deck {
    std::string title = "PHYSICS CHECK";
    double sigma = 5.67E-8;
    double tabs = -273.15;  // ABSOLUTE TEMP
    double sscrit = 0.0001;
    int isolm = 1;   // SOLUTION MODE
    int ioconv = 0;  // I/O CONVERSION
    int maxit = 500;
    // The transient run: orbit start and stop, output interval, relaxation
    // criterion, plotting interval, time step and orbits, each written as
    // it stands (a 0 takes the reader's default where there is one).
    double tstart = 0.0, tstop = 100.0, outint = 10.0;
    double relax = 0.0;
    double pltint = 0.0, dtime = 0.0;
    int norbit = 0;
    std::vector<Node> nodes;
    std::vector<Conductor> rad, lin;
    std::vector<double> times;  // empty: no times data
    std::vector<Heating> heating;
    std::vector<Power> powers;

    std::string text() const {
        std::ostringstream d;
        d << title << "\n";
        d << " Written by the physics checks of the solvers.\n";
        d << kTerminator << "\n";
        // Control record 1 (8F10.3): start, stop, output interval, SIGMA,
        // ABSOLUTE TEMP, relaxation, S.S. CRITERIA, flow damping.
        d << real_field(tstart, 10) << real_field(tstop, 10) << real_field(outint, 10)
          << real_field(sigma, 10) << real_field(tabs, 10) << real_field(relax, 10)
          << real_field(sscrit, 10) << real_field(0.0, 10) << "\n";
        // Control record 2 (3F10.3,7I5): plotting interval, plot scale,
        // time step, then mode, initial temperature flag, conversion,
        // orbits, the two print flags, iteration limit.
        d << real_field(pltint, 10) << real_field(0.0, 10) << real_field(dtime, 10)
          << int_field(isolm, 5) << int_field(0, 5) << int_field(ioconv, 5) << int_field(norbit, 5)
          << int_field(0, 5) << int_field(0, 5) << int_field(maxit, 5) << "\n";
        d << kTerminator << "\n";
        for (const Node& n : nodes)  // (I5,2F10.3,12A4)
            d << int_field(n.boundary ? -n.number : n.number, 5) << real_field(n.temp, 10)
              << real_field(n.cap, 10)
              << (n.boundary  ? "BOUNDARY"
                  : n.cap > 0 ? "DIFFUSION"
                              : "ARITHMETIC")
              << "\n";
        d << kTerminator << "\n";  // nodes
        d << kTerminator << "\n";  // heaters
        conductors(d, rad);
        conductors(d, lin);
        d << kTerminator << "\n";  // flow conductors
        d << kTerminator << "\n";  // variable parameter data
        d << kTerminator << "\n";  // array count: no arrays
        if (times.empty()) {
            d << kTerminator << "\n";
        } else {
            d << int_field(static_cast<int>(times.size()), 5) << "\n";
            values(d, times, 10);  // (8F10.3)
            d << kTerminator << "\n";
        }
        for (const Heating& h : heating) {  // (I5,2E10.4,8A4)
            d << int_field(h.node, 5) << real_field(h.mult, 10)
              << real_field(h.table.empty() ? h.heat : 0.0, 10)
              << (h.table.empty() ? "CONSTANT" : "TABLE") << "\n";
            if (!h.table.empty()) values(d, h.table, 10);  // (8E10.3)
        }
        d << kTerminator << "\n";
        for (const Power& p : powers)  // (I5,5E10.3,3A4)
            d << int_field(p.node, 5) << real_field(p.power, 10) << real_field(p.mult, 10)
              << real_field(p.ton, 10) << real_field(p.toff, 10) << real_field(p.period, 10)
              << "POWER\n";
        d << kTerminator << "\n";
        return d.str();
    }

private:
    // Four conductors a record, (4(2I5,E10.3)), then the terminator.
    static void conductors(std::ostringstream& d, const std::vector<Conductor>& list) {
        for (std::size_t k = 0; k < list.size(); ++k) {
            d << int_field(list[k].a, 5) << int_field(list[k].b, 5) << real_field(list[k].g, 10);
            if (k % 4 == 3 || k + 1 == list.size()) d << "\n";
        }
        d << kTerminator << "\n";
    }
    // Eight values a record.
    static void values(std::ostringstream& d, const std::vector<double>& v, int w) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            d << real_field(v[i], w);
            if (i % 8 == 7 || i + 1 == v.size()) d << "\n";
        }
    }
};

// Node number to temperature, as a file lists them.
using Temps = std::map<int, double>;

// Pairs of an Iw node number and an Fw.d temperature, five to a line.
inline Temps read_pairs(const std::string& text, int int_width, int real_width) {
    Temps t;
    std::istringstream in(text);
    const std::size_t iw = static_cast<std::size_t>(int_width),
                      rw = static_cast<std::size_t>(real_width);
    for (std::string line; std::getline(in, line);)
        for (std::size_t p = 0; p + iw + rw <= line.size(); p += iw + rw)
            t[std::stoi(line.substr(p, iw))] = std::stod(line.substr(p + iw, rw));
    return t;
}

class DeckRun {
public:
    // itype 1: steady-state analysis, 2: transient.
    explicit DeckRun(const Deck& deck, int itype = 1) {
        dir_.put("CHECK.INP", deck.text());
        dir_.enter();
        m.ITYPE = itype;
        zef::model::number_units(m);
    }
    ~DeckRun() { z_->units.close_all(); }
    DeckRun(const DeckRun&) = delete;
    DeckRun& operator=(const DeckRun&) = delete;

    // INPUTT; true when the deck was accepted.
    bool read() {
        try {
            zef::input::INPUTT(*z_, 1.4f);
        } catch (const zef::fortio::ProgramStop& stop) {
            ADD_FAILURE() << "the program stopped reading: " << stop.what();
            return false;
        }
        if (m.IERR != 0) ADD_FAILURE() << "deck rejected:\n" << file("CHECK.OUT");
        return m.IERR == 0;
    }

    // SSCALC, then every unit closed; true when it solved the network.
    bool solve() {
        bool ok = false;
        try {
            ok = zef::solver::SSCALC(*z_);
        } catch (const zef::fortio::ProgramStop& stop) {
            ADD_FAILURE() << "the program stopped solving: " << stop.what();
        }
        z_->units.close_all();
        if (!ok) ADD_FAILURE() << "not solved:\n" << file("CHECK.OUT");
        return ok;
    }

    // TRANS with the caller's printout and plot block, then every unit
    // closed; true when the run went to its end.
    bool transient(const zef::solver::TransientOutput& out) {
        bool ok = false;
        try {
            ok = zef::solver::TRANS(*z_, out);
        } catch (const zef::fortio::ProgramStop& stop) {
            ADD_FAILURE() << "the program stopped in the transient run: " << stop.what();
        }
        z_->units.close_all();
        if (!ok) ADD_FAILURE() << "run stopped:\n" << file("CHECK.OUT");
        return ok;
    }

    std::string file(const std::string& name) const { return dir_.read(name); }

    // root.FIN: (5(I5,F10.3)).
    Temps final_temperatures() const { return read_pairs(file("CHECK.FIN"), 5, 10); }

    // The temperatures of the listing, (5(I6,F9.3)) after their header.
    Temps listed_temperatures() const {
        const std::string out = file("CHECK.OUT");
        const auto head = out.find("STEADY STATE TEMPERATURES");
        if (head == std::string::npos) return {};
        std::string block;
        std::istringstream in(out.substr(out.find('\n', head) + 1));
        std::string line;
        while (std::getline(in, line) && line.empty()) {
        }
        do {
            if (line.empty()) break;
            block += line + "\n";
        } while (std::getline(in, line));
        return read_pairs(block, 6, 9);
    }

    // The listing's " AFTER n ITERATIONS" line.
    std::string result_line() const {
        const std::string out = file("CHECK.OUT");
        const auto p = out.find(" AFTER");
        return p == std::string::npos ? "" : out.substr(p, out.find('\n', p) - p);
    }

    const fs::path& dir() const { return dir_.path(); }

private:
    zef::testing::TempFolder dir_{"verify"};
    zef::testing::ScriptedZef run_{"CHECK\n" + std::string(20, '\n')};
    std::unique_ptr<zef::Zef>& z_ = run_.z;

public:
    Model& m = run_.m;
};

}  // namespace verify
