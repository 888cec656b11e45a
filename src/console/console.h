// The console: the terminal the file units write screens to and read
// answers from.
//
// Text on the screen is in code page 437, as the screens are drawn; one
// translation at the output turns its upper half into UTF-8 (the box-drawing
// characters of the frames among them), or passes the bytes unchanged when
// ZEF_CHARSET=cp437 asks for a terminal that shows code page 437 itself.
// Output is flushed before every answer is read.  An answer typed past the
// frame's right edge is cut back on the screen once it is read (see
// ShadowScreen).
#pragma once

#include <iosfwd>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>

#include "console/shadow.h"
#include "fortio/units.h"

namespace zef::console {

enum class Charset { Utf8, Cp437 };

// The charset ZEF_CHARSET asks for (UTF-8 unless it says cp437).
Charset charset_from_environment();

// UTF-8 for code page 437 text, alone or added to out.
std::string cp437_to_utf8(std::string_view bytes);
void append_cp437_as_utf8(std::string& out, std::string_view bytes);

// A text that is UTF-8 as it is, else the same text read as code page 437
// (the bytes of a deck written on the system the decks come from), so that
// what is shown is always well-formed UTF-8.
std::string utf8_or_cp437(std::string_view bytes);

class Console : public fortio::Terminal {
public:
    Console(std::istream& in, std::ostream& out, Charset cs = Charset::Utf8)
        : in_(in), out_(out), cs_(cs) {}

    void put(std::string_view bytes) override;
    // An answer longer than fortio::kMaxRecord bytes ends the console input:
    // what comes from the keyboard is never that long.
    std::optional<std::string> get_line() override;
    // Gives the terminal back clean after a program that stops: the display
    // attribute reset and the cursor below the 25 rows of the screens.
    void restore();

private:
    void show(std::string_view bytes);

    std::istream& in_;
    std::ostream& out_;
    Charset cs_;
    ShadowScreen shadow_;  // for putting right the echo of a long answer
    std::string shown_;    // the bytes of the last output in UTF-8, reused
};

// The keyboard as a stream on a file descriptor, read with read(2): a
// signal that arrives while it waits for an answer ends the answer (the
// stream's end), so the program can stop cleanly instead of reading on.
class FdInput : public std::streambuf {
public:
    explicit FdInput(int fd) : fd_(fd) {}

protected:
    int_type underflow() override;

private:
    int fd_;
    char buf_[4096];
};

// Catches SIGINT, SIGTERM and SIGHUP (the program then stops at its next
// record or answer with status 128 + the signal) and ignores SIGPIPE and
// SIGXFSZ (a write then fails with a message, as on a full disk).
void install_signal_handlers();

}  // namespace zef::console
