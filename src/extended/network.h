// The thermal network of a loaded model as a sparse non-linear system in
// double precision, for the extended solvers.
//
// Node indices are the model's (1..NTOT, diffusion nodes first, boundary
// nodes last); the unknowns are the non-boundary nodes 1..NACT, unknown u
// (0-based) being node u + 1.  Temperatures are absolute.  heat() gives
// the net heat into every unknown node,
//
//     F(i) = sum G (T(j) - T(i)) + sum G (T(j)^4 - T(i)^4)
//            + loads(i) + louver heats + heaters + flows,
//
// with the variable linear and radiation conductors looked up from their
// property arrays at the current temperatures (user's scale), the louver
// heat flux tables scaled by their array at their node's temperature, the
// steady-state heater law when heaters are live, and the flow conductors'
// heat into their downstream node.  jacobian() gives dF/dT in compressed
// rows over a pattern fixed when the network is built: the conductors'
// couplings, the table slopes of variable conductors and louvers, the
// heater band's slope from control node to heater node, and the flow
// conductors' dependence on their upstream node (and on the third node and
// its neighbours).
//
// Property arrays behave as the classic lookup: linear between points, the
// end values held outside them, the same choice of interval.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"

namespace zef::extended {

// The message that rejects a node joined only by flows into it.
std::string flow_only_message(const model::Model& m, int node);

class Network {
public:
    explicit Network(const model::Model& m);
    // The values of m taken where m has this network's pattern (the same
    // conductors, heaters, flows and louvers between the same nodes), its
    // loads cleared as a new network's are: a network kept between solves of
    // one deck.  False, nothing changed, where the pattern differs.
    bool refresh(const model::Model& m);

    int unknowns() const { return nact_; }
    int nodes() const { return ntot_; }
    // Compressed row pattern of the Jacobian (0-based).
    const std::vector<long>& row_start() const { return rows_; }
    const std::vector<long>& columns() const { return cols_; }
    // The entry (row, col) of the pattern for nodes row and col, -1 when
    // either is not an unknown.
    long entry(int row, int col) const { return position(row, col); }

    // Loads that do not depend on temperature, per node index (1-based,
    // entry 0 unused); set by the caller for the analysis and time at hand.
    std::vector<double> loads;
    // Heat of each louver table (j = 1..NVARQ) before its array's factor.
    std::vector<double> louver_heat;
    // The heater law of the steady state inside F (true), or heaters left
    // to the caller's loads (false).
    bool live_heaters = true;

    // Heat into each unknown: f[u] for node u + 1; x holds every node's
    // temperature, x[i] for node i (entry 0 unused).
    void heat(const std::vector<double>& x, double* f) const;
    // dF/dT over the pattern, data in the order of columns().
    void jacobian(const std::vector<double>& x, double* data) const;
    // The heat each node gets other than through its conductors (loads,
    // louver heats, heaters, flows), as the listing shows it.
    void impressed(const std::vector<double>& x, std::vector<double>& q) const;
    // The largest single heat of the balance: every conductor's and load's
    // magnitude at x, the scale the residual is measured against.
    double largest_flow(const std::vector<double>& x) const;
    // The heats that meet at each unknown, in magnitude: s[u] for node u + 1
    // adds every conductor's heat into it and each load, louver, heater and
    // flow heat it gets, the scale its own balance is measured against.
    void heat_scale(const std::vector<double>& x, double* s) const;
    // The heater power of the steady-state law for heater h at x.
    double heater_power(int h, const std::vector<double>& x) const;
    // Linear conductance of conductor k at x (variable ones looked up).
    double linear_conductance(int k, const std::vector<double>& x) const;
    // Radiation conductance (times SIGMA) of conductor k at x.
    double radiation_conductance(int k, const std::vector<double>& x) const;
    // dF/dG of fixed conductor k (radiation: G with SIGMA) at x, times
    // factor, added into f: its heat at each end and, where an end is the
    // third node of a flow conductor, the flow's change with it.
    void conductor_slope(bool radiation, int k, double factor, const std::vector<double>& x,
                         double* f) const;
    // Whether node i has radiation conductors (its temperature must stay
    // positive).
    bool radiates(int i) const { return radiates_[static_cast<std::size_t>(i)]; }
    // The first unknown joined to the network only by flows into it (no
    // linear or radiation conductor), or 0.  The classic solvers cannot
    // balance such a node (the steady iteration takes a flow's heat as a
    // load), so no solver accepts it.
    int flow_only() const;

private:
    struct Array {
        double x[8], y[8];
    };
    struct Conductor {
        int a, b;
        double g;                        // fixed conductance, or the variable one's multiplier
        int array = 0;                   // property array, 0 for a fixed conductor
        int control = 0;                 // node whose temperature the array reads (radiation)
        long pos[4] = {-1, -1, -1, -1};  // (a,a), (a,b), (b,a), (b,b) in the pattern
    };
    struct Louver {
        int node, array;
        long pos;
    };
    struct Heater {
        int node, control;
        double toff, hys, qmax, qmin;
        long pos;
    };
    struct Flow {
        int a, b, c;
        double g;
        long pos_a, pos_b;
        std::vector<long> pos_c;  // (b, c) then (b, each neighbour of c) as in adjacency
    };
    struct Link {
        int other;
        bool radiation;
        int k;
    };

    // Every value of m into the conductors, arrays, louvers, heaters and
    // flows already listed, the pattern's places kept.
    void take_values(const model::Model& m);
    void lookup(int array, double x, double& y, double& slope) const;
    double conducted(int node, const std::vector<double>& x) const;
    long position(int row, int col) const;

    int nact_ = 0, ntot_ = 0;
    double tabs_ = 0;
    std::vector<Array> arrays_;
    std::vector<Conductor> lin_, rad_;
    std::vector<Louver> louvers_;
    std::vector<Heater> heaters_;
    std::vector<Flow> flows_;
    std::vector<std::vector<Link>> links_;
    std::vector<bool> radiates_;
    std::vector<long> rows_, cols_;
};

}  // namespace zef::extended
