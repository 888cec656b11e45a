// The engine's decks: values looked at and changed in place against the
// same values written into the deck's text, solves in threads against the
// same solves one after the other, progress and cancelling, and the
// errors of bad decks and bad arguments.
#include "zef1/engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/script.h"
#include "support/one_node_deck.h"

namespace {

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ZEF_SOURCE_DIR) + "/tests/fixtures/" + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text with the field at (line, first column, width; 1-based) replaced.
std::string with_field(std::string text, int line, int column, int width, const std::string& v) {
    std::size_t at = 0;
    for (int k = 1; k < line; ++k) at = text.find('\n', at) + 1;
    std::string field(static_cast<std::size_t>(width - static_cast<int>(v.size())), ' ');
    text.replace(at + static_cast<std::size_t>(column - 1), static_cast<std::size_t>(width),
                 field + v);
    return text;
}

void expect_same(const zef1::Result& a, const zef1::Result& b) {
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.nodes, b.nodes);
    EXPECT_EQ(a.times, b.times);
    EXPECT_EQ(a.temperatures, b.temperatures);
    EXPECT_EQ(a.heat_flows, b.heat_flows);
    EXPECT_EQ(a.balance, b.balance);
    EXPECT_EQ(a.iterations, b.iterations);
}

const zef1::Conductor& conductor(const std::vector<zef1::Conductor>& cs, int a, int b) {
    for (const zef1::Conductor& c : cs)
        if ((c.node_a == a && c.node_b == b) || (c.node_a == b && c.node_b == a)) return c;
    throw std::logic_error("no such conductor");
}

// SSLIN: linear conductor 10-20 on line 17 (columns 11-20), the chip's
// capacitance on line 8 (16-25), its constant heat on line 35 (16-25).
TEST(EngineDeck, ValuesChangedInPlaceSolveAsTheSameValuesInTheText) {
    const std::string text = fixture("SSLIN.INP");
    const zef1::Deck read = zef1::Deck::from_text(text, "SSLIN");
    const std::vector<zef1::Node> nodes = read.nodes();
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(nodes[0].number, 10);
    EXPECT_EQ(nodes[0].kind, zef1::NodeKind::Diffusion);
    EXPECT_EQ(nodes[0].capacitance, 2.0);
    EXPECT_EQ(nodes[0].initial, 20.0);
    EXPECT_EQ(nodes.back().kind, zef1::NodeKind::Boundary);
    const std::vector<zef1::Conductor> conductors = read.conductors();
    const zef1::Conductor& c = conductor(conductors, 10, 20);
    EXPECT_EQ(c.kind, zef1::ConductorKind::Linear);
    EXPECT_EQ(c.value, 1.0);
    ASSERT_FALSE(read.heat_loads().empty());
    EXPECT_EQ(read.heat_loads()[0].node, 10);
    EXPECT_EQ(read.heat_loads()[0].value, 2.0);

    // Each change against the same value in the text, by the analysis
    // the deck is for (SSLIN steady, TRHTR transient: its conductor 1-9 on
    // line 18, its plate's capacitance on line 8).
    struct Case {
        const char* id;
        const char* deck;
        int line, column;
        std::function<void(zef1::Deck&)> set;
    };
    const Case cases[] = {
        {"conductor", "SSLIN", 17, 11, [&](zef1::Deck& d) { d.set_conductor(c.index, 2.5); }},
        {"heat load", "SSLIN", 35, 16, [](zef1::Deck& d) { d.set_heat_load(1, 2.5); }},
        {"conductor", "TRHTR", 18, 11, [](zef1::Deck& d) { d.set_conductor(1, 2.5); }},
        {"capacitance", "TRHTR", 8, 16, [](zef1::Deck& d) { d.set_capacitance(1, 2.5); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.deck) + " " + k.id);
        const std::string original = fixture(std::string(k.deck) + ".INP");
        const zef1::Deck as_read = zef1::Deck::from_text(original, k.deck);
        const zef1::Deck written =
            zef1::Deck::from_text(with_field(original, k.line, k.column, 10, "2.5"), k.deck);
        zef1::Deck changed = as_read;
        k.set(changed);
        const bool transient = k.deck[0] == 'T';
        const auto solve = [&](const zef1::Deck& d) {
            return transient ? d.transient() : d.steady();
        };
        const zef1::Result before = solve(as_read);
        expect_same(solve(changed), solve(written));
        EXPECT_NE(solve(changed).temperatures, before.temperatures);
        // The copy it was made from is as it was.
        expect_same(solve(as_read), solve(zef1::Deck::from_text(original, k.deck)));
    }
}

