// Final temperatures records: five pairs of node number and temperature a
// line, (5(I5,F10.3)), no header and no end marker.  The same layout serves
// the final temperatures file of every run, the initial temperature file a
// deck may name, and the files the steady state comparator reads.
#pragma once

#include <array>
#include <functional>

#include "fortio/units.h"
#include "model/model.h"

namespace zef::model {

inline constexpr const char* kFinFormat = "(5(I5,F10.3))";

// Writes (NODNUM(i), T(i), i = 1..NTOT) in one WRITE, T as it stands; the
// solvers add TABS back first.  A temperature too wide for F10.3 is written
// with fewer decimals or in E form, so the file always reads back.
void write_final_temperatures(fortio::Units& u, int unit, const Model& m);

struct FinPair {
    INTEGER node = 0;
    REAL temp = 0;
};
using FinRecord = std::array<FinPair, 5>;

// Reads one record of five pairs; blank pairs read as node 0.
fortio::ReadStatus read_fin_record(fortio::Units& u, int unit, FinRecord& rec);

// Reads records to the end of the file and hands every pair whose node
// number is not 0 to each, in file order.  Ok at the end of the file; Error
// when a record cannot be read, with the record's number in what.
fortio::ReadStatus read_final_temperatures(fortio::Units& u, int unit,
                                           const std::function<void(INTEGER, REAL)>& each);

}  // namespace zef::model
