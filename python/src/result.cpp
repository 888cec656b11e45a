// Results: the status as the command line's exit statuses name it, the
// arrays as read-only numpy views (temperatures times x nodes), the classic
// files written on request, and the result files read back.
#include "result.h"

#include <pybind11/numpy.h>

#include <string>

#include "arrays.h"
#include "errors.h"
#include "module.h"

namespace zef::python {

namespace {

// The statuses that bind_result turns into members of zef1.Status. One left out here would make
// reading .status raise ValueError, since the enum has no member of that number.
constexpr zef1::Status kStatuses[] = {zef1::Status::Converged, zef1::Status::Rejected,
                                      zef1::Status::CannotGoOn, zef1::Status::NotConverged,
                                      zef1::Status::Cancelled};

// These names serve both as the member names of zef1.Status and in the repr, so changing one
// changes the Python interface.
const char* status_name(zef1::Status s) {
    switch (s) {
        case zef1::Status::Converged: return "CONVERGED";
        case zef1::Status::Rejected: return "REJECTED";
        case zef1::Status::CannotGoOn: return "CANNOT_GO_ON";
        case zef1::Status::NotConverged: return "NOT_CONVERGED";
        case zef1::Status::Cancelled: return "CANCELLED";
    }
    // Reached only by a value outside the cases above. With no default label, the compiler can
    // warn when an enumerator has no case.
    return "UNKNOWN";
}

// zef1.Status, made once and kept for the life of the process.
py::handle status_type;

// Only adds an s: "1 node", but "0 nodes" and "2 nodes".
std::string plural(std::size_t n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

// Reads like "<zef1.Result CONVERGED, 12 nodes, 1 time, 8 iterations>", with a message, if there
// is one, after a colon before the closing bracket. The binding passes it through text(), so odd
// bytes in the message cannot make repr fail.
std::string repr(const zef1::Result& r) {
    std::string line = "<zef1.Result " + std::string(status_name(r.status)) + ", " +
                       plural(r.nodes.size(), "node") + ", " + plural(r.times.size(), "time") +
                       ", " + plural(static_cast<std::size_t>(r.iterations), "iteration");
    if (!r.message.empty()) line += ": " + r.message;
    return line + ">";
}

// Makes the getter of a one-dimensional array from a pointer to the member. The getter takes the
// Python object instead of a Result reference because view needs self as well: the array looks
// into the vector's memory, so the Result has to outlive it.
template <class T>
auto array_of(std::vector<T> zef1::Result::*member) {
    return [member](py::object self) {
        const zef1::Result& r = *self.cast<SharedResult>();
        const std::vector<T>& data = r.*member;
        return view(data, {static_cast<py::ssize_t>(data.size())}, self);
    };
}

// The path is converted first because path_of calls Python; only the reading itself runs without
// the GIL. The result becomes a Python object after the return, when the GIL is held again.
SharedResult read_with(zef1::Result (*reader)(const std::string&), const py::object& path) {
    const std::string file = path_of(path);
    py::gil_scoped_release nogil;
    return share(reader(file));
}

}  // namespace

// os.fsdecode takes str, bytes and path objects such as pathlib.Path, and raises TypeError for
// anything else. The GIL must be held.
std::string path_of(const py::object& path) {
    py::object p = py::module_::import("os").attr("fsdecode")(path);
    return p.cast<std::string>();
}

void bind_result(py::module_& m) {
    // An IntEnum, so that a status compares equal to its exit status.
    py::list members;
    for (zef1::Status st : kStatuses)
        members.append(py::make_tuple(status_name(st), static_cast<int>(st)));
    // The module argument makes the enum report itself as zef1.Status, which pickling uses to find
    // it. release() gives the reference to the plain handle, which never drops it, so no
    // destructor touches Python after the interpreter has shut down.
    status_type = py::module_::import("enum")
                      .attr("IntEnum")("Status", members, py::arg("module") = "zef1")
                      .release();
    status_type.attr("__doc__") = "How a solve ended, numbered as zef1's exit statuses";
    m.attr("Status") = status_type;

    // The SharedResult holder is what lets the array getters cast self back to a shared pointer.
    // The status getter looks up the enum by number and so returns the existing member, not a new
    // object.
    py::class_<zef1::Result, SharedResult>(m, "Result", "The result of a solve")
        .def_property_readonly(
            "status", [](const zef1::Result& r) { return status_type(static_cast<int>(r.status)); })
        .def_property_readonly("message", [](const zef1::Result& r) { return text(r.message); })
        .def_property_readonly(
            "unsolvable_node", [](const zef1::Result& r) { return r.unsolvable_node; },
            "The node the network could not be solved at (0: none)")
        .def_property_readonly(
            "iterations", [](const zef1::Result& r) { return r.iterations; },
            "Steady iterations, or transient steps")
        .def_property_readonly("nodes", array_of(&zef1::Result::nodes),
                               "Node numbers, in the deck's order")
        .def_property_readonly("times", array_of(&zef1::Result::times),
                               "Output times (one entry for a steady state)")
        .def_property_readonly(
            "temperatures",
            [](py::object self) {
                // The temperatures are one flat vector, so their shape comes from the other two: 3
                // times and 5 nodes need 15 values. array_of would give a single dimension.
                const zef1::Result& r = *self.cast<SharedResult>();
                return view(r.temperatures,
                            {static_cast<py::ssize_t>(r.times.size()),
                             static_cast<py::ssize_t>(r.nodes.size())},
                            self);
            },
            "Temperatures, times x nodes")
        .def_property_readonly("heat_flows", array_of(&zef1::Result::heat_flows),
                               "The heat flow through each conductor at the end (W)")
        .def_property_readonly("balance", array_of(&zef1::Result::balance),
                               "Each node's net heat in at the end (W)")
        .def(
            "write",
            [](const zef1::Result& r, const py::object& folder, const std::string& root) {
                // Converted before the GIL is released, as path_of runs Python code.
                const std::string path = path_of(folder);
                py::gil_scoped_release nogil;
                r.write(path, root);
            },
            py::arg("folder"), py::arg("root") = "",
            "Write the classic files of the solve (listing, final temperatures, plot file) "
            "into folder, as zef1 steady or zef1 transient writes them")
        .def(
            "to_dataframe",
            [](py::object self) {
                // Imported at the call and not when the module loads, so a failing import shows up
                // only for those who ask for a frame.
                return py::module_::import("zef1._frames").attr("result_frame")(self);
            },
            "The temperatures as a pandas DataFrame: a row per time, a column per node")
        .def("__repr__", [](const zef1::Result& r) { return text(repr(r)); });

    // Both readers return the same Result class as a solve, so the arrays, repr and write are
    // there for a file read back too.
    m.def(
        "read_plot", [](const py::object& path) { return read_with(&zef1::read_plot, path); },
        py::arg("path"), "Read a plot file (.PLT) into a Result");
    m.def(
        "read_fin", [](const py::object& path) { return read_with(&zef1::read_fin, path); },
        py::arg("path"), "Read a final temperatures file (.FIN) into a Result");
}

}  // namespace zef::python
