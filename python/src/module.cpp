// The compiled core of the Python package zef1: decks, templates, solves
// and results of the engine.  The package's __init__ re-exports it with its
// pure-Python parts.
#include "module.h"

PYBIND11_MODULE(_zef1, m) {
    m.doc() = "The zef1 thermal network engine: decks, templates, solves and their results";
    zef::python::record_main_thread();
    zef::python::bind_errors(m);
    zef::python::bind_result(m);
    zef::python::bind_deck(m);
#if ZEF_PYTHON_FIT
    zef::python::bind_fit(m);
#endif
}
