// The engine's DeckError raised as zef1.DeckError, a subclass of Exception
// whose .diagnostics lists every diagnostic of the reader (file, line,
// columns, severity, message) and whose text is the engine's summary line,
// then the diagnostics as the command line prints them, "FILE:LINE: error:
// message" one a line.  The
// engine's std::invalid_argument (an unknown node, a bad option) is
// pybind11's ValueError already.
#include "errors.h"

#include <zef1/engine.h>

#include <sstream>
#include <string>

#include "module.h"

namespace zef::python {

namespace {

PyObject* deck_error = nullptr;

const char* severity_name(zef1::Severity s) {
    switch (s) {
        case zef1::Severity::Error: return "error";
        case zef1::Severity::Warning: return "warning";
        case zef1::Severity::Note: return "note";
    }
    return "error";
}

std::string text_of(const zef1::Diagnostic& d) {
    std::ostringstream out;
    out << d.file << ':';
    if (d.line > 0) out << d.line << ':';
    out << ' ' << severity_name(d.severity) << ": " << d.message;
    return out.str();
}

void raise_deck_error(const zef1::DeckError& e) {
    py::list diagnostics;
    std::string text = e.what();
    for (const zef1::Diagnostic& d : e.diagnostics()) {
        diagnostics.append(py::cast(d));
        text += '\n' + text_of(d);
    }
    py::object error = py::reinterpret_borrow<py::object>(deck_error)(text);
    error.attr("diagnostics") = diagnostics;
    PyErr_SetObject(deck_error, error.ptr());
}

}  // namespace

py::handle deck_error_type() {
    return deck_error;
}

void bind_errors(py::module_& m) {
    py::class_<zef1::Diagnostic>(m, "Diagnostic",
                                 "One message of the deck reader: where it is and what it says")
        .def_readonly("file", &zef1::Diagnostic::file)
        .def_readonly("line", &zef1::Diagnostic::line, "1-based line of the deck, 0 for none")
        .def_readonly("first_column", &zef1::Diagnostic::first_column,
                      "1-based first column of the field, 0 for none")
        .def_readonly("last_column", &zef1::Diagnostic::last_column)
        .def_property_readonly("severity",
                               [](const zef1::Diagnostic& d) { return severity_name(d.severity); })
        .def_readonly("message", &zef1::Diagnostic::message)
        .def("__str__", &text_of)
        .def("__repr__", [](const zef1::Diagnostic& d) {
            return "<zef1.Diagnostic " + py::repr(py::str(text_of(d))).cast<std::string>() + ">";
        });

    deck_error = PyErr_NewExceptionWithDoc(
        "zef1.DeckError",
        "A deck or template the reader rejected; .diagnostics lists its diagnostics.", nullptr,
        nullptr);
    if (deck_error == nullptr) throw py::error_already_set();
    m.add_object("DeckError", py::handle(deck_error));

    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const zef1::DeckError& e) {
            raise_deck_error(e);
        }
    });
}

}  // namespace zef::python
