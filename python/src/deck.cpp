// Decks and templates.  A Python Deck owns its engine deck with a lock:
// solves and looks share it, setters take it alone, so a value changed in
// one thread never changes under a solve running in another (the setter
// waits for the solve).  Every wait and every solve runs without the GIL.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>
#include <zef1/engine.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "arrays.h"
#include "control.h"
#include "errors.h"
#include "module.h"
#include "result.h"

namespace zef::python {

namespace {

// The lock makes this type impossible to copy, so a second deck is made by wrapping a copy of the
// engine deck in a new PyDeck, which then has a lock of its own.
struct PyDeck {
    explicit PyDeck(zef1::Deck d) : deck(std::move(d)) {}
    zef1::Deck deck;
    // Mutable because solves and looks take the deck as const and still have to lock it.
    mutable std::shared_mutex lock;
};
using SharedDeck = std::shared_ptr<PyDeck>;

// Has no lock, unlike PyDeck: the methods bound below take the template as const and none of them
// sets anything in it.
struct PyTemplate {
    // Takes the part after the last slash; with no slash, npos + 1 wraps to 0 and the whole name
    // stays.
    PyTemplate(zef1::Template t, const std::string& name, zef1::Limits l)
        : tpl(std::move(t)), root(name.substr(name.find_last_of('/') + 1)), limits(l) {
        // Cuts at the first dot, not the last: "cases/plate.v2.txt" gives "plate". A name that
        // starts with a dot, such as ".txt", leaves nothing and becomes CASE.
        root = root.substr(0, root.find('.'));
        if (root.empty()) root = "CASE";
    }
    zef1::Template tpl;
    std::string root;  // of the decks made from text values, as the engine names its own
    // Kept for template_deck(), which has to pass the limits again when it reads a deck from
    // filled-in text.
    zef1::Limits limits;
};

zef1::Limits limits_of(bool large) {
    return large ? zef1::Limits::Large : zef1::Limits::Classic;
}

SharedDeck make_deck(zef1::Deck d) {
    return std::make_shared<PyDeck>(std::move(d));
}

// These names fill a "U9" column, which holds nine characters; "diffusion" uses all nine, and
// numpy would cut a longer name short.
const char* node_kind(zef1::NodeKind k) {
    switch (k) {
        case zef1::NodeKind::Diffusion: return "diffusion";
        case zef1::NodeKind::NoMass: return "no mass";
        case zef1::NodeKind::Boundary: return "boundary";
    }
    // Reached only by a value outside the enumeration. With no default in the switch, a compiler
    // can warn when a new kind is not handled.
    return "";
}

// Bound by the same nine characters as node_kind(); "radiation" fills them.
const char* conductor_kind(zef1::ConductorKind k) {
    switch (k) {
        case zef1::ConductorKind::Linear: return "linear";
        case zef1::ConductorKind::Radiation: return "radiation";
        case zef1::ConductorKind::Flow: return "flow";
    }
    return "";
}

// What look(deck) returns, under the deck's shared lock, without the GIL.
template <class Look>
auto looked_at(const PyDeck& d, Look look) {
    // The GIL goes before the wait for the lock. Waiting with it held could deadlock: a solve
    // holding the lock may need the GIL for its progress hook. On return the locals are destroyed
    // in reverse, so the lock is dropped before the GIL is waited for.
    py::gil_scoped_release nogil;
    std::shared_lock hold(d.lock);
    // The auto return type strips references, so what leaves here is a value of its own and not a
    // view of the unlocked deck. The look itself must not touch Python objects.
    return look(d.deck);
}

// The node list is taken under the lock, and the array is built from it afterwards with the GIL
// and no lock. The array is thus a snapshot: a later set_capacitance() does not show in it.
py::array nodes_of(const PyDeck& d) {
    const auto nodes = looked_at(d, [](const zef1::Deck& deck) { return deck.nodes(); });
    using N = zef1::Node;
    return records(
        {{"number", "i4", column_of(nodes, [](const N& n) { return n.number; })},
         {"kind", "U9", column_of(nodes, [](const N& n) { return node_kind(n.kind); })},
         {"capacitance", "f8", column_of(nodes, [](const N& n) { return n.capacitance; })},
         {"initial", "f8", column_of(nodes, [](const N& n) { return n.initial; })}});
}

// One look supplies the five columns, so the fields of a row belong to the same state of the deck
// even if a setter runs in between.
py::array conductors_of(const PyDeck& d) {
    const auto cs = looked_at(d, [](const zef1::Deck& deck) { return deck.conductors(); });
    using C = zef1::Conductor;
    return records(
        {{"index", "i4", column_of(cs, [](const C& c) { return c.index; })},
         {"node_a", "i4", column_of(cs, [](const C& c) { return c.node_a; })},
         {"node_b", "i4", column_of(cs, [](const C& c) { return c.node_b; })},
         {"kind", "U9", column_of(cs, [](const C& c) { return conductor_kind(c.kind); })},
         {"value", "f8", column_of(cs, [](const C& c) { return c.value; })}});
}

py::array heat_loads_of(const PyDeck& d) {
    const auto hs = looked_at(d, [](const zef1::Deck& deck) { return deck.heat_loads(); });
    using H = zef1::HeatLoad;
    return records({{"index", "i4", column_of(hs, [](const H& h) { return h.index; })},
                    {"node", "i4", column_of(hs, [](const H& h) { return h.node; })},
                    {"value", "f8", column_of(hs, [](const H& h) { return h.value; })}});
}

// A setter of the engine's deck, run under the deck's lock alone.
template <class Set>
auto setter(Set set) {
    // The member pointer is captured by value because the lambda outlives this call. The meaning
    // of which depends on the setter: a 1-based index for conductors and heat loads, a node number
    // for capacitances.
    return [set](PyDeck& d, int which, double value) {
        py::gil_scoped_release nogil;
        // Waits until the solves and looks that share the lock are done. If the engine throws,
        // unwinding drops the lock and then takes the GIL back, so the exception reaches pybind11
        // with the GIL held.
        std::unique_lock hold(d.lock);
        (d.deck.*set)(which, value);
    };
}

// The common path of steady() and transient(): how is the engine's member function, and options is
// of the type that function takes.
template <class Options, class Solve>
SharedResult solve(const PyDeck& d, const Options& options, const py::object& progress, Solve how) {
    // Made before the GIL is released and destroyed after it is taken back, since it owns a
    // reference to the Python callback. It is also made in the thread that solves, as its Ctrl-C
    // check requires.
    SolveControl control(progress);
    zef1::Result r;
    {
        py::gil_scoped_release nogil;
        std::shared_lock hold(d.lock);
        r = (d.deck.*how)(options, control.control());
    }
    // Comes before share(), so an exception caught by the hook is raised in place of returning a
    // result. A callback that merely returned False left no exception, and the result goes on to
    // the caller.
    control.rethrow();
    return share(std::move(r));
}

SharedResult steady(const PyDeck& d, const std::string& solver, int no_mass_sweeps,
                    const py::object& progress) {
    // The solver's name is checked before any lock is taken, so a wrong one raises at once instead
    // of first waiting for a setter.
    zef1::SteadyOptions o;
    if (solver == "newton")
        o.newton = true;
    else if (solver != "classic")
        throw py::value_error("solver must be \"classic\" or \"newton\", not \"" + solver + "\"");
    o.no_mass_sweeps = no_mass_sweeps;
    return solve(d, o, progress, &zef1::Deck::steady);
}

// rtol and atol: None for the method's defaults; max_step: None for no limit.
double positive_or(const py::object& v, const char* name, double otherwise) {
    // The fallback is returned unchecked; that is how -1 and 0, which the test below would refuse
    // from a caller, reach the options.
    if (v.is_none()) return otherwise;
    // In Python bool is a kind of int, so without its own test True would pass as 1.0.
    if (!PyNumber_Check(v.ptr()) || py::isinstance<py::bool_>(v))
        throw py::type_error(std::string(name) + " must be a number or None");
    const double x = py::float_(v);
    // Written as !(x > 0) so that NaN, for which every comparison is false, is refused along with
    // zero and negative values; HUGE_VAL refuses infinity.
    if (!(x > 0) || x == HUGE_VAL)
        throw py::value_error(std::string(name) + " must be a positive finite number, not " +
                              py::repr(v).cast<std::string>());
    return x;
}

SharedResult transient(const PyDeck& d, const std::string& method, const py::object& rtol,
                       const py::object& atol, const py::object& max_step,
                       const std::vector<double>& times, int no_mass_sweeps,
                       const py::object& progress) {
    zef1::TransientOptions o;
    if (method == "implicit")
        o.implicit = true;
    else if (method != "explicit")
        throw py::value_error("method must be \"explicit\" or \"implicit\", not \"" + method +
                              "\"");
    o.rtol = positive_or(rtol, "rtol", -1);
    o.atol = positive_or(atol, "atol", -1);
    o.max_step = positive_or(max_step, "max_step", 0);
    // Only finiteness is tested here; the order of the times and repeated ones are passed on as
    // given.
    for (double t : times)
        if (!std::isfinite(t)) throw py::value_error("times must be finite");
    o.times = times;
    o.no_mass_sweeps = no_mass_sweeps;
    return solve(d, o, progress, &zef1::Deck::transient);
}

// Template values: numbers go to the engine as numbers, which it writes to
// fit each field; once one value is text (as a table of cases holds it),
// all go as text, written as they are.
struct Values {
    // Tells which of the two maps is filled; the other stays empty, so it has to be read first.
    bool text = false;
    std::map<std::string, std::string> strings;
    std::map<std::string, double> numbers;
};

// Needs the GIL. The result holds only C++ strings and numbers, so callers can release the GIL
// before they use it.
Values values_of(const py::args& args, const py::kwargs& kwargs) {
    if (args.size() > 1) throw py::type_error("give the values as one mapping or as keywords");
    py::dict given;
    if (args.size() == 1) given = py::dict(args[0]);
    for (auto item : kwargs) given[item.first] = item.second;
    Values v;
    // This pass must finish before a map is filled, because the last value may be the one that is
    // text. With Q=5.0 and G="1.2" both go as strings, "5.0" and "1.2".
    for (auto item : given) {
        if (py::isinstance<py::bool_>(item.second))
            throw py::value_error("the value of " + py::str(item.first).cast<std::string>() +
                                  " is a bool, not a number");
        v.text = v.text || py::isinstance<py::str>(item.second);
    }
    for (auto item : given) {
        const std::string name = py::str(item.first);
        if (v.text)
            v.strings[name] = py::str(item.second);
        else
            v.numbers[name] = item.second.cast<double>();
    }
    return v;
}

py::str template_text(const PyTemplate& t, const py::args& args, const py::kwargs& kwargs) {
    // Converted while the GIL is held; the block below then works on C++ data alone.
    const Values v = values_of(args, kwargs);
    std::string deck;
    {
        py::gil_scoped_release nogil;
        deck = v.text ? t.tpl.text(v.strings) : t.tpl.text(v.numbers);
    }
    return text(deck);
}

// Text values are filled into the template's text, which is then read as a deck under the stored
// root and limits; numbers go straight to the engine's own template call.
SharedDeck template_deck(const PyTemplate& t, const py::args& args, const py::kwargs& kwargs) {
    const Values v = values_of(args, kwargs);
    // Stays released to the end of the function: a shared pointer to a PyDeck involves no Python
    // object, and pybind11 wraps it after the return.
    py::gil_scoped_release nogil;
    if (v.text) return make_deck(zef1::Deck::from_text(t.tpl.text(v.strings), t.root, t.limits));
    return make_deck(t.tpl.deck(v.numbers));
}

}  // namespace

void bind_deck(py::module_& m) {
    py::class_<PyDeck, SharedDeck>(m, "Deck", "A thermal network deck, read and ready to solve")
        .def_static(
            "from_text",
            [](const std::string& text, const std::string& name, bool large,
               const py::object& init) {
                // The path comes from a Python object, so it is worked out before the GIL is
                // released.
                const std::string init_file = init.is_none() ? "" : path_of(init);
                py::gil_scoped_release nogil;
                return make_deck(zef1::Deck::from_text(text, name, limits_of(large), init_file));
            },
            py::arg("text"), py::arg("name") = "DECK", py::kw_only(), py::arg("large") = false,
            py::arg("init") = py::none(),
            "Read a deck from its text; name is the file name its diagnostics give, init the "
            "initial temperatures file of a deck that asks for one")
        .def_property_readonly(
            "name", [](const PyDeck& d) { return text(d.deck.name()); }, "The deck's root name")
        .def("__repr__",
             [](const PyDeck& d) {
                 // Builds a std::string, not a Python one, because the look runs without the GIL;
                 // the conversion follows once the GIL is back.
                 const std::string line = looked_at(d, [](const zef1::Deck& deck) {
                     return "<zef1.Deck " + deck.name() + ": " +
                            std::to_string(deck.nodes().size()) + " nodes, " +
                            std::to_string(deck.conductors().size()) + " conductors>";
                 });
                 return text(line);
             })
        .def_property_readonly("nodes", &nodes_of,
                               "The nodes: structured array of number, kind, capacitance, initial")
        .def_property_readonly(
            "conductors", &conductors_of,
            "The conductors, in deck order: structured array of index, node_a, node_b, kind, value")
        .def_property_readonly(
            "heat_loads", &heat_loads_of,
            "The heat loads, in deck order: structured array of index, node, value")
        .def("set_conductor", setter(&zef1::Deck::set_conductor), py::arg("index"),
             py::arg("value"), "Set the value of the conductor of that index (1-based, deck order)")
        .def("set_capacitance", setter(&zef1::Deck::set_capacitance), py::arg("node"),
             py::arg("value"), "Set the capacitance of the node of that number")
        .def("set_heat_load", setter(&zef1::Deck::set_heat_load), py::arg("index"),
             py::arg("value"), "Set the value of the heat load of that index (1-based, deck order)")
        .def("steady", &steady, py::kw_only(), py::arg("solver") = "classic",
             py::arg("no_mass_sweeps") = 0, py::arg("progress") = py::none(),
             "Solve the steady state; solver is \"classic\" or \"newton\"")
        .def("transient", &transient, py::kw_only(), py::arg("method") = "explicit",
             py::arg("rtol") = py::none(), py::arg("atol") = py::none(),
             py::arg("max_step") = py::none(), py::arg("times") = std::vector<double>{},
             py::arg("no_mass_sweeps") = 0, py::arg("progress") = py::none(),
             "Solve the transient; method is \"explicit\" or \"implicit\"")
        .def(
            "copy",
            [](const PyDeck& d) {
                // The engine deck is copied under the shared lock, so no setter can change it
                // halfway. The new PyDeck has its own lock, and setting a value in the copy does
                // not wait for solves of the original.
                return looked_at(d, [](const zef1::Deck& deck) { return make_deck(deck); });
            },
            "An independent copy of the deck")
        .def("__copy__", [](py::object self) { return self.attr("copy")(); })
        .def("__deepcopy__", [](py::object self, py::object) { return self.attr("copy")(); });

    m.def(
        "read_deck",
        [](const py::object& path, bool large, const py::object& init) {
            // Both paths become C++ strings first, so that the file can be read without the GIL
            // while other Python threads run.
            const std::string file = path_of(path);
            const std::string init_file = init.is_none() ? "" : path_of(init);
            py::gil_scoped_release nogil;
            return make_deck(zef1::Deck::read_file(file, limits_of(large), init_file));
        },
        py::arg("path"), py::kw_only(), py::arg("large") = false, py::arg("init") = py::none(),
        "Read a deck file; large=True for the large limits, init the initial temperatures file "
        "of a deck that asks for one");

    py::class_<PyTemplate>(m, "Template", "A template deck: a deck with {NAME} placeholders")
        .def(py::init([](const py::object& path, bool large) {
                 const std::string file = path_of(path);
                 py::gil_scoped_release nogil;
                 // The path serves twice: the engine opens it, and the constructor takes the root
                 // from it, so "decks/plate.tpl" gives decks named "plate".
                 return PyTemplate{zef1::Template::read_file(file, limits_of(large)), file,
                                   limits_of(large)};
             }),
             py::arg("path"), py::kw_only(), py::arg("large") = false)
        .def_static(
            "from_text",
            [](const std::string& text, const std::string& name, bool large) {
                py::gil_scoped_release nogil;
                // The name plays the part of the path here; the default has neither slash nor dot,
                // so the root is TEMPLATE itself.
                return PyTemplate{zef1::Template::from_text(text, name, limits_of(large)), name,
                                  limits_of(large)};
            },
            py::arg("text"), py::arg("name") = "TEMPLATE", py::kw_only(), py::arg("large") = false)
        .def_property_readonly(
            "names", [](const PyTemplate& t) { return t.tpl.names(); }, "The placeholders")
        .def("text", &template_text,
             "The deck text of these values: text(Q=5.0, G=1.2) or text({\"Q\": \"5\"})")
        .def("deck", &template_deck, "The deck of these values: deck(Q=5.0, G=1.2) or deck({...})");
}

}  // namespace zef::python
