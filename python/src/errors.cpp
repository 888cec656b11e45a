// The engine's DeckError raised as zef1.DeckError, a subclass of Exception
// whose .diagnostics lists every diagnostic of the reader (file, line,
// columns, severity, message) and whose text is the engine's summary line,
// then the diagnostics as the command line prints them, "FILE:LINE: error:
// message" one a line.  The
// engine's std::invalid_argument (an unknown node, a bad option) is
// ValueError, and its other failures (a file that cannot be read or
// written) RuntimeError.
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
    std::string message = e.what();
    for (const zef1::Diagnostic& d : e.diagnostics()) {
        diagnostics.append(py::cast(d));
        message += '\n' + text_of(d);
    }
    py::object error = py::reinterpret_borrow<py::object>(deck_error)(text(message));
    error.attr("diagnostics") = diagnostics;
    PyErr_SetObject(deck_error, error.ptr());
}

}  // namespace

py::str text(const std::string& s) {
    PyObject* str = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace");
    if (str == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(str);
}

void bind_errors(py::module_& m) {
    py::class_<zef1::Diagnostic>(m, "Diagnostic",
                                 "One message of the deck reader: where it is and what it says")
        .def_property_readonly("file", [](const zef1::Diagnostic& d) { return text(d.file); })
        .def_readonly("line", &zef1::Diagnostic::line, "1-based line of the deck, 0 for none")
        .def_readonly("first_column", &zef1::Diagnostic::first_column,
                      "1-based first column of the field, 0 for none")
        .def_readonly("last_column", &zef1::Diagnostic::last_column)
        .def_property_readonly("severity",
                               [](const zef1::Diagnostic& d) { return severity_name(d.severity); })
        .def_property_readonly("message", [](const zef1::Diagnostic& d) { return text(d.message); })
        .def("__str__", [](const zef1::Diagnostic& d) { return text(text_of(d)); })
        .def("__repr__", [](const zef1::Diagnostic& d) {
            return "<zef1.Diagnostic " + py::repr(text(text_of(d))).cast<std::string>() + ">";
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
        } catch (const py::builtin_exception&) {
            throw;  // pybind11's own, ValueError from this module among them
        } catch (const std::invalid_argument& e) {
            PyErr_SetObject(PyExc_ValueError, text(e.what()).ptr());
        } catch (const std::runtime_error& e) {
            PyErr_SetObject(PyExc_RuntimeError, text(e.what()).ptr());
        } catch (const std::logic_error& e) {
            PyErr_SetObject(PyExc_RuntimeError, text(e.what()).ptr());
        }
    });
}

}  // namespace zef::python
