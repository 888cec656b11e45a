// File units.
//
// Units 0 to 10.  Units 0 and 5 are the console: records written to them
// pass through the carriage-control rule (the first character decides what
// comes before the rest of the record, and is not shown) and go to the
// terminal; answers are read from it line by line.  Every other unit is
// connected to a disk file by open(), which returns an I/O status: 0 when the
// file is open, 20 when it does not exist, the system's error number for
// other failures.  A unit is closed before it is opened again; closing a
// closed unit is harmless.  Disk records are stored one line each, first
// character included.
//
// Reading treats CR LF like LF and a DOS end-of-file byte (26) as the end of
// the file.  An existing file that is not found by its exact name is found
// by a case-insensitive match of its name in its folder; a file written
// always gets exactly the name given.
//
// A file opened for writing is written under a temporary name in its
// folder (".NAME.zef1-part") and takes the place of the old file only when
// the unit is closed: a run that fails, stops or is interrupted discards it
// and leaves the earlier file exactly as it was.  The listing of a run is
// the one file written in place (Writing::InPlace): it is the report of the
// run, failed or not.  Each file being written is locked (flock) for the
// time it is open; a second program that finds it locked gets kLocked.
//
// A record longer than kMaxRecord bytes is a read error of that record,
// read in bounded memory; the unit then reads as ended.
//
// A write that fails, at the record or when the file is closed, stops the
// program (ProgramStop) with a message naming the failure, the unit and the
// file.  At the end of console input an answer that the dialogue ignores
// reads as a blank line (read_or_blank); any other console read stops the
// program cleanly, so a scripted session can never hang.
#pragma once

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fortio/format.h"
#include "fortio/list.h"
#include "fortio/record.h"

