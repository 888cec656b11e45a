// The pieces of the module _zef1, each binding one part of the engine.
#pragma once

#include <pybind11/pybind11.h>

namespace zef::python {

namespace py = pybind11;

void bind_errors(py::module_& m);
void bind_result(py::module_& m);
void bind_deck(py::module_& m);
void bind_fit(py::module_& m);  // where the build has model correlation
void record_main_thread();

}  // namespace zef::python