TEST(EngineDeck, TemplateMakesTheDeckOfItsValues) {
    const std::string text = fixture("SSLIN.INP");
    const zef1::Template t =
        zef1::Template::from_text(with_field(text, 17, 11, 10, "{G}"), "SSLIN");
    EXPECT_EQ(t.names(), std::vector<std::string>{"G"});
    EXPECT_EQ(t.text(std::map<std::string, double>{{"G", 2.5}}),
              with_field(text, 17, 11, 10, "2.5"));
    expect_same(t.deck({{"G", 2.5}}).steady(),
                zef1::Deck::from_text(with_field(text, 17, 11, 10, "2.5"), "SSLIN").steady());
    EXPECT_THROW(t.text(std::map<std::string, double>{}), std::invalid_argument);
    EXPECT_THROW(t.text(std::map<std::string, double>{{"G", 1.0}, {"H", 1.0}}),
                 std::invalid_argument);
    EXPECT_THROW(t.text(std::map<std::string, std::string>{{"G", "x"}}), std::invalid_argument);
    // A placeholder in the title, which no number field holds.
    try {
        zef1::Template::from_text("{T}" + text.substr(3), "BAD");
        ADD_FAILURE() << "a placeholder outside a number field was taken";
    } catch (const zef1::DeckError& e) {
        ASSERT_EQ(e.diagnostics().size(), 1u);
        EXPECT_EQ(e.diagnostics()[0].line, 1);
        EXPECT_EQ(e.diagnostics()[0].first_column, 1);
    }
}

// Changes made one after another to a deck, with and without a result
// holding its model: each result's files stay those of its own solve, and
// copies of the deck changed in threads at once give the results of the
// same changes one after the other.
TEST(EngineDeck, ChangesLeaveEarlierResultsAndOtherCopiesAsTheyWere) {
    const std::string text = fixture("SSLIN.INP");
    const zef1::Deck original = zef1::Deck::from_text(text, "SSLIN");
    const int index = conductor(original.conductors(), 10, 20).index;
    const auto as_text = [&](const char* g) {
        return zef1::Deck::from_text(with_field(text, 17, 11, 10, g), "SSLIN").steady();
    };
    // The final temperatures written (the listing echoes the deck's text).
    const auto fin = [](const zef1::Result& r, const std::string& dir) {
        std::filesystem::create_directories(dir);
        r.write(dir);
        std::ifstream in(dir + "/SSLIN.FIN");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    };
    zef1::Deck d = original;
    const zef1::Result first = d.steady();
    d.set_conductor(index, 2.0);  // copied: the result holds the model
    d.set_conductor(index, 3.0);  // changed in place
    const zef1::Result third = d.steady();
    expect_same(third, as_text("3.0"));
    d.set_conductor(index, 4.0);
    expect_same(d.steady(), as_text("4.0"));
    expect_same(first, original.steady());
    const std::string dir = ::testing::TempDir() + "/engine-changes";
    EXPECT_EQ(fin(first, dir + "/first"), fin(original.steady(), dir + "/original"));
    EXPECT_EQ(fin(third, dir + "/third"), fin(as_text("3.0"), dir + "/text"));
    std::filesystem::remove_all(dir);

    constexpr int kThreads = 4;
    const std::vector<double> values{1.5, 2.5, 3.5, 4.5};
    std::vector<std::vector<zef1::Result>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            zef1::Deck mine = original;
            for (double v : values) {
                mine.set_conductor(index, v * (t + 1));
                mine.set_heat_load(1, v);
                got[static_cast<std::size_t>(t)].push_back(mine.steady());
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t k = 0; k < values.size(); ++k) {
            SCOPED_TRACE("thread " + std::to_string(t) + " change " + std::to_string(k));
            zef1::Deck alone = original;
            alone.set_conductor(index, values[k] * (t + 1));
            alone.set_heat_load(1, values[k]);
            expect_same(got[static_cast<std::size_t>(t)][k], alone.steady());
        }
    expect_same(original.steady(), zef1::Deck::from_text(text, "SSLIN").steady());
}

