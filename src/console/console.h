// The console: the terminal the file units write screens to and read
// answers from.
//
// Text on the screen is in code page 437, as the screens are drawn; one
// translation at the output turns its upper half into UTF-8 (the box-drawing
// characters of the frames among them), or passes the bytes unchanged when
// ZEF_CHARSET=cp437 asks for a terminal that shows code page 437 itself.
// Output is flushed before every answer is read.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "fortio/units.h"

namespace zef::console {

enum class Charset { Utf8, Cp437 };

// The charset ZEF_CHARSET asks for (UTF-8 unless it says cp437).
Charset charset_from_environment();

// UTF-8 for code page 437 text.
std::string cp437_to_utf8(std::string_view bytes);

class Console : public fortio::Terminal {
public:
    Console(std::istream& in, std::ostream& out, Charset cs = Charset::Utf8)
        : in_(in), out_(out), cs_(cs) {}

    void put(std::string_view bytes) override;
    std::optional<std::string> get_line() override;

private:
    std::istream& in_;
    std::ostream& out_;
    Charset cs_;
};

}  // namespace zef::console