namespace zef::fortio {

// The end of the program from anywhere inside it: main closes every unit,
// shows the message (when there is one) and exits with the status.
class ProgramStop : public std::runtime_error {
public:
    ProgramStop(int status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Exit status of the stops the program knows.
inline constexpr int kStopFatal = 1;       // a condition that ends the program
inline constexpr int kStopIoFailure = 2;   // a file could not be written
inline constexpr int kStopEndOfInput = 3;  // the console input ended at a question
// A signal that ends the program: 128 + its number (130 for Ctrl-C).
inline constexpr int kStopSignalBase = 128;

// Set by the signal handlers; the units and the console check it at every
// record and answer and end the program when it is set.
void note_signal(int signo);
int pending_signal();
// How many signals have been noted so far: a second one asks harder.
int signals_noted();
// Throws ProgramStop for a pending signal.
void stop_if_signalled();

// The screen and keyboard as the units see them.
class Terminal {
public:
    virtual ~Terminal() = default;
    // Screen bytes, text in code page 437.
    virtual void put(std::string_view bytes) = 0;
    // One typed line without its line end; nothing at the end of input.
    virtual std::optional<std::string> get_line() = 0;
};

enum class Status { Old, New, Unknown, Replace };
// How a file opened for writing reaches its name: complete on close, or
// record by record (the listing).
enum class Writing { Complete, InPlace };

inline constexpr int kMaxUnit = 10;
inline constexpr int kNotFound = 20;
// The open status of a file that another program is writing.
inline constexpr int kLocked = EWOULDBLOCK;
inline constexpr std::size_t kMaxRecord = 65536;
// The buffer of a disk unit: a listing or a deck goes to and from the
// system in pieces of this size, not of the C library's default page.
inline constexpr std::size_t kUnitBuffer = 65536;

// The bytes a console record makes on the screen, alone or added to out.
std::string carriage(std::string_view record);
void append_carriage(std::string& out, std::string_view record);

// Files held in memory instead of on the disk, by the names the units are
// opened with (trailing blanks cut): a program that runs a deck without a
// folder of its own gives them to its Units.  With keep false what is
// written is dropped before it is even formatted.
struct MemoryFiles {
    std::map<std::string, std::string, std::less<>> files;
    bool keep = true;
};

class Units {
public:
    explicit Units(Terminal& t) : term_(t) {}
    // Units whose disk files are the ones in memory given (kept by the
    // caller for as long as these units live).
    Units(Terminal& t, MemoryFiles& memory) : term_(t), memory_(&memory) {}
    // The folder relative names are taken from from now on, in place of
    // the program's current one (several runs of one program, each in a
    // folder of its own); empty for the current folder.
    void set_folder(std::string folder) { folder_ = std::move(folder); }
    ~Units();
    Units(const Units&) = delete;
    Units& operator=(const Units&) = delete;

    // Opens a disk unit; Old reads an existing file, the others create or
    // replace it for writing.  Trailing blanks of the name do not count.
    int open(int unit, std::string_view name, Status status, Writing how = Writing::Complete);
    // Closes a disk unit; a file written Complete takes its name now.  A
    // failed flush or rename stops the program.
    void close(int unit);
    // Closes a disk unit without keeping what was written to it: the file
    // it would have replaced stays as it was.  A listing is kept.
    void discard(int unit);
    // Closes every disk unit; returns the first failure's message, if any,
    // instead of stopping (used on the way out of the program).
    std::string close_all();
    // On the way out of a program that stops: closes every disk unit,
    // discarding the files not yet complete (the listing is kept).
    std::string discard_all();
    // From now on the files of the run take their names together: a file
    // written Complete and closed keeps its temporary name (and its lock)
    // until close_all, which renames them all only when every unit,
    // the listing too, has been written and closed without a failure;
    // after any failure, and in discard_all, none replaces an earlier file.
    void write_together() { together_ = true; }

    bool is_open(int unit) const;
    // True when what is written to the unit is dropped before it is
    // formatted (a disk file of memory files that are not kept): a writer
    // need not gather its items.
    bool drops(int unit) const { return memory_ != nullptr && !memory_->keep && !is_console(unit); }
    // The path a unit is connected to ("" when closed): the file's own
    // name, also while it is written under its temporary name.
    const std::string& path(int unit) const;
    // True when the unit is connected to the same file as path.
    bool is_file(int unit, std::string_view path) const;

    template <class... A>
    void write(int unit, FormatText fmt, const A&... a) {
        ItemList l(items_);
        (l.add(a), ...);
        write_items(unit, fmt);
    }
    void write_list(int unit, FormatText fmt, const OutList& l);

    template <class... A>
    ReadStatus read(int unit, FormatText fmt, A&&... a) {
        InList l;
        l.items.reserve(sizeof...(A));
        (l.add(a), ...);
        return read_list(unit, fmt, l, false);
    }
    // A console answer whose content is ignored, or that means "no choice"
    // when it is blank: at the end of console input it reads a blank line.
    template <class... A>
    ReadStatus read_or_blank(int unit, FormatText fmt, A&&... a) {
        InList l;
        l.items.reserve(sizeof...(A));
        (l.add(a), ...);
        return read_list(unit, fmt, l, true);
    }
    ReadStatus read_list(int unit, FormatText fmt, InList& l, bool blank_at_end);

    // List-directed input of one integer.
    ReadStatus read_free(int unit, std::int32_t& v);

    Terminal& terminal() { return term_; }

private:
    struct Unit {
        std::FILE* f = nullptr;
        std::string path;
        bool writing = false;
        bool ended = false;  // DOS end-of-file byte met
        std::string part;    // the temporary name while written Complete
        // Written: the stream's buffer, kept until it is closed.  Read: the
        // unit's own buffer, bytes [at, end) not yet taken.
        // Not cleared when made: its pages are touched only as it fills.
        std::unique_ptr<char[]> buffer;
        std::size_t at = 0, end = 0;
        // In memory: the text read, or the stream's growing buffer.
        bool memory = false;
        std::string text;
        char* written = nullptr;
        std::size_t size = 0;
    };
    int open_memory(Unit& u, const std::string& name, Status status);
    // Gives a newly opened unit its buffer.
    static void buffer(Unit& u);
    class Source;

    static bool is_console(int unit) { return unit == 0 || unit == 5; }
    Unit& disk(int unit);
    // The items_ of a write, as records to the unit.
    void write_items(int unit, FormatText fmt);
    // The next record of a unit into line; false at the end of a file.
    bool next_line(int unit, bool blank_at_end, std::string& line);
    [[noreturn]] void write_failed(int unit, int err);
    void release(int unit, bool keep);
    std::string release_all(bool keep);
    // The files closed while written together, complete, not yet renamed.
    struct Held {
        std::FILE* f = nullptr;
        std::string part, path;
        int unit = 0;
    };
    std::string commit_held(bool keep);

    Terminal& term_;
    MemoryFiles* memory_ = nullptr;
    std::string folder_;
    Unit units_[kMaxUnit + 1];
    // Reused by every write, so that a write allocates nothing once they
    // have grown: the items of the list, the records made of them and
    // their bytes on the screen.
    std::vector<Item> items_;
    Records records_;
    std::string screen_bytes_;
    bool together_ = false;
    std::vector<Held> held_;
};

// Writes a whole file at once the way a unit writes a file Complete: under
// its temporary name, locked, flushed to the disk and renamed over the old
// file only when all of it is written; a device (/dev/null, a terminal) is
// written directly.  0, kLocked, or the system's error number; on failure
// the old file is as it was.
int write_whole_file(const std::string& path, std::string_view content);

// Reads a whole text file into text, in bounded memory for each record: 0,
// the system's error number, or EFBIG when a record is longer than
// kMaxRecord bytes (a file that never ends a line is never read whole).
int read_text_file(const std::string& path, std::string& text);

// Internal files: records made from a format without a unit, and a record
// read back with a format (a slash or reversion past the one record is the
// end of the file).
std::vector<std::string> write_string_items(FormatText fmt, const std::vector<Item>& items);
template <class... A>
std::vector<std::string> write_string(FormatText fmt, const A&... a) {
    std::vector<Item> items;
    items.reserve(sizeof...(A));
    ItemList l(items);
    (l.add(a), ...);
    return write_string_items(fmt, items);
}
ReadStatus read_string_list(std::string_view text, FormatText fmt, InList& l);
template <class... A>
ReadStatus read_string(std::string_view text, FormatText fmt, A&&... a) {
    InList l;
    (l.add(a), ...);
    return read_string_list(text, fmt, l);
}

}  // namespace zef::fortio