#ifdef ZEF_HAVE_EXTENDED
// The Newton steady state comes back in the double precision it is solved
// in: the listing's temperatures are the same rounded to single precision.
TEST(EngineDeck, NewtonTemperaturesInDoublePrecision) {
    const zef1::Deck d = zef1::Deck::from_text(fixture("EVERY.INP"), "EVERY");
    zef1::SteadyOptions o;
    o.newton = true;
    const zef1::Result r = d.steady(o);
    const zef1::Result classic = d.steady();
    ASSERT_EQ(r.status, zef1::Status::Converged) << r.message;
    const std::vector<zef1::Node> nodes = d.nodes();
    bool finer = false;
    for (std::size_t i = 0; i < r.nodes.size(); ++i) {
        const double t = r.temperatures[i];
        if (nodes[i].kind == zef1::NodeKind::Boundary) {
            EXPECT_EQ(t, nodes[i].initial);
            continue;
        }
        EXPECT_NEAR(t, classic.temperatures[i], 1e-3);
        finer = finer || static_cast<double>(static_cast<float>(t)) != t;
    }
    EXPECT_TRUE(finer);
}

// The derivatives from the Newton system against central differences of
// Newton solves (a conductor, a heat load, a capacitance that moves
// nothing), the solve that gives them against a plain one, where they
// cannot be taken, and a warm start against a cold one.
TEST(EngineDeck, NewtonDerivativesAndWarmStarts) {
    const zef1::Deck d = zef1::Deck::from_text(fixture("SSLIN.INP"), "SSLIN");
    zef1::SteadyOptions o;
    o.newton = true;
    const int g = conductor(d.conductors(), 10, 20).index;
    const std::vector<zef1::ValueDirection> directions = {
        {{zef1::ValueKind::Conductor, g, 1.0}},
        {{zef1::ValueKind::HeatLoad, 1, 2.0}},
        {{zef1::ValueKind::Capacitance, 10, 1.0}}};
    std::vector<double> dd;
    const zef1::Result r = d.steady_derivatives(o, directions, dd);
    ASSERT_EQ(r.status, zef1::Status::Converged) << r.message;
    ASSERT_EQ(dd.size(), r.nodes.size() * 3);
    const zef1::Result plain = d.steady(o);
    EXPECT_EQ(r.nodes, plain.nodes);
    EXPECT_EQ(r.iterations, plain.iterations);
    for (std::size_t k = 0; k < r.temperatures.size(); ++k)
        EXPECT_NEAR(r.temperatures[k], plain.temperatures[k], 1e-12);
    ASSERT_EQ(r.heat_flows.size(), plain.heat_flows.size());
    for (std::size_t k = 0; k < r.heat_flows.size(); ++k)
        EXPECT_NEAR(r.heat_flows[k], plain.heat_flows[k],
                    1e-4 * (1 + std::fabs(plain.heat_flows[k])));

    const double h = 1e-3;
    const auto moved = [&](int j, double by) {
        zef1::Deck c = d;
        if (j == 0) c.set_conductor(g, 1.0 + by);
        if (j == 1) c.set_heat_load(1, 2.0 + 2.0 * by);
        return c.steady(o).temperatures;
    };
    for (int j = 0; j < 2; ++j) {
        const std::vector<double> up = moved(j, h), down = moved(j, -h);
        for (std::size_t k = 0; k < r.nodes.size(); ++k)
            EXPECT_NEAR(dd[k * 3 + j], (up[k] - down[k]) / (2 * h), 1e-3) << j << " " << k;
    }
    for (std::size_t k = 0; k < r.nodes.size(); ++k) EXPECT_EQ(dd[k * 3 + 2], 0.0);

    std::vector<double> none = {1.0};
    d.steady_derivatives({}, directions, none);
    EXPECT_TRUE(none.empty()) << "the classic solver has no Newton system";
    const zef1::Deck every = zef1::Deck::from_text(fixture("EVERY.INP"), "EVERY");
    for (const zef1::Conductor& c : every.conductors())
        if (c.kind == zef1::ConductorKind::Flow) {
            every.steady_derivatives(o, {{{zef1::ValueKind::Conductor, c.index, 1.0}}}, none);
            EXPECT_TRUE(none.empty()) << "a flow conductor";
            break;
        }

    zef1::Deck changed = d;
    changed.set_conductor(g, 1.2);
    zef1::SteadyOptions warm = o;
    warm.warm_start = true;
    const zef1::Result cold = changed.steady(o), started = changed.steady(warm);
    ASSERT_EQ(started.status, zef1::Status::Converged) << started.message;
    EXPECT_LT(started.iterations, cold.iterations);
    for (std::size_t k = 0; k < cold.temperatures.size(); ++k)
        EXPECT_NEAR(started.temperatures[k], cold.temperatures[k], 1e-3);
}
#endif

