// numpy arrays over the engine's vectors and tables of records.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zef::python {

namespace py = pybind11;

// A read-only array of the given shape over data, which owner keeps alive:
// no copy, and no way to change a result through it.
template <class T>
py::array_t<T> view(const std::vector<T>& data, std::vector<py::ssize_t> shape, py::handle owner) {
    py::array_t<T> a(std::move(shape), data.data(), owner);
    py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return a;
}

// One column of a table of records: its name, numpy type ("i4", "f8",
// "U9") and values.
struct Column {
    std::string name;
    std::string type;
    py::object values;
};

// A read-only numpy structured array of the columns, one record a row.
py::array records(const std::vector<Column>& columns);

// The values of one field of every row: an array for a number, a list of
// str for text.
template <class Row, class F>
py::object column_of(const std::vector<Row>& rows, F field) {
    using T = std::decay_t<decltype(field(rows.front()))>;
    if constexpr (std::is_arithmetic_v<T>) {
        py::array_t<T> values(static_cast<py::ssize_t>(rows.size()));
        T* out = values.mutable_data();
        for (const Row& r : rows) *out++ = field(r);
        return values;
    } else {
        py::list values;
        for (const Row& r : rows) values.append(py::str(field(r)));
        return values;
    }
}

}  // namespace zef::python
