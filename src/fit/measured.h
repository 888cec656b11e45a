// Measured temperatures for a correlation: a CSV table (RFC 4180) with a
// header naming its columns, in any order.
//
//   steady:     node,temperature[,sigma]
//   transient:  time,node,temperature[,sigma]
//
// sigma is the sensor's standard uncertainty in degrees, 1 when the column
// is not there.  Every fault is reported with the CSV line it is on
// (0 for the file as a whole), before any model is solved: a missing or
// unknown column, a number that is not one, a node number out of range, a
// sigma that is not positive, a row given twice (the same node, at the
// same time).  Whether each node is in the deck and each time in the run
// is checked against the model (check_measured).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zef::fit {

struct Measurement {
    double time = 0.0;  // 0 in a steady table
    int node = 0;
    double temperature = 0.0;
    double sigma = 1.0;
    int line = 0;  // the CSV line of the row
};

struct MeasuredError {
    int line = 0;  // 0: the whole file
    std::string why;
};

// The rows of text; false with the fault in e.
bool read_measured(std::string_view text, bool transient, std::vector<Measurement>& rows,
                   MeasuredError& e);

// Every row's node is one of nodes and every time within the run's first
// and last output times (transient); false with the first row that is not.
bool check_measured(const std::vector<Measurement>& rows, const std::vector<int>& nodes,
                    bool transient, double first, double last, MeasuredError& e);

// A number as a CSV field or an option gives it: blanks around it ignored,
// finite, nothing after it.
bool parse_number(std::string_view text, double& value);

}  // namespace zef::fit
