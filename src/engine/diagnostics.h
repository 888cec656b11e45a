// Diagnostics of the deck reader, as data and as the command line prints them.
//
// The watch follows the deck record by record: every read of the reader
// moves it on by the records its format and list take (format reversion
// starts a new record), so an error the reader lists is reported against
// the record read last, as "DECK:LINE: error: message" on standard error.
// A check made at the end of a block (a conductor that joins two boundary
// nodes, or a node to itself) is reported against the block's record that
// holds that pair of nodes; a node number not found, at the block's record
// that holds it; an isolated node, at its node record.  A read that fails is
// located by reading the same fields again from the deck's text: the record
// and the columns of the first field that is not a number, or the record the
// deck ends before, with a note naming the block being read.
//
// Besides what the listing holds, the watch warns of what is legal but
// almost always a typing slip (see check_record); with strict, those are
// errors.  Each finding is kept, and printed as it is made when a stream is
// given.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "export/sweep.h"
#include "model/zef.h"

namespace zef::engine {

// "FILE:LINE: kind: message", or "FILE: kind: message" without a line.
void diagnostic(std::ostream& err, const std::string& file, int line, const char* kind,
                const std::string& message);

// The lines of a text file as the file units read them (CR LF as LF, a DOS
// end-of-file byte ends it); false when it cannot be read.
bool read_lines(const std::string& path, std::vector<std::string>& lines);
// The same of a text.
std::vector<std::string> lines_of_text(std::string text);

// One finding on the deck: its line (0 for none), the columns of the field
// (0 when not known), "error", "warning" or "note", and the message.
struct Finding {
    int line = 0;
    int first_column = 0, last_column = 0;
    const char* kind = "error";
    std::string message;
};

class DeckDiagnostics : public DeckWatch {
public:
    DeckDiagnostics(std::string file, std::vector<std::string> lines, std::ostream* err = nullptr)
        : file_(std::move(file)), lines_(std::move(lines)), err_(err) {}

    void read(std::string_view format, std::size_t items,
              const fortio::ReadStatus& status) override;
    void listed(const std::vector<std::string>& records) override;

    // Warnings become errors.
    void set_strict(bool strict) { strict_ = strict; }
    // Warns of each boundary node of the model the reader built that no
    // conductor reaches (an active one is the reader's ISOLATED error).
    void unreached(const model::Model& m);

    int errors() const { return errors_; }
    int warnings() const { return warnings_; }
    bool read_failed() const { return read_failed_; }
    int record() const { return record_; }
    const std::vector<Finding>& findings() const { return findings_; }

private:
    std::string file_;
    std::vector<std::string> lines_;
    std::ostream* err_;
    std::vector<Finding> findings_;
    void report(int line, const char* kind, const std::string& message, int first_column = 0,
                int last_column = 0);
    int located(const std::string& message);
    int number_at(long number);
    int records_of(std::string_view format, std::size_t items);
    std::string text_of(int index, const exporter::DeckField& f) const;
    void check_record(int index, std::string_view format,
                      const std::vector<exporter::DeckField>& fields);
    void warn(int index, const std::string& message);
    void note_block(int index);

    // The records a read spans, by its format's text and number of items: a
    // deck is read with a few dozen formats, most of them many times over.
    struct Span {
        std::string format;
        std::size_t items;
        int records;
        std::vector<exporter::DeckField> fields;
    };
    std::vector<Span> spans_;
    std::size_t last_span_ = 0;
    // For each record read, its read's span and its place in that read.
    struct RecordRead {
        std::size_t span;
        int offset;
    };
    std::vector<RecordRead> reads_;
    int block_ = 0;  // the blocks ended so far: the block being read
    // The node block's records by node number, without sign: each record's
    // index and its kind (0 diffusion, 1 no-mass, 2 boundary), which orders
    // the nodes the reader builds.
    struct NodeRecord {
        int index;
        int kind;
    };
    std::unordered_map<long, std::vector<NodeRecord>> node_records_;
    int isolated_record(long number) const;
    // Occurrences of node numbers already named in the block searched.
    std::map<long, int> named_;
    int named_block_ = -1;
    bool strict_ = false;

    int record_ = 0;       // records of the deck read so far
    int block_start_ = 0;  // the first record after the last end-of-block record
    int ended_block_ = 0;  // the first record of the block that record ended
    bool at_end_ = false;  // the last record read ended a block
    int errors_ = 0;
    int warnings_ = 0;
    bool read_failed_ = false;
};

}  // namespace zef::engine
