// DeckError: a deck or template the reader rejected, with its diagnostics.
#pragma once

#include <pybind11/pybind11.h>

namespace zef::python {

namespace py = pybind11;

// The Python exception class zef1.DeckError.
py::handle deck_error_type();

}  // namespace zef::python
