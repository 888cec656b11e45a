// The network of a loaded model in double precision: its heat balance and
// the sparse Jacobian of it.  See network.h for the terms.
#include "extended/network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fortio/units.h"

namespace zef::extended {

namespace {

// Radiated heat goes as a conductance times the difference of two of these, so the temperatures in
// x are on an absolute scale; tabs_ is added only where an array is looked up.
double fourth(double t) {
    return (t * t) * (t * t);
}
// Four times this is the slope of fourth, which is how the Jacobian uses it.
double cube(double t) {
    return t * t * t;
}

}  // namespace

// Nodes are numbered from 1: 1 to nact_ are the unknowns, and those above, up to ntot_, have
// temperatures that are given. The lists of elements are filled first, then their values, then the
// links, the pattern and last the places in it, since each step reads what the ones before it
// made.
Network::Network(const model::Model& m) : nact_(m.NACT), ntot_(m.NTOT) {
    const auto n = static_cast<std::size_t>(ntot_ + 1);
    links_.resize(n);
    radiates_.assign(n, false);
    lin_.reserve(static_cast<std::size_t>(m.NLIN));
    rad_.reserve(static_cast<std::size_t>(m.NRAD));
    for (int k = 1; k <= m.NLIN; ++k) lin_.push_back({m.LINA(k), m.LINB(k), 0.0});
    for (int k = 1; k <= m.NRAD; ++k) rad_.push_back({m.RADA(k), m.RADB(k), 0.0});
    // Only as many louvers as both counts allow. The third member is the place in the Jacobian,
    // here as for the heaters and flows -1 until the pattern exists.
    for (int j = 1; j <= m.NVARQ && j <= m.NFLUX; ++j) louvers_.push_back({m.FLXNOD(j), 0, -1});
    for (int h = 1; h <= m.NHTR; ++h)
        heaters_.push_back({m.HTRNOD(h), m.HTCTL(h), 0.0, 0.0, 0.0, 0.0, -1});
    for (int k = 1; k <= m.NFLOW; ++k)
        flows_.push_back({m.FLA(k), m.FLB(k), m.FLC(k), 0.0, -1, -1, {}});
    // Needs the lists above at their full length, since it writes into their entries by number and
    // adds none.
    take_values(m);

    // Each node's links and pattern row sized first: a model is built for
    // every solve.
    std::vector<int> degree(n, 0);
    // Both ends are counted, so a node with two linear conductors and one radiation conductor gets
    // degree 3, and parallel conductors between the same two nodes count separately.
    for (const auto* list : {&lin_, &rad_})
        for (const Conductor& c : *list) {
            ++degree[static_cast<std::size_t>(c.a)];
            ++degree[static_cast<std::size_t>(c.b)];
        }
    for (std::size_t i = 0; i < n; ++i) links_[i].reserve(static_cast<std::size_t>(degree[i]));
    // Links are kept for nodes of given temperature too, because such a node may be the third node
    // of a flow, whose conducted heat is then needed. The k stored here counts from 0, while the
    // conductance functions count from 1.
    for (int k = 0; k < static_cast<int>(lin_.size()); ++k) {
        const Conductor& c = lin_[static_cast<std::size_t>(k)];
        links_[static_cast<std::size_t>(c.a)].push_back({c.b, false, k});
        links_[static_cast<std::size_t>(c.b)].push_back({c.a, false, k});
    }
    for (int k = 0; k < static_cast<int>(rad_.size()); ++k) {
        const Conductor& c = rad_[static_cast<std::size_t>(k)];
        links_[static_cast<std::size_t>(c.a)].push_back({c.b, true, k});
        links_[static_cast<std::size_t>(c.b)].push_back({c.a, true, k});
        radiates_[static_cast<std::size_t>(c.a)] = radiates_[static_cast<std::size_t>(c.b)] = true;
    }

    // The pattern: every coupling between unknowns, the diagonal always.
    std::vector<std::vector<long>> row(static_cast<std::size_t>(nact_));
    for (int i = 1; i <= nact_; ++i)
        row[static_cast<std::size_t>(i - 1)].reserve(
            static_cast<std::size_t>(degree[static_cast<std::size_t>(i)]) + 1);
    // Records that the heat balance of node r depends on the temperature of node c, as a column
    // counted from 0. Pairs with a node of given temperature, or with node 0, are dropped; repeats
    // are let in and removed after sorting.
    const auto add = [&](int r, int c) {
        if (r >= 1 && r <= nact_ && c >= 1 && c <= nact_)
            row[static_cast<std::size_t>(r - 1)].push_back(c - 1);
    };
    for (int i = 1; i <= nact_; ++i) add(i, i);
    for (const auto* list : {&lin_, &rad_})
        for (const Conductor& c : *list) {
            add(c.a, c.b);
            add(c.b, c.a);
        }
    // One-sided: the heated node's balance depends on the control node, but the control node's
    // does not depend on the heated one through the heater.
    for (const Heater& h : heaters_) add(h.node, h.control);
    // A flow heats only its node b, so it adds to row b alone. With a third node c the flow is
    // scaled by the heat conducted into c, which depends on c and on every neighbour of c, so all
    // of those become columns of row b.
    for (const Flow& f : flows_) {
        add(f.b, f.a);
        if (f.c != 0) {
            add(f.b, f.c);
            for (const Link& l : links_[static_cast<std::size_t>(f.c)]) add(f.b, l.other);
        }
    }
    // Compressed rows: row r, from 1, is the part of cols_ from rows_[r-1] up to but not including
    // rows_[r]. Three unknowns joined 1-2 and 2-3 give rows_ 0 2 5 7 and cols_ 0 1, 0 1 2, 1 2.
    rows_.assign(1, 0);
    rows_.reserve(row.size() + 1);
    std::size_t entries = 0;
    for (const auto& r : row) entries += r.size();
    cols_.reserve(entries);
    for (auto& r : row) {
        // Sorting brings repeated columns together for unique to remove, and gives the order that
        // the binary search in position relies on.
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
        cols_.insert(cols_.end(), r.begin(), r.end());
        rows_.push_back(static_cast<long>(cols_.size()));
    }

    // The places are found once, so that jacobian can add its terms without searching. The order
    // (a,a), (a,b), (b,a), (b,b) is the one its couple step writes in.
    for (auto* list : {&lin_, &rad_})
        for (Conductor& c : *list) {
            c.pos[0] = position(c.a, c.a);
            c.pos[1] = position(c.a, c.b);
            c.pos[2] = position(c.b, c.a);
            c.pos[3] = position(c.b, c.b);
        }
    for (Louver& l : louvers_) l.pos = position(l.node, l.node);
    for (Heater& h : heaters_) h.pos = position(h.node, h.control);
    for (Flow& f : flows_) {
        f.pos_a = position(f.b, f.a);
        f.pos_b = position(f.b, f.b);
        // The entry for c itself comes first, then one for each link of c in the order of links_;
        // jacobian pairs link e with pos_c[e + 1], so that order must not change afterwards.
        if (f.c != 0) {
            f.pos_c.push_back(position(f.b, f.c));
            for (const Link& l : links_[static_cast<std::size_t>(f.c)])
                f.pos_c.push_back(position(f.b, l.other));
        }
    }
}

// Takes the values of a model into the existing pattern if its nodes and connections are the same,
// element by element and in the same order. On false nothing has been changed, and the pattern
// does not fit the model.
bool Network::refresh(const model::Model& m) {
    // The counts are compared first, so that the loops below index both the lists and the model
    // within their lengths. Array numbers need no comparison, as take_values reads them anew and
    // they do not enter the pattern.
    bool same = m.NACT == nact_ && m.NTOT == ntot_ && m.NLIN == static_cast<int>(lin_.size()) &&
                m.NRAD == static_cast<int>(rad_.size()) &&
                m.NHTR == static_cast<int>(heaters_.size()) &&
                m.NFLOW == static_cast<int>(flows_.size()) &&
                std::min(m.NVARQ, m.NFLUX) == static_cast<int>(louvers_.size());
    for (int k = 1; same && k <= m.NLIN; ++k)
        same = lin_[static_cast<std::size_t>(k - 1)].a == m.LINA(k) &&
               lin_[static_cast<std::size_t>(k - 1)].b == m.LINB(k);
    for (int k = 1; same && k <= m.NRAD; ++k)
        same = rad_[static_cast<std::size_t>(k - 1)].a == m.RADA(k) &&
               rad_[static_cast<std::size_t>(k - 1)].b == m.RADB(k);
    for (int j = 1; same && j <= static_cast<int>(louvers_.size()); ++j)
        same = louvers_[static_cast<std::size_t>(j - 1)].node == m.FLXNOD(j);
    for (int h = 1; same && h <= m.NHTR; ++h)
        same = heaters_[static_cast<std::size_t>(h - 1)].node == m.HTRNOD(h) &&
               heaters_[static_cast<std::size_t>(h - 1)].control == m.HTCTL(h);
    for (int k = 1; same && k <= m.NFLOW; ++k) {
        const Flow& f = flows_[static_cast<std::size_t>(k - 1)];
        same = f.a == m.FLA(k) && f.b == m.FLB(k) && f.c == m.FLC(k);
    }
    if (same) take_values(m);
    return same;
}

// Reads all that may differ between two models of the same connections. It also sets loads and
// louver_heat back to zero, so what was put in them before a refresh is lost and must be set
// again.
void Network::take_values(const model::Model& m) {
    tabs_ = m.TABS;
    loads.assign(static_cast<std::size_t>(ntot_ + 1), 0.0);
    louver_heat.assign(static_cast<std::size_t>(m.NVARQ + 1), 0.0);
    // Arrays are numbered from 1 and slot 0 is not filled, which leaves 0 free to mean a conductor
    // without an array.
    arrays_.resize(static_cast<std::size_t>(m.limits.arrays) + 1);
    for (int a = 1; a <= m.limits.arrays; ++a)
        for (int p = 1; p <= model::MXAPT; ++p) {
            arrays_[static_cast<std::size_t>(a)].x[p - 1] = m.ARRX(a, p);
            arrays_[static_cast<std::size_t>(a)].y[p - 1] = m.ARRY(a, p);
        }
    for (int k = 1; k <= m.NLIN; ++k) {
        Conductor& c = lin_[static_cast<std::size_t>(k - 1)];
        c.g = m.GLIN(k);
        // Cleared because a conductor that varied in the model before may be constant in this one;
        // the loops over the variable conductors below then set those that do vary.
        c.array = c.control = 0;
    }
    for (int k = 1; k <= m.NRAD; ++k) {
        Conductor& c = rad_[static_cast<std::size_t>(k - 1)];
        c.g = m.GRAD(k);
        c.array = c.control = 0;
    }
    for (int v = 1; v <= m.NVARG; ++v) {
        Conductor& c = lin_[static_cast<std::size_t>(m.VGSLOT(v) - 1)];
        c.array = m.VGARR(v);
        // For a conductor with an array, g is no longer the conductance but the multiplier of the
        // value looked up, so this must come after the plain values are read.
        c.g = m.VGMULT(v);
    }
    for (int v = 1; v <= m.NVARR; ++v) {
        Conductor& c = rad_[static_cast<std::size_t>(m.VRSLOT(v) - 1)];
        // The sign of the array number tells which end's temperature the array is read at:
        // positive for a, negative for b. With -3 on a conductor from 5 to 9, array 3 is read at
        // node 9. The control is thus an end of the conductor, and its slope falls on an entry the
        // pattern has.
        c.array = std::abs(m.VRARR(v));
        c.control = m.VRARR(v) > 0 ? c.a : c.b;
        c.g = m.VRMULT(v);
    }
    for (std::size_t j = 0; j < louvers_.size(); ++j)
        louvers_[j].array = m.VQARR(static_cast<int>(j + 1));
    for (int h = 1; h <= m.NHTR; ++h) {
        Heater& t = heaters_[static_cast<std::size_t>(h - 1)];
        t.toff = m.HTOFF(h);
        t.hys = m.HTHYS(h);
        t.qmax = m.HQMAX(h);
        t.qmin = m.HQMIN(h);
    }
    for (int k = 1; k <= m.NFLOW; ++k) flows_[static_cast<std::size_t>(k - 1)].g = m.FLG(k);
}

// Gives the first unknown that a flow runs into and that has no conductor at all, or 0 when there
// is none. The flow's third node does not count as a connection.
int Network::flow_only() const {
    for (const Flow& f : flows_)
        if (f.b >= 1 && f.b <= nact_ && links_[static_cast<std::size_t>(f.b)].empty()) return f.b;
    return 0;
}

std::string flow_only_message(const model::Model& m, int node) {
    // The node is the index that flow_only returns; the number printed is the one NODNUM holds for
    // it.
    return "NODE" + fortio::write_string("(I6)", m.NODNUM(node)).front() +
           " IS JOINED ONLY BY A FLOW INTO IT: IT HAS NO LINEAR OR RADIATION CONDUCTANCE";
}

// The entry (row, col) of the pattern, -1 when either is not an unknown.
long Network::position(int r, int c) const {
    if (r < 1 || r > nact_ || c < 1 || c > nact_) return -1;
    const auto first = cols_.begin() + rows_[static_cast<std::size_t>(r - 1)];
    const auto last = cols_.begin() + rows_[static_cast<std::size_t>(r)];
    // The search gives the place where the column would stand even if it were absent, so only
    // entries already put in the pattern may be asked for. In the row 0 1 2 that starts at place
    // 2, unknown 3 is column 2 and is found at place 4.
    return static_cast<long>(std::lower_bound(first, last, c - 1) - cols_.begin());
}

// Array a at x with its slope there: the classic lookup's interval choice,
// the end values held (slope 0) outside the points.
void Network::lookup(int array, double x, double& y, double& slope) const {
    const Array& p = arrays_[static_cast<std::size_t>(array)];
    slope = 0.0;
    if (p.x[0] >= x) {
        y = p.y[0];
        return;
    }
    if (p.x[7] <= x) {
        y = p.y[7];
        return;
    }
    // Takes the first point not below x. Since x lies above the point before it, the two points
    // differ and the division is by a positive number, even where the array repeats a point. At a
    // point itself y is the tabulated value and the slope is that of the interval to its left.
    for (int k = 1; k < 8; ++k) {
        const double d = x - p.x[k];
        if (d <= 0.0) {
            slope = (p.y[k] - p.y[k - 1]) / (p.x[k] - p.x[k - 1]);
            y = d == 0.0 ? p.y[k] : (x - p.x[k - 1]) * slope + p.y[k - 1];
            return;
        }
    }
    // Reached only when x is not a number, as every comparison above then fails; the slope stays
    // 0.
    y = p.y[7];
}

// k counts from 1. A variable conductance is read at the mean temperature of its two ends, so ends
// at 300 and 320 look up 310 plus tabs_.
double Network::linear_conductance(int k, const std::vector<double>& x) const {
    const Conductor& c = lin_[static_cast<std::size_t>(k - 1)];
    if (c.array == 0) return c.g;
    double y, s;
    lookup(c.array,
           (x[static_cast<std::size_t>(c.a)] + x[static_cast<std::size_t>(c.b)]) / 2.0 + tabs_, y,
           s);
    return c.g * y;
}

// k counts from 1. Unlike a linear conductor, the array is read at the temperature of one end
// only, the control chosen in take_values.
double Network::radiation_conductance(int k, const std::vector<double>& x) const {
    const Conductor& c = rad_[static_cast<std::size_t>(k - 1)];
    if (c.array == 0) return c.g;
    double y, s;
    lookup(c.array, x[static_cast<std::size_t>(c.control)] + tabs_, y, s);
    return c.g * y;
}

double Network::heater_power(int h, const std::vector<double>& x) const {
    const Heater& p = heaters_[static_cast<std::size_t>(h - 1)];
    const double tc = x[static_cast<std::size_t>(p.control)];
    const double ton = p.toff - p.hys;
    // Between the two set points the power falls linearly from qmax to qmin. With toff 300, hys
    // 10, qmax 50 and qmin 0, a control at 295 gives 50 / 10 * 5 = 25. With hys 0 no temperature
    // lies in the band, so the division is never reached.
    if (ton < tc && tc < p.toff) return ((p.qmax - p.qmin) / p.hys) * (p.toff - tc) + p.qmin;
    return tc >= p.toff ? p.qmin : p.qmax;
}

// The net heat into node through its conductors (the third node of a flow
// conductor scales the flow by it).
double Network::conducted(int node, const std::vector<double>& x) const {
    double q = 0.0;
    const double tn = x[static_cast<std::size_t>(node)];
    for (const Link& l : links_[static_cast<std::size_t>(node)]) {
        const double tj = x[static_cast<std::size_t>(l.other)];
        if (l.radiation)
            q += radiation_conductance(l.k + 1, x) * (fourth(tj) - fourth(tn));
        else
            q += linear_conductance(l.k + 1, x) * (tj - tn);
    }
    return q;
}

// Fills q, indexed by node number, with the heat that does not come through conductors: loads,
// louvers, flows, and the heaters only while live_heaters is set. Nodes of given temperature get
// their share too, and callers read only the unknowns.
void Network::impressed(const std::vector<double>& x, std::vector<double>& q) const {
    q = loads;
    for (std::size_t j = 0; j < louvers_.size(); ++j) {
        const Louver& l = louvers_[j];
        double f, s;
        lookup(l.array, x[static_cast<std::size_t>(l.node)] + tabs_, f, s);
        q[static_cast<std::size_t>(l.node)] += louver_heat[j + 1] * f;
    }
    if (live_heaters)
        for (std::size_t h = 0; h < heaters_.size(); ++h)
            q[static_cast<std::size_t>(heaters_[h].node)] +=
                heater_power(static_cast<int>(h + 1), x);
    for (const Flow& f : flows_) {
        double g = f.g;
        if (f.c != 0) g *= conducted(f.c, x);
        // The heat goes into b and none is taken from a. With g 2, a at 350 and b at 300, b gains
        // 100 and the balance of a is unchanged.
        q[static_cast<std::size_t>(f.b)] +=
            g * (x[static_cast<std::size_t>(f.a)] - x[static_cast<std::size_t>(f.b)]);
    }
}

// The net heat into each unknown, node i at f[i - 1], which is zero throughout at a steady state.
// What a conductor brings to one end it takes from the other, so between two unknowns its heat
// cancels in the sum over the network.
void Network::heat(const std::vector<double>& x, double* f) const {
    std::vector<double> q;
    impressed(x, q);
    for (int i = 1; i <= nact_; ++i) f[i - 1] = q[static_cast<std::size_t>(i)];
    const auto into = [&](int node, double v) {
        if (node <= nact_) f[node - 1] += v;
    };
    for (int k = 1; k <= static_cast<int>(lin_.size()); ++k) {
        const Conductor& c = lin_[static_cast<std::size_t>(k - 1)];
        const double v = linear_conductance(k, x) *
                         (x[static_cast<std::size_t>(c.b)] - x[static_cast<std::size_t>(c.a)]);
        into(c.a, v);
        into(c.b, -v);
    }
    for (int k = 1; k <= static_cast<int>(rad_.size()); ++k) {
        const Conductor& c = rad_[static_cast<std::size_t>(k - 1)];
        const double v = radiation_conductance(k, x) * (fourth(x[static_cast<std::size_t>(c.b)]) -
                                                        fourth(x[static_cast<std::size_t>(c.a)]));
        into(c.a, v);
        into(c.b, -v);
    }
}

// Adds to f the change of heat's result when the conductance of conductor k, counted from 1,
// changes by factor with the temperatures held. f is added to, not cleared, so the changes of
// several conductors can be summed.
void Network::conductor_slope(bool radiation, int k, double factor, const std::vector<double>& x,
                              double* f) const {
    const Conductor& c = (radiation ? rad_ : lin_)[static_cast<std::size_t>(k - 1)];
    const double ta = x[static_cast<std::size_t>(c.a)], tb = x[static_cast<std::size_t>(c.b)];
    const double v = factor * (radiation ? fourth(tb) - fourth(ta) : tb - ta);
    if (c.a <= nact_) f[c.a - 1] += v;
    if (c.b <= nact_) f[c.b - 1] -= v;
    // A flow scaled by the heat conducted into one of the two ends changes as well. If v is 2, the
    // flow's g 0.5 and its temperature difference 10, its node b gains 10 when the third node is a
    // and loses 10 when it is b.
    for (const Flow& fl : flows_) {
        if (fl.c == 0 || fl.b > nact_ || (fl.c != c.a && fl.c != c.b)) continue;
        const double dt = x[static_cast<std::size_t>(fl.a)] - x[static_cast<std::size_t>(fl.b)];
        f[fl.b - 1] += fl.g * dt * (fl.c == c.a ? v : -v);
    }
}

// The largest magnitude among the net impressed heat of each unknown and the heat of each single
// conductor, including those between two nodes of given temperature. Impressed heats of opposite
// sign cancel within a node before they are compared.
double Network::largest_flow(const std::vector<double>& x) const {
    std::vector<double> q;
    impressed(x, q);
    double big = 0.0;
    for (int i = 1; i <= nact_; ++i) big = std::max(big, std::fabs(q[static_cast<std::size_t>(i)]));
    for (int k = 1; k <= static_cast<int>(lin_.size()); ++k) {
        const Conductor& c = lin_[static_cast<std::size_t>(k - 1)];
        big =
            std::max(big, std::fabs(linear_conductance(k, x) * (x[static_cast<std::size_t>(c.b)] -
                                                                x[static_cast<std::size_t>(c.a)])));
    }
    for (int k = 1; k <= static_cast<int>(rad_.size()); ++k) {
        const Conductor& c = rad_[static_cast<std::size_t>(k - 1)];
        big = std::max(big, std::fabs(radiation_conductance(k, x) *
                                      (fourth(x[static_cast<std::size_t>(c.b)]) -
                                       fourth(x[static_cast<std::size_t>(c.a)]))));
    }
    return big;
}

// Sums the magnitudes of the terms that heat adds with their signs, giving a measure of how much
// heat passes through each unknown. A node that gains 50 through one conductor and loses 50
// through another has a net heat of 0 but a scale of 100. The scale is 0 where every term is.
void Network::heat_scale(const std::vector<double>& x, double* s) const {
    for (int i = 1; i <= nact_; ++i) s[i - 1] = std::fabs(loads[static_cast<std::size_t>(i)]);
    const auto add = [&](int node, double v) {
        if (node >= 1 && node <= nact_) s[node - 1] += std::fabs(v);
    };
    for (std::size_t j = 0; j < louvers_.size(); ++j) {
        double f, slope;
        lookup(louvers_[j].array, x[static_cast<std::size_t>(louvers_[j].node)] + tabs_, f, slope);
        add(louvers_[j].node, louver_heat[j + 1] * f);
    }
    if (live_heaters)
        for (std::size_t h = 0; h < heaters_.size(); ++h)
            add(heaters_[h].node, heater_power(static_cast<int>(h + 1), x));
    for (const Flow& f : flows_) {
        const double g = f.c != 0 ? f.g * conducted(f.c, x) : f.g;
        add(f.b, g * (x[static_cast<std::size_t>(f.a)] - x[static_cast<std::size_t>(f.b)]));
    }
    for (int k = 1; k <= static_cast<int>(lin_.size()); ++k) {
        const Conductor& c = lin_[static_cast<std::size_t>(k - 1)];
        const double v = linear_conductance(k, x) *
                         (x[static_cast<std::size_t>(c.b)] - x[static_cast<std::size_t>(c.a)]);
        // Both ends get the same v, since add takes the magnitude.
        add(c.a, v);
        add(c.b, v);
    }
    for (int k = 1; k <= static_cast<int>(rad_.size()); ++k) {
        const Conductor& c = rad_[static_cast<std::size_t>(k - 1)];
        const double v = radiation_conductance(k, x) * (fourth(x[static_cast<std::size_t>(c.b)]) -
                                                        fourth(x[static_cast<std::size_t>(c.a)]));
        add(c.a, v);
        add(c.b, v);
    }
}

// The derivatives of heat's result by the unknown temperatures, in the order of cols_. A term
// added to the heat balance needs its derivative here and its entries in the constructor's
// pattern.
void Network::jacobian(const std::vector<double>& x, double* data) const {
    // Several elements may share an entry, such as parallel conductors or the diagonal, so every
    // term is added and the array has to start from zero.
    std::fill(data, data + cols_.size(), 0.0);
    const auto put = [&](long p, double v) {
        // A place of -1 belongs to a node of given temperature, which has neither a row nor a
        // column.
        if (p >= 0) data[p] += v;
    };
    // A conductor carrying v = G (phi(b) - phi(a)) into a: its derivatives
    // by T(a) and T(b) (G's own slope included), into a and, negated, b.
    const auto couple = [&](const Conductor& c, double da, double db) {
        put(c.pos[0], da);
        put(c.pos[1], db);
        put(c.pos[2], -da);
        put(c.pos[3], -db);
    };
    for (const Conductor& c : lin_) {
        const double ta = x[static_cast<std::size_t>(c.a)], tb = x[static_cast<std::size_t>(c.b)];
        double g = c.g, dg = 0.0;
        if (c.array != 0) {
            double y;
            lookup(c.array, (ta + tb) / 2.0 + tabs_, y, dg);
            g = c.g * y;
            // The lookup is at the mean of the two ends, so each end moves it by half. A
            // multiplier of 5 and an array slope of 0.4 give dg 1 for each end, and with b 10
            // hotter than a both derivatives into a grow by 10.
            dg = c.g * dg / 2.0;
        }
        couple(c, -g + dg * (tb - ta), g + dg * (tb - ta));
    }
    for (const Conductor& c : rad_) {
        const double ta = x[static_cast<std::size_t>(c.a)], tb = x[static_cast<std::size_t>(c.b)];
        double g = c.g, dg = 0.0;
        if (c.array != 0) {
            double y;
            lookup(c.array, x[static_cast<std::size_t>(c.control)] + tabs_, y, dg);
            g = c.g * y;
            dg = c.g * dg;
        }
        const double diff = fourth(tb) - fourth(ta);
        double da = -4.0 * g * cube(ta), db = 4.0 * g * cube(tb);
        // The array's slope counts only for the end it is read at. A constant conductor has
        // control 0 and dg 0, so neither branch matters to it.
        if (c.control == c.a)
            da += dg * diff;
        else if (c.control == c.b)
            db += dg * diff;
        couple(c, da, db);
    }
    for (std::size_t j = 0; j < louvers_.size(); ++j) {
        const Louver& l = louvers_[j];
        double f, s;
        lookup(l.array, x[static_cast<std::size_t>(l.node)] + tabs_, f, s);
        put(l.pos, louver_heat[j + 1] * s);
    }
    if (live_heaters)
        for (const Heater& h : heaters_) {
            const double tc = x[static_cast<std::size_t>(h.control)];
            // The same open band as in heater_power; outside it the power is constant and has no
            // derivative. The division is likewise not reached when hys is 0.
            if (h.toff - h.hys < tc && tc < h.toff) put(h.pos, -(h.qmax - h.qmin) / h.hys);
        }
    for (const Flow& f : flows_) {
        const double dt = x[static_cast<std::size_t>(f.a)] - x[static_cast<std::size_t>(f.b)];
        double g = f.g;
        if (f.c != 0) {
            g *= conducted(f.c, x);
            // The third node's conducted heat by its own and its
            // neighbours' temperatures (the conductances held).
            const double tc = x[static_cast<std::size_t>(f.c)];
            // Gathers the derivative by the third node's own temperature over all its links:
            // linear links of 3 and 4 give -7. Each neighbour's part is written at once to its own
            // entry.
            double dself = 0.0;
            const auto& links = links_[static_cast<std::size_t>(f.c)];
            for (std::size_t e = 0; e < links.size(); ++e) {
                const Link& l = links[e];
                const double tj = x[static_cast<std::size_t>(l.other)];
                double dj;
                if (l.radiation) {
                    const double gr = radiation_conductance(l.k + 1, x);
                    dj = 4.0 * gr * cube(tj);
                    dself -= 4.0 * gr * cube(tc);
                } else {
                    dj = linear_conductance(l.k + 1, x);
                    dself -= dj;
                }
                // Here g, the scaled flow, does not serve: the derivative of f.g * conducted * dt
                // by a neighbour's temperature is f.g * dt times that of the conducted heat.
                put(f.pos_c[e + 1], f.g * dt * dj);
            }
            put(f.pos_c[0], f.g * dt * dself);
        }
        // The part from the temperature difference itself, with g already scaled by the conducted
        // heat. Where a or b is also the third node or one of its neighbours, the entry is shared
        // and the two parts add up.
        put(f.pos_a, g);
        put(f.pos_b, -g);
    }
}

}  // namespace zef::extended
