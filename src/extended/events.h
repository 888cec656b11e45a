// The switching inside the implicit transient: the heater law evaluated at
// the integrator's temperatures, with its slope for the Jacobian, and the
// temperatures at which the law or a property array has a corner, as the
// root functions the integrator locates.
//
// A heater with a band is continuous in its control temperature (full power
// at or below HTOFF - HTHYS, minimum power at or above HTOFF, linear in
// between): its two corners are roots.  A heater without a band jumps at
// HTOFF: it is held on or off between crossings (a crossing upwards turns it
// off, downwards on), so the law seen by the integrator is smooth between
// roots.  A heater that switches again and again at the same moment (a
// millionth of the orbit apart: its control node cannot leave HTOFF) gets
// a band of a millikelvin, in which it settles at the power that holds the
// control node.
//
// Each breakpoint of a property array is a root of the temperature the
// array reads: the mean of a variable linear conductor's ends, a variable
// radiation conductor's control node, a louver's node.
#pragma once

#include <vector>

#include "extended/network.h"
#include "model/model.h"

namespace zef::extended {

class Switching {
public:
    Switching(const model::Model& m, const Network& net);

    // Heater power of heater h (1-based) at temperatures x.
    double power(int h, const std::vector<double>& x) const;
    // Each heater's power added into loads, at x.
    void add_powers(const std::vector<double>& x, std::vector<double>& loads) const;
    // The slope of each heater's power by its control temperature added to
    // the Jacobian of the heat balance (data over the network's pattern,
    // scaled by sign).
    void add_slopes(const std::vector<double>& x, double sign, double* data) const;

    int roots() const { return static_cast<int>(roots_.size()); }
    // The root functions at x into g.
    void evaluate(const std::vector<double>& x, double* g) const;
    // The roots found at time t (IDA's signs: +1 rising, -1 falling):
    // heaters without a band held on or off as they were crossed.
    void crossed(const int* found, double t);
    // Held heaters whose control temperature is plainly on the other side
    // of HTOFF at time t switched; true when any was (a restart is due).
    bool settle(const std::vector<double>& x, double t);

private:
    struct Heater {
        int node, control;
        double toff, band, qmax, qmin;
        bool on;             // held state without a band
        double last = -1.0;  // time of the last switch, without a band
        int quick = 0;       // switches in a row at the same time
        long pos;            // (node, control) in the pattern, -1 when none
    };
    // A corner: the mean temperature of nodes a and b (b == a for one node)
    // at `at`, absolute; or, where heater >= 0, that heater's lower corner
    // (upper false) or its HTOFF (upper true).
    struct Root {
        int a, b;
        double at;
        int heater = -1;
        bool upper = false;
    };
    void hold(Heater& p, bool on, double t);

    double span_;  // the orbit's length
    std::vector<Heater> heaters_;
    std::vector<Root> roots_;
};

}  // namespace zef::extended