// Decks solved in threads at once, each deck by several threads, give the
// results of the same solves one after the other.
TEST(EngineDeck, ThreadsGiveTheResultsOfOneAfterAnother) {
    std::vector<zef1::Deck> decks;
    for (const char* name : {"TRHTR", "TRARITH", "EVERY"})
        decks.push_back(zef1::Deck::from_text(fixture(std::string(name) + ".INP"), name));
    std::vector<zef1::Result> steady, transient;
    for (const zef1::Deck& d : decks) {
        steady.push_back(d.steady());
        transient.push_back(d.transient());
    }
    constexpr int kThreads = 8;
    std::vector<std::vector<zef1::Result>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < decks.size(); ++k) {
                const zef1::Deck& d = decks[(k + static_cast<std::size_t>(t)) % decks.size()];
                got[static_cast<std::size_t>(t)].push_back(t % 2 == 0 ? d.steady() : d.transient());
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t k = 0; k < decks.size(); ++k) {
            SCOPED_TRACE("thread " + std::to_string(t) + " deck " + std::to_string(k));
            const std::size_t i = (k + static_cast<std::size_t>(t)) % decks.size();
            expect_same(got[static_cast<std::size_t>(t)][k], t % 2 == 0 ? steady[i] : transient[i]);
        }
}

// TRHTR run for long with a short step: many steps between printouts.
std::string long_run() {
    std::string text = with_field(fixture("TRHTR.INP"), 5, 11, 10, "50000.0");
    text = with_field(text, 5, 21, 10, "10000.0");
    text = with_field(text, 6, 1, 10, "0.0");
    return with_field(text, 6, 21, 10, "0.02");
}

