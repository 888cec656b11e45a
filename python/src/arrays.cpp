// Tables of records as numpy structured arrays, built through numpy itself
// so that text columns are str ("U") fields.
#include "arrays.h"

namespace zef::python {

py::array records(const std::vector<Column>& columns) {
    py::module_ np = py::module_::import("numpy");
    py::list fields;
    for (const Column& c : columns) fields.append(py::make_tuple(c.name, c.type));
    py::ssize_t rows = columns.empty() ? 0 : py::len(columns.front().values);
    py::array table = np.attr("zeros")(rows, np.attr("dtype")(fields));
    for (const Column& c : columns) table[py::str(c.name)] = c.values;
    table.attr("setflags")(py::arg("write") = false);
    return table;
}

}  // namespace zef::python
