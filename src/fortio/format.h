// Format programs.
//
// A format text such as "(1X,I5,2(F10.3,2X),'END')" is parsed once into an
// immutable program: a list of nodes (edit descriptors, literals, record ends
// and parenthesised groups with repeat counts) plus the place where format
// reversion resumes.  The record writer and the record reader walk the same
// program.  Parsed programs are cached by their text, so a format written in
// the code costs one parse per run.
//
// Rules kept: blanks outside literals are insignificant; letters may be upper
// or lower case; commas may be left out next to a slash; reversion resumes at
// the last outermost group (with its repeat count), or at the start of the
// format when it has no group.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zef::fortio {

// A malformed format or a list item that its edit descriptor cannot take.
// Both are faults of the program, never of the user's data.
class FormatError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum class Op : std::uint8_t {
    I,      // Iw      integer
    F,      // Fw.d    real, fixed point
    E,      // Ew.d    real, exponent form
    A,      // A, Aw   characters
    X,      // nX      skip n columns
    Lit,    // 'text' or nHtext
    Slash,  // /       end of record
    BN,     // blanks in numeric input are ignored (always so here)
    Group,  // r( ... )
};

struct Node {
    Op op = Op::Lit;
    int repeat = 1;  // repeat count of a descriptor, a slash or a group
    int w = 0;       // field width; for A, 0 means the item's own length
    int d = 0;       // decimals of F and E
    std::string text;        // literal text
    std::vector<Node> kids;  // group contents
};

struct Program {
    std::string text;
    std::vector<Node> items;  // outermost list
    std::size_t reversion = 0;  // index into items where reversion resumes
    bool has_data = false;      // any I, F, E or A anywhere
    bool revert_has_data = false;  // any data descriptor from the reversion point on
};

// Parses a format text; throws FormatError with a short message.
Program parse(std::string_view text);

// The cached program for a format text.
const Program& compile(std::string_view text);

bool is_data(Op op);

}  // namespace zef::fortio