TEST(EngineDeck, ProgressAndCancellingFromAnotherThread) {
    const zef1::Deck d = zef1::Deck::from_text(long_run(), "LONG");
    zef1::Control c;
    std::atomic<int> calls{0};
    double last_fraction = -1;
    bool rising = true;
    c.progress = [&](double, double fraction) {
        rising = rising && fraction >= last_fraction && fraction <= 1.0;
        last_fraction = fraction;
        ++calls;
        return true;
    };
    zef1::Result r;
    std::atomic<bool> done{false};
    std::thread solving([&] {
        r = d.transient({}, &c);
        done = true;
    });
    while (calls < 2 && !done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    c.cancel = true;
    solving.join();
    EXPECT_EQ(r.status, zef1::Status::Cancelled);
    EXPECT_TRUE(rising);
    EXPECT_THROW(r.write(::testing::TempDir()), std::logic_error);

    // A progress callback that says no.
    zef1::Control no;
    no.progress = [](double, double) { return false; };
    EXPECT_EQ(d.transient({}, &no).status, zef1::Status::Cancelled);
}

#ifdef ZEF_HAVE_EXTENDED
// An implicit run with one printout, at its end, cancelled from another
// thread: the cancel is seen after the integrator's step in progress, not
// at the printout, by both integrators (a switched power makes the second
// run the one-step method's), and the solver's storage is all given back
// (the sanitizer builds check for leaks).
TEST(EngineDeck, ImplicitRunCancelledBetweenItsPrintouts) {
    for (const std::string& power :
         {std::string(),
          std::string("    1      15.0       1.0     100.0     300.0     600.0\n")}) {
        SCOPED_TRACE(power.empty() ? "variable order BDF" : "one-step method");
        const zef1::Deck d = zef1::Deck::from_text(zef_test::one_node_deck("0.5", power), "ONE");
        zef1::TransientOptions o;
        o.implicit = true;
        o.max_step = 1.0E-4;  // six million steps
        zef1::Control c;
        std::atomic<int> calls{0};
        // The run prints at 0 and 600 s only: the progress between them
        // comes from the integrator's steps.
        std::atomic<double> value{-1.0}, fraction{-1.0};
        c.progress = [&](double v, double f) {
            value = v;
            fraction = f;
            ++calls;
            return true;
        };
        zef1::Result r;
        std::atomic<bool> done{false};
        std::thread solving([&] {
            r = d.transient(o, &c);
            done = true;
        });
        while (calls < 3 && !done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c.cancel = true;
        solving.join();
        EXPECT_EQ(r.status, zef1::Status::Cancelled);
        EXPECT_GT(value.load(), 0.0);
        EXPECT_LT(value.load(), 600.0);
        EXPECT_NEAR(fraction.load(), value.load() / 600.0, 1.0E-6);
    }
}

// The Newton steady state sees a cancel inside its iterations, where it
// cannot throw: asked before the solve, it ends at the first heat balance
// with nothing written and the deck still solvable.
TEST(EngineDeck, NewtonSteadyStateCancelled) {
    const zef1::Deck d = zef1::Deck::from_text(fixture("SSLIN.INP"), "SSLIN");
    zef1::SteadyOptions o;
    o.newton = true;
    zef1::Control c;
    c.cancel = true;
    const zef1::Result r = d.steady(o, &c);
    EXPECT_EQ(r.status, zef1::Status::Cancelled);
    EXPECT_EQ(r.message, "cancelled");
    EXPECT_THROW(r.write(::testing::TempDir()), std::logic_error);
    EXPECT_EQ(d.steady(o).status, zef1::Status::Converged);
}

// The Newton steady state calls its progress callback from inside the
// nonlinear solver: false stops it as a cancel does, and the callback's
// exception comes out of the solve.
TEST(EngineDeck, NewtonSteadyStateProgress) {
    const zef1::Deck d = zef1::Deck::from_text(fixture("SSLIN.INP"), "SSLIN");
    zef1::SteadyOptions o;
    o.newton = true;
    std::vector<double> values;
    zef1::Control go;
    go.progress = [&values](double value, double fraction) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
        values.push_back(value);
        return true;
    };
    EXPECT_EQ(d.steady(o, &go).status, zef1::Status::Converged);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 0.0);

    zef1::Control stop;
    stop.progress = [](double, double) { return false; };
    const zef1::Result r = d.steady(o, &stop);
    EXPECT_EQ(r.status, zef1::Status::Cancelled);
    EXPECT_THROW(r.write(::testing::TempDir()), std::logic_error);

    zef1::Control bad;
    bad.progress = [](double, double) -> bool { throw std::runtime_error("from the callback"); };
    EXPECT_THROW(
        {
            try {
                (void)d.steady(o, &bad);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "from the callback");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(d.steady(o).status, zef1::Status::Converged);
}
#endif

// Extra output times add rows between the printouts' rows, which stay as
// they are; a time of a printout, or outside the run, adds none.
TEST(EngineDeck, ExtraOutputTimesAddRowsBetweenThePrintouts) {
    const zef1::Deck d = zef1::Deck::from_text(fixture("TRHTR.INP"), "TRHTR");
    const zef1::Result plain = d.transient();
    ASSERT_GE(plain.times.size(), 3u);
    zef1::TransientOptions o;
    const double between = (plain.times[1] + plain.times[2]) / 2;
    o.times = {plain.times.back() + 1.0, between, plain.times[1], plain.times[0] - 1.0};
    const zef1::Result more = d.transient(o);
    ASSERT_EQ(more.times.size(), plain.times.size() + 1);
    const std::size_t n = plain.nodes.size();
    for (std::size_t k = 0, j = 0; k < more.times.size(); ++k) {
        if (more.times[k] == between) continue;
        SCOPED_TRACE(k);
        EXPECT_EQ(more.times[k], plain.times[j]);
        EXPECT_TRUE(std::equal(plain.temperatures.begin() + static_cast<long>(j * n),
                               plain.temperatures.begin() + static_cast<long>((j + 1) * n),
                               more.temperatures.begin() + static_cast<long>(k * n)));
        ++j;
    }
    EXPECT_EQ(more.times[2], between);
}

TEST(EngineDeck, BadDecksAndBadArguments) {
    try {
        zef1::Deck::from_text(fixture("ERRORS.INP"), "ERRORS");
        ADD_FAILURE() << "a bad deck was taken";
    } catch (const zef1::DeckError& e) {
        ASSERT_FALSE(e.diagnostics().empty());
        EXPECT_EQ(e.diagnostics()[0].file, "ERRORS");
        EXPECT_GT(e.diagnostics()[0].line, 0);
    }
    EXPECT_THROW(zef1::Deck::read_file("/nonexistent/NONE.INP"), zef1::DeckError);
    EXPECT_THROW(zef1::Deck::from_text("", "EMPTY"), zef1::DeckError);
    EXPECT_THROW(zef1::Deck::from_text(fixture("SSLIN.INP"), "A.B"), std::invalid_argument);
    // Columns of a field that is no number.
    try {
        zef1::Deck::from_text(with_field(fixture("SSLIN.INP"), 8, 16, 10, "X"), "BAD");
        ADD_FAILURE() << "a bad field was taken";
    } catch (const zef1::DeckError& e) {
        ASSERT_FALSE(e.diagnostics().empty());
        EXPECT_EQ(e.diagnostics()[0].line, 8);
        EXPECT_EQ(e.diagnostics()[0].first_column, 16);
        EXPECT_EQ(e.diagnostics()[0].last_column, 25);
    }
    zef1::Deck d = zef1::Deck::from_text(fixture("SSLIN.INP"), "SSLIN");
    EXPECT_THROW(d.set_conductor(0, 1.0), std::invalid_argument);
    EXPECT_THROW(d.set_conductor(1000, 1.0), std::invalid_argument);
    EXPECT_THROW(d.set_capacitance(77, 1.0), std::invalid_argument);
    EXPECT_THROW(d.set_capacitance(30, 1.0), std::invalid_argument);  // no-mass
    EXPECT_THROW(d.set_heat_load(99, 1.0), std::invalid_argument);
    EXPECT_THROW(d.set_conductor(1, 1.0e39), std::invalid_argument);
    EXPECT_THROW(d.set_conductor(1, std::nan("")), std::invalid_argument);
    zef1::SteadyOptions bad;
    bad.no_mass_sweeps = -1;
    EXPECT_THROW(d.steady(bad), std::invalid_argument);
    zef1::TransientOptions nan_time;
    nan_time.times = {std::nan("")};
    EXPECT_THROW(zef1::Deck::from_text(fixture("TRHTR.INP"), "TRHTR").transient(nan_time),
                 std::invalid_argument);
    // A steady-state deck the transient reader rejects.
    EXPECT_THROW(d.transient(), zef1::DeckError);
    // An initial temperatures file the deck does not ask for, and one it asks for not given.
    const std::string start = std::string(ZEF_SOURCE_DIR) + "/tests/fixtures/START.TMP";
    EXPECT_THROW(zef1::Deck::from_text(fixture("SSLIN.INP"), "SSLIN", zef1::Limits::Classic, start),
                 std::invalid_argument);
    EXPECT_THROW(zef1::Deck::from_text(fixture("INITT.INP"), "INITT"), zef1::DeckError);
    EXPECT_THROW(zef1::Result().write(::testing::TempDir()), std::logic_error);
}

}  // namespace

// The screen's text as the messages are looked for in it: an escape
// sequence (up to its letter) makes a line end, whatever pieces the bytes
// come in, a sequence cut between two of them included.
TEST(EngineScreen, TextOfThePiecesIsTheTextOfTheWhole) {
    const std::string bytes =
        "\x1b[2J\x1b[01;01H\x1b[7mERROR --> NODE 5\x1b[0m 12.5\x1b[24;02HPress RETURN:\x1b[";
    const std::string want = "\n\n\nERROR --> NODE 5\n 12.5\nPress RETURN:\n";
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        bool in_escape = false;
        std::string text;
        zef::engine::screen_text(std::string_view(bytes).substr(0, cut), in_escape, text);
        zef::engine::screen_text(std::string_view(bytes).substr(cut), in_escape, text);
        EXPECT_EQ(text, want);
        EXPECT_TRUE(in_escape);
    }
}
