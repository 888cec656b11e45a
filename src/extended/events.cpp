// Heater law and corners of the implicit transient.  See events.h.
#include "extended/events.h"

#include <cmath>
#include <cstdlib>

namespace zef::extended {

namespace {

// Switches of one heater closer than this part of the orbit are taken as
// the same moment.
constexpr double kSameTime = 1.0E-6;
// A held heater whose control temperature is this far on the other side
// of HTOFF (a crossing the root finding could not see, having started on
// the corner) is switched.
constexpr double kWrongSide = 1.0E-7;
// A heater without a band that switches this many times at one moment is
// given kSlidingBand.
constexpr int kChatter = 4;
constexpr double kSlidingBand = 1.0E-3;

}  // namespace

Switching::Switching(const model::Model& m, const Network& net)
    : span_(std::fabs(static_cast<double>(m.TSTOP) - m.TSTART)) {
    const auto temp = [&](int i) { return static_cast<double>(m.T(i)); };
    for (int h = 1; h <= m.NHTR; ++h) {
        Heater p{m.HTRNOD(h), m.HTCTL(h),
                 m.HTOFF(h),  std::max(0.0, double{m.HTHYS(h)}),
                 m.HQMAX(h),  m.HQMIN(h),
                 false,       -1.0,
                 0,           net.entry(m.HTRNOD(h), m.HTCTL(h))};
        p.on = temp(p.control) < p.toff;
        heaters_.push_back(p);
        if (p.control > m.NACT) continue;  // a boundary: its power never changes
        const int k = h - 1;
        roots_.push_back({p.control, p.control, 0.0, k, false});
        roots_.push_back({p.control, p.control, 0.0, k, true});
    }
    const auto corners = [&](int a, int b, int array) {
        if (a > m.NACT && b > m.NACT) return;
        for (int q = 1; q <= model::MXAPT; ++q)
            if (q == 1 || m.ARRX(array, q) != m.ARRX(array, q - 1))
                roots_.push_back(
                    {a, b, static_cast<double>(m.ARRX(array, q)) - static_cast<double>(m.TABS)});
    };
    for (int v = 1; v <= m.NVARG; ++v)
        corners(m.LINA(m.VGSLOT(v)), m.LINB(m.VGSLOT(v)), m.VGARR(v));
    for (int v = 1; v <= m.NVARR; ++v) {
        const int k = m.VRSLOT(v);
        const int control = m.VRARR(v) > 0 ? m.RADA(k) : m.RADB(k);
        corners(control, control, std::abs(m.VRARR(v)));
    }
    for (int j = 1; j <= m.NVARQ && j <= m.NFLUX; ++j)
        corners(m.FLXNOD(j), m.FLXNOD(j), m.VQARR(j));
}

double Switching::power(int h, const std::vector<double>& x) const {
    const Heater& p = heaters_[static_cast<std::size_t>(h - 1)];
    if (p.band == 0.0) return p.on ? p.qmax : p.qmin;
    const double tc = x[static_cast<std::size_t>(p.control)];
    if (tc >= p.toff) return p.qmin;
    if (tc <= p.toff - p.band) return p.qmax;
    return ((p.qmax - p.qmin) / p.band) * (p.toff - tc) + p.qmin;
}

void Switching::add_powers(const std::vector<double>& x, std::vector<double>& loads) const {
    for (std::size_t h = 0; h < heaters_.size(); ++h)
        loads[static_cast<std::size_t>(heaters_[h].node)] += power(static_cast<int>(h + 1), x);
}

void Switching::add_slopes(const std::vector<double>& x, double sign, double* data) const {
    for (const Heater& p : heaters_) {
        if (p.band == 0.0 || p.pos < 0) continue;
        const double tc = x[static_cast<std::size_t>(p.control)];
        if (p.toff - p.band < tc && tc < p.toff) data[p.pos] -= sign * (p.qmax - p.qmin) / p.band;
    }
}

void Switching::evaluate(const std::vector<double>& x, double* g) const {
    for (std::size_t r = 0; r < roots_.size(); ++r) {
        const Root& c = roots_[r];
        const double t =
            (x[static_cast<std::size_t>(c.a)] + x[static_cast<std::size_t>(c.b)]) / 2.0;
        if (c.heater < 0) {
            g[r] = t - c.at;
            continue;
        }
        const Heater& p = heaters_[static_cast<std::size_t>(c.heater)];
        // Without a band only HTOFF is a corner; the other function stays
        // away from zero.
        g[r] = c.upper ? t - p.toff : p.band == 0.0 ? 1.0 : t - (p.toff - p.band);
    }
}

void Switching::hold(Heater& p, bool on, double t) {
    if (p.on == on) return;
    p.on = on;
    p.quick = std::fabs(t - p.last) <= kSameTime * span_ ? p.quick + 1 : 0;
    p.last = t;
    if (p.quick >= kChatter) p.band = kSlidingBand;
}

void Switching::crossed(const int* found, double t) {
    for (std::size_t r = 0; r < roots_.size(); ++r) {
        const Root& c = roots_[r];
        if (found[r] == 0 || c.heater < 0 || !c.upper) continue;
        Heater& p = heaters_[static_cast<std::size_t>(c.heater)];
        if (p.band == 0.0) hold(p, found[r] < 0, t);
    }
}

bool Switching::settle(const std::vector<double>& x, double t) {
    bool changed = false;
    for (Heater& p : heaters_) {
        if (p.band != 0.0) continue;
        const double d = x[static_cast<std::size_t>(p.control)] - p.toff;
        const double tol = kWrongSide * std::max(1.0, std::fabs(p.toff));
        if ((p.on && d > tol) || (!p.on && d < -tol)) {
            hold(p, !p.on, t);
            changed = true;
        }
    }
    return changed;
}

}  // namespace zef::extended
