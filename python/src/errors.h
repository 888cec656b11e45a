// The engine's exceptions and text in Python.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace zef::python {

namespace py = pybind11;

// Text of the engine as str: a deck's bytes that are not UTF-8 (a name in
// code page 437, say) come out as U+FFFD instead of failing.
py::str text(const std::string& s);

}  // namespace zef::python
