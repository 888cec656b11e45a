// Heaters and property arrays in the implicit transient, against an
// independent fine fixed-step integration of the same network with the
// law applied continuously: a thermostat on a lagged sensor, with a band
// (every printed temperature within 1E-3 K at the default tolerances,
// whatever the plot interval) and without one (cycle period and swing
// within 1 %), a relay that cannot leave its set point, and a radiator
// whose emittance switches over a few kelvin.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "extended/loaded.h"

#ifdef ZEF_HAVE_EXTENDED
#include "extended/extended.h"
#include "output/output.h"

namespace {

using extended_test::Loaded;
using zef::model::Model;

// A plate (1000 J/K) heated by a thermostat whose sensor (200 J/K) hangs
// on it through a bracket (300 J/K), 0.5 W/K each side, plate and sensor
// losing heat to a sink at -20 C: lagged twice, so the relay settles on a
// cycle of its own.
std::string thermostat_deck(double band, double plot) {
    char deck[2048];
    std::snprintf(
        deck, sizeof deck,
        "THERMOSTAT ON A LAGGED SENSOR\n"
        " The heater on the plate, its sensor behind a conductance.\n"
        "2222222222\n"
        "       0.0   20000.0     200.0   5.67E-8   -273.15       0.0     0.001       0.0\n"
        "%10.1f       0.0       0.0    1    0    0    0    0    0  100\n"
        "2222222222\n"
        "    1      10.0    1000.0PLATE\n"
        "    2      10.0     200.0SENSOR\n"
        "    3      10.0     300.0BRACKET\n"
        "   -4     -20.0       0.0SINK\n"
        "2222222222\n"
        "    1    2     100.0       0.0      20.0%10.1fHEATER\n"
        "2222222222\n"
        "2222222222\n"
        "    1    3       0.5    3    2       0.5    1    4       1.0    2    4       0.1\n"
        "2222222222\n"
        "2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n",
        plot, band);
    return deck;
}

// The same network by classic fourth-order Runge-Kutta with a step of
// 0.02 s: the banded law at every stage, the relay held over a step and
// switched where the sensor crossed (its time found by interpolation).
struct Reference {
    std::vector<double> t1, t2;  // at every 200 s
    // The relay's switching times, off and on, and the plate's temperature
    // at each.
    std::vector<double> offs, ons, plate_off, plate_on;
};
Reference reference(const Model& m, double band) {
    const double toff = m.HTOFF(1), qmax = m.HQMAX(1);
    bool on = m.T(2) < toff;
    const auto q = [&](double s) {
        if (band == 0.0) return on ? qmax : 0.0;
        if (s >= toff) return 0.0;
        if (s <= toff - band) return qmax;
        return qmax * (toff - s) / band;
    };
    using State = std::array<double, 3>;
    const auto rate = [&](const State& t) {
        State d{q(t[1]), 0.0, 0.0};
        for (int k = 1; k <= m.NLIN; ++k) {
            const int a = m.LINA(k) - 1, b = m.LINB(k) - 1;
            const double ta = t[static_cast<std::size_t>(a)];
            const double tb = b < 3 ? t[static_cast<std::size_t>(b)] : m.T(4);
            d[static_cast<std::size_t>(a)] += m.GLIN(k) * (tb - ta);
            if (b < 3) d[static_cast<std::size_t>(b)] -= m.GLIN(k) * (tb - ta);
        }
        for (int i = 0; i < 3; ++i) d[static_cast<std::size_t>(i)] /= m.CAP(i + 1);
        return d;
    };
    const auto step = [](const State& t, const State& d, double h) {
        return State{t[0] + h * d[0], t[1] + h * d[1], t[2] + h * d[2]};
    };
    Reference r;
    State t{m.T(1), m.T(2), m.T(3)};
    const double h = 0.02;
    const long n = 1000000, every = 10000;
    for (long k = 0; k <= n; ++k) {
        if (k % every == 0) {
            r.t1.push_back(t[0]);
            r.t2.push_back(t[1]);
        }
        if (k == n) break;
        const State d1 = rate(t), d2 = rate(step(t, d1, h / 2)), d3 = rate(step(t, d2, h / 2)),
                    d4 = rate(step(t, d3, h));
        State nt;
        for (std::size_t i = 0; i < 3; ++i)
            nt[i] = t[i] + h / 6 * (d1[i] + 2 * d2[i] + 2 * d3[i] + d4[i]);
        if (band == 0.0 && (on ? nt[1] >= toff : nt[1] < toff)) {
            const double f = (toff - t[1]) / (nt[1] - t[1]);
            (on ? r.offs : r.ons).push_back((static_cast<double>(k) + f) * h);
            (on ? r.plate_off : r.plate_on).push_back(t[0] + f * (nt[0] - t[0]));
            on = !on;
        }
        t = nt;
    }
    return r;
}

// The run's printouts and the plate's temperature at every stop where the
// sensor is at the set point (the relay's switchings).
std::vector<std::vector<double>> g_printed;
std::vector<std::pair<double, double>> g_switch;
double g_toff = 0.0;

void print(zef::Zef& z) {
    zef::output::PRINT(z);
    g_printed.push_back({z.m.TIME, z.m.T(1), z.m.NTOT > 2 ? z.m.T(2) : 0.0});
}
void stop(zef::Zef& z) {
    if (std::fabs(z.m.T(2) - g_toff) < 1.0E-3) g_switch.push_back({z.m.TIME, z.m.T(1)});
}

struct Case {
    const char* id;
    double band, plot;
};

TEST(ImplicitSwitching, ThermostatOnALaggedSensorFollowsTheContinuousLaw) {
    for (const Case& c : {Case{"band, no plot", 4.0, 0.0}, Case{"band, 20 s plot", 4.0, 20.0},
                          Case{"relay, no plot", 0.0, 0.0}, Case{"relay, 20 s plot", 0.0, 20.0}}) {
        SCOPED_TRACE(c.id);
        Loaded l(thermostat_deck(c.band, c.plot), 2);
        static Reference banded, relay;
        Reference& ref = c.band > 0.0 ? banded : relay;
        if (ref.t1.empty()) ref = reference(l.z->m, c.band);
        g_toff = l.z->m.HTOFF(1);
        g_printed.clear();
        g_switch.clear();
        long steps = 0;
        ASSERT_TRUE(zef::extended::implicit_transient(
            *l.z, {}, zef::solver::TransientOutput{print, zef::output::PLOTMP, stop}, steps));
        ASSERT_EQ(g_printed.size(), ref.t1.size());
        if (c.band > 0.0) {
            for (std::size_t k = 0; k < ref.t1.size(); ++k) {
                EXPECT_NEAR(g_printed[k][1], ref.t1[k], 1.0E-3) << "time " << g_printed[k][0];
                EXPECT_NEAR(g_printed[k][2], ref.t2[k], 1.0E-3) << "time " << g_printed[k][0];
            }
            continue;
        }
        // The relay's cycles: switchings alternate, the first an off (the
        // sensor starts cold); the period and the swing of the plate
        // between its temperatures at switching off and on, over the last
        // cycle.
        ASSERT_GE(ref.offs.size(), 4u);
        ASSERT_EQ(g_switch.size(), ref.offs.size() + ref.ons.size());
        const std::size_t last = ref.offs.size() - 1;
        const auto off = [&](std::size_t k) { return g_switch[2 * k]; };
        const double period = ref.offs[last] - ref.offs[last - 1];
        EXPECT_NEAR(off(last).first - off(last - 1).first, period, 0.01 * period);
        const double swing = ref.plate_off[last] - ref.plate_on[last - 1];
        EXPECT_NEAR(off(last).second - g_switch[2 * last - 1].second, swing, 0.01 * swing);
    }
}

// A panel (2000 J/K) radiating to space through an emittance that climbs
// from 0.1 to 0.8 between 18 and 22 C, under 40 W and a 200 W pulse for
// the first half of every 1000 s: it crosses the array's corners twice a
// pulse.
const char* const kRadiatorDeck =
    "RADIATOR WHOSE EMITTANCE SWITCHES OVER FOUR KELVIN\n"
    " A steep property array crossed again and again.\n"
    "2222222222\n"
    "       0.0   10000.0     200.0   5.67E-8   -273.15       0.0     0.001       0.0\n"
    "       0.0       0.0       0.0    1    0    0    0    0    0  100\n"
    "2222222222\n"
    "    1       0.0    2000.0PANEL\n"
    "   -2    -270.0       0.0SPACE\n"
    "2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n"
    " VARR    1    1    2       1.0                    EMITTANCE\n"
    "2222222222\n"
    "    1\n"
    "PANEL EMITTANCE\n"
    "    -100.0      10.0      18.0      19.0      20.0      21.0      22.0     100.0\n"
    "       0.1       0.1       0.1       0.2       0.5      0.75       0.8       0.8\n"
    "2222222222\n"
    "2222222222\n"
    "    1       1.0      40.0CONSTANT\n"
    "2222222222\n"
    "    1     200.0       1.0       0.0     500.0    1000.0PULSE\n"
    "2222222222\n";

// The panel by fourth-order Runge-Kutta with a step of 0.02 s, the
// emittance interpolated in the array, the pulse from each step's middle.
std::vector<double> radiator_reference() {
    const double xs[8] = {-100, 10, 18, 19, 20, 21, 22, 100};
    const double ys[8] = {0.1, 0.1, 0.1, 0.2, 0.5, 0.75, 0.8, 0.8};
    const auto eps = [&](double t) {
        const double c = t - 273.15;
        for (int k = 1; k < 8; ++k)
            if (c <= xs[k])
                return ys[k - 1] + (c - xs[k - 1]) * (ys[k] - ys[k - 1]) / (xs[k] - xs[k - 1]);
        return ys[7];
    };
    const double space = 3.15;
    double q = 0.0;
    const auto rate = [&](double t) {
        return (q - 5.67E-8 * eps(t) * (t * t * t * t - space * space * space * space)) / 2000.0;
    };
    std::vector<double> out;
    double t = 273.15;
    const double h = 0.02;
    const long n = 500000, every = 10000;
    for (long k = 0; k <= n; ++k) {
        if (k % every == 0) out.push_back(t);
        if (k == n) break;
        q = 40.0 + (std::fmod((static_cast<double>(k) + 0.5) * h, 1000.0) < 500.0 ? 200.0 : 0.0);
        const double d1 = rate(t), d2 = rate(t + h / 2 * d1), d3 = rate(t + h / 2 * d2),
                     d4 = rate(t + h * d3);
        t += h / 6 * (d1 + 2 * d2 + 2 * d3 + d4);
    }
    return out;
}

TEST(ImplicitSwitching, SteepPropertyArrayCornersAreLocated) {
    Loaded l(kRadiatorDeck, 2);
    g_printed.clear();
    g_switch.clear();
    zef::extended::ImplicitStats stats;
    long steps = 0;
    ASSERT_TRUE(zef::extended::implicit_transient(
        *l.z, {}, zef::solver::TransientOutput{print, zef::output::PLOTMP, nullptr}, steps,
        &stats));
    const std::vector<double> ref = radiator_reference();
    ASSERT_EQ(g_printed.size(), ref.size());
    for (std::size_t k = 0; k < ref.size(); ++k)
        EXPECT_NEAR(g_printed[k][1], ref[k], 1.0E-3) << "time " << g_printed[k][0];
    // Ten pulses, each taking the panel up through the steep part and
    // down again.
    EXPECT_GE(stats.roots, 20);
}

// A relay on its own node cannot leave its set point once there: it holds
// the node at HTOFF with the power that balances the loss, in a few steps,
// where switching at every crossing would take millions.  The energy: full
// power while the plate warms from 10 to 20 C, then G (20 - -20).
TEST(ImplicitSwitching, RelayOnItsOwnNodeHoldsItsSetPoint) {
    const char* const deck =
        "THERMOSTAT ON ITS OWN NODE WITHOUT A BAND\n"
        " The relay cannot leave its set point.\n"
        "2222222222\n"
        "       0.0    2000.0     200.0   5.67E-8   -273.15       0.0     0.001       0.0\n"
        "       0.0       0.0       0.0    1    0    0    0    0    0  100\n"
        "2222222222\n"
        "    1      10.0    1000.0PLATE\n"
        "   -2     -20.0       0.0SINK\n"
        "2222222222\n"
        "    1    1     100.0       0.0      20.0       0.0HEATER\n"
        "2222222222\n2222222222\n"
        "    1    2       1.0\n"
        "2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n2222222222\n"
        "2222222222\n";
    Loaded l(deck, 2);
    g_printed.clear();
    long steps = 0;
    ASSERT_TRUE(zef::extended::implicit_transient(
        *l.z, {}, zef::solver::TransientOutput{print, zef::output::PLOTMP, nullptr}, steps));
    EXPECT_LT(steps, 1000);
    EXPECT_NEAR(g_printed.back()[1], 293.15, 2.0E-3);
    const double warm = 1000.0 * std::log(70.0 / 60.0);  // 10 to 20 C under 100 W
    EXPECT_NEAR(l.z->m.HTENG(1), 100.0 * warm + 40.0 * (2000.0 - warm), 100.0);
}

}  // namespace

#endif
