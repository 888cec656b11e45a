// zef1.Result: the engine's result of a solve, or of a result file read
// back, with numpy views of its arrays.
#pragma once

#include <pybind11/pybind11.h>
#include <zef1/engine.h>

#include <memory>

namespace zef::python {

namespace py = pybind11;

// A result never changes once made: the arrays handed out are views of it.
using SharedResult = std::shared_ptr<zef1::Result>;

inline SharedResult share(zef1::Result&& r) {
    return std::make_shared<zef1::Result>(std::move(r));
}

// A file path from str, bytes or os.PathLike.
std::string path_of(const py::object& path);

}  // namespace zef::python
