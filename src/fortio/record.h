// The record writer and the record reader: the interpreter of format
// programs over I/O lists.
//
// Writing builds whole records; a slash or format reversion ends one and
// starts the next, and the record in progress at the end is always emitted,
// so (/,' X') gives an empty record and then " X".  Processing stops at the
// first data descriptor, or the end of the format, met with the list
// exhausted; literals, nX and slashes before that point are carried out.
// nX writes n blanks.
//
// Reading takes one record at the start and one more at every slash or
// reversion.  A record shorter than the format reads as if padded with
// blanks; the rest of the last record is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fortio/format.h"
#include "fortio/list.h"

namespace zef::fortio {

// Result of a read.  Error carries a short description for the listing of
// a program fault or for the console layer; the data's own faults are
// reported by the caller in its own words.
struct ReadStatus {
    enum Code { Ok, End, Error };
    Code code = Ok;
    std::string what;

    bool ok() const { return code == Ok; }
    bool end() const { return code == End; }
    bool error() const { return code == Error; }
};

std::vector<std::string> write_records(const Program& p, const OutList& list);

// The records of one write in one buffer, each followed by a line end
// (as a disk file stores them); ends[k] is where record k's line end is.
struct Records {
    std::string text;
    std::vector<std::size_t> ends;

    std::size_t size() const { return ends.size(); }
    std::string_view record(std::size_t k) const {
        const std::size_t from = k == 0 ? 0 : ends[k - 1] + 1;
        return std::string_view(text).substr(from, ends[k] - from);
    }
};

// The records of p over items, written into out (emptied first); the same
// records as write_records makes.
void write_items(const Program& p, const std::vector<Item>& items, Records& out);

class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual std::optional<std::string> next() = 0;
    // The next record into rec, whose storage is reused; false at the end.
    virtual bool next_into(std::string& rec) {
        auto r = next();
        if (!r) return false;
        rec = std::move(*r);
        return true;
    }
};

ReadStatus read_records(const Program& p, InList& list, RecordSource& src);

// List-directed input of one integer: blank records are passed over, the
// first value (ending at a blank, comma or slash) must be an integer.
ReadStatus read_list_int(std::int32_t& v, RecordSource& src);

}  // namespace zef::fortio
